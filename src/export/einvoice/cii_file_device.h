// The e-invoice alone, registered as "CIIFile" (`--format cii`): the
// Cross Industry Invoice XML that a report with a Factur-X mapping carries,
// written as the output file, for systems that take the XML without the
// PDF. A report that carries none (no mapping, or several invoices) fails
// the job saying why.
#pragma once

#include <string>

#include "device/file_device.h"

namespace repex {

class TCIIFileDevice : public TppFileDevice {
public:
    std::string DeviceTypeName() const override { return "CIIFile"; }
    std::string FileExtension() const { return "xml"; }
    std::string FileFilter() const { return "XML files|*.XML|All files|*.*"; }
    std::string FileDescription(int) const { return "Factur-X / ZUGFeRD invoice XML"; }

    void BeginJob() override;
    void AcceptPage(TppPage& page) override;
    void FinishJob() override;
    int PagesWritten() const override { return 0; }

private:
    std::string xml_;
    bool found_ = false;
};

} // namespace repex
