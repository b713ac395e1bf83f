// Runs a writer on hand-made bands: BeginJob, ProcessBand per band,
// FinishJob, into a file of a temporary directory; the global options are
// fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biff_file.h"
#include "export/framework/device_options.h"
#include "export/framework/export_warning.h"
#include "platform/whole_file.h"
#include "spreadsheet_test_util.h"
#include "support/temp_dir.h"

namespace repex::test {

template <class Device> class DeviceRun {
public:
    explicit DeviceRun(const std::string& name) : path_(dir_ / name) { device.SetFileName(path_); }
    void Begin() { device.BeginJob(); }
    void Band(const BandBuilder& builder) {
        TReportBand band = builder.Band();
        device.ProcessBand(band);
    }
    std::string Finish() {
        device.FinishJob();
        return ReadWholeFile(path_);
    }
    const std::string& Path() const { return path_; }
    Device device;

private:
    TempDir dir_;
    std::string path_;
};

// Fresh global options before and after each test; warnings collected.
class SpreadsheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeGlobalExportOptions();
        previous_ =
            SetExportWarningHandler([this](std::string_view m) { warnings.emplace_back(m); });
    }
    void TearDown() override {
        SetExportWarningHandler(previous_);
        FreeGlobalExportOptions();
    }
    std::vector<std::string> warnings;
    SettingsGuard settings;

private:
    ExportWarningHandler previous_;
};

} // namespace repex::test
