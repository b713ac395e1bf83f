// Every registered writer exports the sample report through a byte sink:
// into the output file, into memory and into a counter. The three runs see
// the same pages and must give the same bytes; the memory and counting runs
// make no output file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "device/byte_sink.h"
#include "device/device_registry.h"
#include "device/file_device.h"
#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/template/rpttemp_config.h"
#include "export/framework/device_options.h"
#include "export/registration.h"
#include "platform/settings.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

const fs::path kSampleIni = fs::path(REPEX_SOURCE_DIR) / "samples/bills/rpttemp.ini";

class WriterSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSampleIni)) GTEST_SKIP() << "the sample report is not there";
        // The PDF's dates and file identifier come from the job clock.
        ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
        RegisterBuiltinDevices();
        // Level 1 keeps the embedded fonts quick to deflate.
        GlobalExportOptions().PDF.FastCompression = true;
        // The HTML writers put everything into the output only as one file.
        GlobalExportOptions().HTML.SingleFileOutput = true;
        GlobalExportOptions().XHTML.SingleFileOutput = true;
        fs::create_directories(dir_ / "file");
        fs::create_directories(dir_ / "memory");
    }
    void TearDown() override { UnregisterBuiltinDevices(); }
    test::TempDir dir_;
};

// The extension a device's single output file takes (the graphic device
// writes one file only as TIFF).
std::string ExtensionOf(const DeviceClass& c) {
    return c.DeviceTypeName == "GraphicFile" ? "TIF" : c.FileExtension;
}

TEST_F(WriterSinkTest, MemoryAndCounterReceiveTheFilesBytes) {
    RptTempConfig config = ReadRptTempConfig(kSampleIni.string());
    Settings().AnsiCodePage = config.CodePage;
    auto pipelines = LoadDataSources(DataSourcesOf(config));
    ReportTemplate report = LoadReportTemplate(config.TemplateFile);
    int tested = 0;
    for (const DeviceClass* c : DeviceRegistry::Instance().Classes()) {
        SCOPED_TRACE(c->DeviceTypeName);
        // The e-invoice XML needs a report with a Factur-X mapping
        // (tests/cli/einvoice_export_test.cpp).
        if (c->DeviceTypeName == "CIIFile") continue;
        const std::string name = "out." + ExtensionOf(*c);
        std::vector<std::unique_ptr<TppDevice>> devices;
        MemorySink memory;
        CountingSink counter;
        for (int i = 0; i < 3; ++i) {
            devices.push_back(c->Create());
            auto* file = dynamic_cast<TppFileDevice*>(devices.back().get());
            ASSERT_NE(file, nullptr);
            file->SetFileName((dir_ / (i == 0 ? "file" : "memory") / name).string());
            if (i == 1) file->SetOutputSink(&memory);
            if (i == 2) file->SetOutputSink(&counter);
            file->PageRequest = PageRange::Parse("1-3");
        }
        // One generation feeds all three, page by page.
        for (auto& d : devices)
            d->BeginJob();
        ReportGenerator generator(report, *pipelines);
        generator.Generate([&](TppPage& page) {
            for (auto& d : devices)
                d->AcceptPage(page);
        });
        for (auto& d : devices)
            d->FinishJob();
        const std::string fileBytes = ReadWholeFile((dir_ / "file" / name).string());
        EXPECT_GT(fileBytes.size(), 100u);
        EXPECT_TRUE(memory.Bytes == fileBytes)
            << "memory " << memory.Bytes.size() << " bytes, file " << fileBytes.size();
        EXPECT_EQ(counter.BytesWritten(), fileBytes.size());
        EXPECT_FALSE(fs::exists(dir_ / "memory" / name));
        ++tested;
    }
    EXPECT_GE(tested, 6);
}

TEST(ByteSink, OverwriteReplacesWithinWhatWasWritten) {
    MemorySink memory;
    CountingSink counter;
    for (ByteSink* sink : {static_cast<ByteSink*>(&memory), static_cast<ByteSink*>(&counter)}) {
        sink->Write("abcdef");
        sink->Overwrite(2, "XY");
        sink->Write("g");
        EXPECT_EQ(sink->BytesWritten(), 7u);
        EXPECT_THROW(sink->Overwrite(6, "ZZ"), std::logic_error);
        EXPECT_THROW(sink->Overwrite(uint64_t(-1), "Z"), std::logic_error);
    }
    EXPECT_EQ(memory.Bytes, "abXYefg");
}

} // namespace
} // namespace repex
