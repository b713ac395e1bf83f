// The job protocol as every device sees it: BeginJob, one AcceptPage per
// page, FinishJob; CancelJob when anything fails; devices found by name in
// the registry; the output of a file device in a file or in a sink.
#include "device/print_job.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/device_registry.h"
#include "device/file_device.h"
#include "platform/errors.h"
#include "platform/whole_file.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

// Writes one line per call it receives, and "page N" for requested pages.
class RecordingDevice : public TppFileDevice {
public:
    std::string DeviceTypeName() const override { return "RecordingFile"; }
    void BeginJob() override {
        // Recorded ahead of the base call, as in FinishJob and CancelJob, so the entry stands even
        // if the base call throws.
        Calls.push_back("BeginJob");
        TppFileDevice::BeginJob();
    }
    void AcceptPage(TppPage& page) override {
        // The base class sees each page first, requested or not; only then is the page filtered.
        // With the range "2-3", pages 1 and 4 return on the next line and leave no entry in Calls
        // and no bytes in the output.
        TppFileDevice::AcceptPage(page);
        if (!PageRequested() || IsMessagePage()) return;
        Calls.push_back("page " + std::to_string(page.AbsolutePageNo));
        Output().Write("page " + std::to_string(page.AbsolutePageNo) + "\n");
    }
    void FinishJob() override {
        Calls.push_back("FinishJob");
        TppFileDevice::FinishJob();
    }
    void CancelJob() noexcept override {
        Calls.push_back("CancelJob");
        TppFileDevice::CancelJob();
    }
    std::vector<std::string> Calls;
};

// Builds a producer that holds count and failAfterwards by value, so it stays usable after this
// call returns. Each page lives for one turn of the loop, so whoever accepts it must not keep a
// reference to it.
PageProducer Pages(int count, bool failAfterwards = false) {
    return [=](const std::function<void(TppPage&)>& accept) {
        for (int n = 1; n <= count; ++n) {
            TppPage page;
            page.AbsolutePageNo = n;
            page.AbsolutePageCount = count;
            page.DocumentName = "Bills";
            accept(page);
        }
        // Thrown only after the last page was accepted, so the job fails with output already
        // written, not before it has begun.
        if (failAfterwards) throw InputError("bills.csv", 9, "broken row");
    };
}

TEST(PrintJob, RequestedPagesReachTheDeviceBetweenBeginAndFinish) {
    test::TempDir dir;
    RecordingDevice device;
    device.SetFileName(dir / "out.txt");
    // Two pages out of four, with one left out on each side, so both ends of the range are tested.
    device.PageRequest = PageRange::Parse("2-3");
    device.PrinterName = "text file";
    std::vector<std::string> progress;
    device.OnProgress = [&](const TppPage&, const std::string& line) { progress.push_back(line); };
    RunJob(device, Pages(4));
    EXPECT_EQ(device.Calls,
              (std::vector<std::string>{"BeginJob", "page 2", "page 3", "FinishJob"}));
    EXPECT_EQ(ReadWholeFile(dir / "out.txt"), "page 2\npage 3\n");
    // The total in each line is the producer's AbsolutePageCount, 4, not the two pages requested;
    // skipped pages report no progress.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"Printing page 2 of 4 for report Bills on the text file",
                                        "Printing page 3 of 4 for report Bills on the text file"}));
    EXPECT_FALSE(device.Busy());
}

TEST(PrintJob, AFailedJobIsCancelledAndLeavesTheEarlierFile) {
    test::TempDir dir;
    const std::string path = dir.Write("out.txt", "earlier");
    RecordingDevice device;
    device.SetFileName(path);
    // The producer's own InputError has to come out of RunJob after the cancel, not be swallowed
    // or replaced by another type.
    EXPECT_THROW(RunJob(device, Pages(2, /*failAfterwards=*/true)), InputError);
    EXPECT_EQ(device.Calls.back(), "CancelJob");
    EXPECT_EQ(ReadWholeFile(path), "earlier");
    EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST(PrintJob, ASinkTakesTheOutputInPlaceOfTheFile) {
    test::TempDir dir;
    RecordingDevice device;
    // A file name is set as well, so the last check shows that the sink replaces the file and is
    // not written in addition to it.
    device.SetFileName(dir / "out.txt");
    MemorySink memory;
    device.SetOutputSink(&memory);
    RunJob(device, Pages(2));
    EXPECT_EQ(memory.Bytes, "page 1\npage 2\n");
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST(PrintJob, DevicesAreFoundByTheirRegisteredName) {
    DeviceRegistry& registry = DeviceRegistry::Instance();
    DeviceClass recording{"RecordingFile", "TXT", "Text files|*.TXT", "Recording File",
                          [] { return std::make_unique<RecordingDevice>(); }};
    registry.Register(recording);
    // Counted after the first registration, so the comparison holds whatever other devices the
    // shared registry already has.
    size_t count = registry.Classes().size();
    registry.Register(recording); // a repeat is ignored
    EXPECT_EQ(registry.Classes().size(), count);
    // Fatal on failure, because the next line dereferences the result.
    ASSERT_NE(registry.Find("RecordingFile"), nullptr);
    EXPECT_EQ(registry.Find("RecordingFile")->Description, "Recording File");

    test::TempDir dir;
    PrintRequest request;
    request.DeviceType = "RecordingFile";
    request.FileName = dir / "job.txt";
    request.Pages = PageRange::Parse("1");
    // Print is given only the device's name, so the test holds no device whose Calls it could read
    // and checks the file instead.
    Print(request, Pages(3));
    EXPECT_EQ(ReadWholeFile(dir / "job.txt"), "page 1\n");

    // The registry is one instance for the whole program, so the entry is taken out again; the
    // checks below also need it gone.
    registry.Unregister("RecordingFile");
    EXPECT_EQ(registry.Find("RecordingFile"), nullptr);
    try {
        registry.Create("RecordingFile");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "No device is registered under the name \"RecordingFile\".");
    }
}

} // namespace
} // namespace repex
