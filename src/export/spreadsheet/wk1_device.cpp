/*
 * Supplies the WK1 side of TLotusDevice: the version word, labels closed by a zero byte, and the
 * Lotus options, looked up afresh at each call.
 */
#include "export/spreadsheet/wk1_device.h"

#include "export/spreadsheet/lotus_records.h"

namespace repex {

int TWK1Device::Version() const {
    return kWK1Version;
}

void TWK1Device::AppendLabel(std::string& out, int column, int row, std::string_view text) const {
    AppendWK1Label(out, column, row, text);
}

int TWK1Device::ColSpacing() const {
    return GlobalExportOptions().Lotus.ColSpacing;
}

TReportExportItems TWK1Device::OptionItems() const {
    return GlobalExportOptions().Lotus.ItemsToExport;
}

} // namespace repex
