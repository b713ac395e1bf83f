// A job whose file cannot be created fails with the print error that names
// the file, for each writer, and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/print_job.h"
#include "device_fixture.h"
#include "export/spreadsheet/wk1_device.h"
#include "export/spreadsheet/wq1_device.h"
#include "export/spreadsheet/xls_device.h"
#include "platform/errors.h"

namespace repex {
namespace {

class JobFailureTest : public test::SpreadsheetTest {
protected:
    // A one-text job of each writer into `base` + its extension fails with
    // a print error holding `expected` (the path when empty) and leaves no
    // file.
    void ExpectEveryWriterFails(const std::string& base, const std::string& text,
                                const std::string& expected) {
        TXLSDevice xls;
        TWK1Device wk1;
        TWQ1Device wq1;
        TExportDevice* devices[] = {&xls, &wk1, &wq1};
        for (TExportDevice* device : devices) {
            SCOPED_TRACE(device->DeviceTypeName());
            std::vector<std::unique_ptr<TppPage>> pages;
            pages.push_back(std::make_unique<TppPage>());
            pages[0]->Add<TppDrawText>().Text = text;
            std::string path = base + "." + device->FileExtension();
            try {
                test::RunPages(*device, path, pages);
                ADD_FAILURE() << "no error";
            } catch (const PrintError& e) {
                EXPECT_NE(std::string(e.what()).find(expected.empty() ? path : expected),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    test::TempDir temp;
};

TEST_F(JobFailureTest, UnwritableFileIsAPrintErrorNamingIt) {
    ExpectEveryWriterFails(temp.Path().string() + "/no such folder/report", "x", "");
}

// These formats have no UTF-8: code page 65001 is refused with an error,
// not written as bytes no reader decodes, and no file is left.
TEST_F(JobFailureTest, Utf8IsRefused) {
    Settings().AnsiCodePage = 65001;
    ExpectEveryWriterFails(temp.Path().string() + "/r", "\xE4\xB8\xAD", "UTF-8");
}

TEST_F(JobFailureTest, FailedJobLeavesNoFile) {
    // A page producer that fails half-way: the writer's partial file goes.
    std::string dir = temp.Path().string();
    TXLSDevice xls;
    TWK1Device wk1;
    TExportDevice* devices[] = {&xls, &wk1};
    for (TExportDevice* device : devices) {
        SCOPED_TRACE(device->DeviceTypeName());
        std::string path = dir + "/half." + device->FileExtension();
        device->SetFileName(path);
        EXPECT_THROW(RunJob(*device,
                            [](const std::function<void(TppPage&)>& accept) {
                                TppPage page;
                                page.Add<TppDrawText>().Text = "first";
                                accept(page);
                                throw InputError("data.xml", 7, "broken row");
                            }),
                     InputError);
        // Neither the file nor its temporary file is left.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
}

} // namespace
} // namespace repex
