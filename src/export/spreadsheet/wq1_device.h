// The Quattro Pro writer ("QuattroFile"): a Quattro Pro for DOS worksheet (WQ1).
#pragma once

#include "export/spreadsheet/lotus_device.h"

namespace repex {

// Supplies what sets this format apart from the Lotus writer it derives from: the names and file
// filter, the version number, the sheet limits and how a label is stored. It adds no data members
// and leaves the rest of the export to the base class.
class TWQ1Device : public TLotusDevice {
public:
    std::string DeviceTypeName() const override { return "QuattroFile"; }
    std::string FileExtension() const override { return "WQ1"; }
    std::string FileFilter() const override { return "Quattro files|*.WQ1|All files|*.*"; }
    std::string FileDescription(int) const override { return "Quattro File"; }

protected:
    int Version() const override;
    WorksheetLimits Limits() const override { return kWQ1Limits; }
    void AppendLabel(std::string& out, int column, int row, std::string_view text) const override;
    int ColSpacing() const override;
    TReportExportItems OptionItems() const override;
};

} // namespace repex
