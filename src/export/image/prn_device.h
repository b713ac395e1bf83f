// The dot-matrix printer file: each page's texts placed on a character grid
// of the chosen pitch and line spacing, font styles as ESC/P codes, a form
// feed after each page. With no output file name the bytes go straight to
// the printer port the options name.
#pragma once

#include <string>
#include <string_view>

#include "export/framework/code_page_loss.h"
#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/image/printer_port.h"

namespace repex {

class TPRNDevice : public TExportDevice {
public:
    std::string DeviceTypeName() const override { return "PrinterFile"; }
    std::string FileExtension() const override { return "PRN"; }
    std::string FileFilter() const override { return "Printer File|*.PRN|All files|*.*"; }
    std::string FileDescription(int) const override { return "Printer File"; }

    void BeginJob() override;
    void FinishJob() override;
    void CancelJob() noexcept override;
    // Text in UTF-8 (and control codes) goes out in the OEM code page.
    void WriteOutput(std::string_view s) override;
    void ProcessBand(TReportBand& band) override;
    void FinishPage() override;

private:
    TPRNDeviceOptions* options_ = nullptr; // the global holder's, for the job
    PrinterPort port_;
    TCodePageLoss loss_;
};

} // namespace repex
