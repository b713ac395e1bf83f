/*
 * Drives whole print jobs through the device registry into a probe device that records the calls
 * it gets, then checks those calls, the progress lines and the files left on disk. The fixture
 * registers the probe, Run builds a request and hands pages to Print one at a time, and the tests
 * read the recorded calls back from ProbeDevice's static members. Because those records and the
 * registry outlive a single test, SetUp and TearDown must reset them. The last test calls the
 * checksum methods directly, without a job.
 */
#include "export/framework/export_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/device_registry.h"
#include "device/print_job.h"
#include "export/framework/probe_device.h"
#include "platform/errors.h"
#include "platform/whole_file.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using testing::ProbeDevice;

class ExportDeviceTest : public ::testing::Test {
protected:
    // The probe's records are static, so without the reset one test would see the calls and
    // settings of the test before it, such as BandPerPage left on.
    void SetUp() override {
        ProbeDevice::Reset();
        DeviceRegistry::Instance().Register(MakeDeviceClass<ProbeDevice>());
    }
    // The name must be the one the requests use as DeviceType.
    void TearDown() override { DeviceRegistry::Instance().Unregister("ProbeFile"); }

    // Each pair is top first, then left. All texts have the same size, so only position decides
    // rows and order.
    static std::unique_ptr<TppPage>
    TextPage(int pageNo, std::initializer_list<std::pair<int, int>> topsAndLefts) {
        auto page = std::make_unique<TppPage>();
        page->AbsolutePageNo = pageNo;
        for (auto [top, left] : topsAndLefts) {
            auto& t = page->Add<TppDrawText>();
            t.Top = top;
            t.Left = left;
            t.Width = 10000;
            t.Height = 4000;
            t.Text = "x";
        }
        return page;
    }

    // Runs a job of the given pages through the registry by device name.
    void Run(std::vector<std::unique_ptr<TppPage>>& pages, PageRange range = {}) {
        PrintRequest request;
        request.DeviceType = "ProbeFile";
        request.FileName = (dir_ / "out.prb").string();
        request.Pages = range;
        request.OnProgress = [&](const TppPage&, const std::string& line) {
            progress_.push_back(line);
        };
        // Print calls this function once and passes it accept; every call of accept delivers one
        // page. The pages stay owned by the caller's vector, which must outlive the job.
        Print(request, [&](const auto& accept) {
            for (auto& p : pages)
                accept(*p);
        });
    }

    test::TempDir dir_;
    std::vector<std::string> progress_;
};

TEST_F(ExportDeviceTest, PagesBecomeBandsOfRows) {
    std::vector<std::unique_ptr<TppPage>> pages;
    // A row takes items less than 2000 below its first one: 2999 - 1000 = 1999 joins row 0, while
    // 3000 - 1000 = 2000 starts row 1. Page 1 therefore gives a band of two items and a band of
    // one.
    pages.push_back(TextPage(1, {{1000, 5000}, {2999, 100}, {3000, 0}}));
    pages.push_back(std::make_unique<TppPage>()); // no draw commands: no page calls
    pages.back()->AbsolutePageNo = 2;
    pages.push_back(TextPage(3, {{500, 0}}));
    Run(pages);

    // The empty second page takes no number, so the page with AbsolutePageNo 3 is begun as page 2.
    std::vector<std::string> expected{"BeginJob",   "BeginPage 1", "BeginBand",     "ProcessBand 2",
                                      "FinishBand", "BeginBand",   "ProcessBand 1", "FinishBand",
                                      "FinishPage", "BeginPage 2", "BeginBand",     "ProcessBand 1",
                                      "FinishBand", "FinishPage",  "FinishJob"};
    EXPECT_EQ(ProbeDevice::Calls, expected);
    ASSERT_EQ(ProbeDevice::Bands.size(), 3u);
    // Row 0 ordered by Left: the item at 2999/100 before the one at 1000/5000.
    EXPECT_EQ(ProbeDevice::Bands[0][0].Left, 100);
    EXPECT_EQ(ProbeDevice::Bands[0][1].Left, 5000);
    EXPECT_EQ(ProbeDevice::Bands[1][0].Row, 1);
    EXPECT_TRUE(fs::exists(dir_ / "out.prb"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), {}), 1); // no temporary file left
    EXPECT_EQ(fs::file_size(dir_ / "out.prb"), 3 * 5u);            // one "band\n" per band
}

