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

class JobFailureTest : public test::SpreadsheetTest {};

TEST_F(JobFailureTest, UnwritableFileIsAPrintErrorNamingIt) {
    test::TempDir temp;
    std::string dir = temp.Path().string();
    std::string missing = dir + "/no such folder/report";
    TXLSDevice xls;
    TWK1Device wk1;
    TWQ1Device wq1;
    TExportDevice* devices[] = {&xls, &wk1, &wq1};
    for (TExportDevice* device : devices) {
        SCOPED_TRACE(device->DeviceTypeName());
        std::vector<std::unique_ptr<TppPage>> pages;
        pages.push_back(std::make_unique<TppPage>());
        pages[0]->Add<TppDrawText>().Text = "x";
        std::string path = missing + "." + device->FileExtension();
        try {
            test::RunPages(*device, path, pages);
            ADD_FAILURE() << "no error";
        } catch (const PrintError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// These formats have no UTF-8: code page 65001 is refused with an error,
// not written as bytes no reader decodes, and no file is left.
TEST_F(JobFailureTest, Utf8IsRefused) {
    test::TempDir temp;
    std::string dir = temp.Path().string();
    Settings().AnsiCodePage = 65001;
    TXLSDevice xls;
    TWK1Device wk1;
    TWQ1Device wq1;
    TExportDevice* devices[] = {&xls, &wk1, &wq1};
    for (TExportDevice* device : devices) {
        SCOPED_TRACE(device->DeviceTypeName());
        std::vector<std::unique_ptr<TppPage>> pages;
        pages.push_back(std::make_unique<TppPage>());
        pages[0]->Add<TppDrawText>().Text = "\xE4\xB8\xAD";
        std::string path = dir + "/r." + device->FileExtension();
        try {
            test::RunPages(*device, path, pages);
            ADD_FAILURE() << "no error";
        } catch (const PrintError& e) {
            EXPECT_NE(std::string(e.what()).find("UTF-8"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(JobFailureTest, FailedJobLeavesNoFile) {
    // A page producer that fails half-way: the writer's partial file goes.
    test::TempDir temp;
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
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

} // namespace
} // namespace repex
