// The Lotus 1-2-3 writer ("LotusFile"): a release 2 worksheet (WK1).
#pragma once

#include "export/spreadsheet/lotus_device.h"

namespace repex {

// Fills in what TLotusDevice leaves open, while the base class runs the job: it writes the version
// at the start, checks every cell against the limits, and passes each label, already encoded, to
// AppendLabel for the WK1 layout.
class TWK1Device : public TLotusDevice {
public:
    std::string DeviceTypeName() const override { return "LotusFile"; }
    std::string FileExtension() const override { return "WK1"; }
    std::string FileFilter() const override { return "123 files|*.WK1|All files|*.*"; }
    std::string FileDescription(int) const override { return "Lotus File"; }

protected:
    int Version() const override;
    WorksheetLimits Limits() const override { return kWK1Limits; }
    void AppendLabel(std::string& out, int column, int row, std::string_view text) const override;
    int ColSpacing() const override;
    TReportExportItems OptionItems() const override;
};

} // namespace repex