TEST_F(ExportDeviceTest, BandByRowFalseGivesOneBandPerPage) {
    // The three tops lie far more than a row apart, so only this setting can put them in one band.
    // SetUp's reset turns it off again for the next test.
    ProbeDevice::BandPerPage = true;
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(TextPage(1, {{1000, 0}, {50000, 0}, {90000, 0}}));
    Run(pages);
    std::vector<std::string> expected{"BeginJob",   "BeginPage 1", "BeginBand", "ProcessBand 3",
                                      "FinishBand", "FinishPage",  "FinishJob"};
    EXPECT_EQ(ProbeDevice::Calls, expected);
}

TEST_F(ExportDeviceTest, OnlyRequestedFinalPagesAreProcessed) {
    std::vector<std::unique_ptr<TppPage>> pages;
    for (int i = 1; i <= 4; ++i) {
        pages.push_back(TextPage(i, {{1000, 0}}));
        pages.back()->AbsolutePageCount = 4;
        pages.back()->DocumentName = "Bills";
    }
    // Page 3 is inside the requested range but not final, so it reports progress and yet never
    // reaches the device. Pages 1 and 4 are outside the range and do neither.
    pages[2]->Final = false; // a page of the counting pass
    Run(pages, PageRange::Parse("2-3"));
    std::vector<std::string> begun;
    for (const auto& c : ProbeDevice::Calls)
        if (c.rfind("BeginPage", 0) == 0) begun.push_back(c);
    // The device counts the pages it processes, so absolute page 2 is its page 1.
    EXPECT_EQ(begun, std::vector<std::string>{"BeginPage 1"}); // page 2 only
    ASSERT_EQ(progress_.size(), 2u); // requested pages 2 and 3 report progress
    std::string file = (dir_ / "out.prb").string();
    EXPECT_EQ(progress_[0], "Printing page 2 of 4 for report Bills on the " + file);
}

TEST_F(ExportDeviceTest, ProgressLineWithoutPageCount) {
    EXPECT_EQ(ProgressLine(3, 0, "Report", "out.pdf"),
              "Printing page 3 for report Report on the out.pdf");
}

TEST_F(ExportDeviceTest, OutputThatCannotBeCreatedRaisesThePrintError) {
    PrintRequest request;
    request.DeviceType = "ProbeFile";
    request.FileName = (dir_ / "missing" / "out.prb").string();
    try {
        // FAIL in the lambda returns from the lambda only, but it still marks the test as failed.
        Print(request, [](const auto&) { FAIL() << "no page may be produced"; });
        FAIL() << "expected a print error";
    } catch (const PrintError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to open file: " + request.FileName + ". (No such file or directory)");
    }
    // The output is opened before BeginJob, so a failed open leaves no recorded call.
    EXPECT_TRUE(ProbeDevice::Calls.empty());
}

TEST_F(ExportDeviceTest, FailedJobLeavesNoFileUnderTheChosenName) {
    { std::ofstream(dir_ / "out.prb") << "earlier export"; }
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(TextPage(1, {{1000, 0}}));
    PrintRequest request;
    request.DeviceType = "ProbeFile";
    request.FileName = (dir_ / "out.prb").string();
    // The error is thrown after a page has been accepted, so the job is abandoned part way and not
    // before it starts. The exception must pass through Print to the caller.
    EXPECT_THROW(Print(request,
                       [&](const auto& accept) {
                           accept(*pages[0]);
                           throw Error("generation failed");
                       }),
                 Error);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), {}), 1); // no temporary file left
    EXPECT_EQ(ReadWholeFile((dir_ / "out.prb").string()),
              "earlier export"); // the earlier file is not lost
}

// With a register that starts at zero, empty input leaves it zero and the inversion gives
// 0xFFFFFFFF. The usual CRC-32 starts from all ones and gives 0 for empty input, so its published
// check values do not apply here.
TEST(StreamCRC, StartsFromZeroAndInvertsTheResult) {
    ProbeDevice device;
    device.BuildCRCTable();
    EXPECT_EQ(device.StreamCRC(""), 0xFFFFFFFFu);
    EXPECT_EQ(device.StreamCRC("abc"), 0x359A672Fu);
}

} // namespace
} // namespace repex
