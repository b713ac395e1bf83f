/*
 * Supplies the Quattro side of TLotusDevice: the version word, labels led by a length byte, and
 * the Quattro options, looked up afresh at each call.
 */
#include "export/spreadsheet/wq1_device.h"

#include "export/spreadsheet/lotus_records.h"

namespace repex {

int TWQ1Device::Version() const {
    return kWQ1Version;
}

void TWQ1Device::AppendLabel(std::string& out, int column, int row, std::string_view text) const {
    AppendWQ1Label(out, column, row, text);
}

int TWQ1Device::ColSpacing() const {
    return GlobalExportOptions().Quattro.ColSpacing;
}

TReportExportItems TWQ1Device::OptionItems() const {
    return GlobalExportOptions().Quattro.ItemsToExport;
}

} // namespace repex
