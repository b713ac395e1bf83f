// What the Lotus and Quattro writers share: the whole report as one
// worksheet, every record written to the file the moment it is made. The two
// formats differ only in the BOF version, the LABEL layout and the option
// object, which the subclasses supply.
#pragma once

#include <string>
#include <string_view>

#include "export/framework/code_page_loss.h"
#include "export/framework/device_options.h"
#include "export/framework/export_device.h"
#include "export/spreadsheet/cell_cut_warning.h"
#include "export/spreadsheet/cell_values.h"
#include "export/spreadsheet/worksheet_limits.h"

namespace repex {

class TLotusDevice : public TExportDevice {
public:
    void BeginJob() override;
    void ProcessBand(TReportBand& band) override;
    void FinishJob() override;

protected:
    // The version word of the BOF record.
    virtual int Version() const = 0;
    virtual WorksheetLimits Limits() const = 0;
    virtual void AppendLabel(std::string& out, int column, int row,
                             std::string_view text) const = 0;
    // The writer's object in the global options holder, read while the job
    // runs.
    virtual int ColSpacing() const = 0;
    virtual TReportExportItems OptionItems() const = 0;

private:
    void TextCell(std::string& out, const TReportItem& item, int column);
    void WarnCut(const TReportItem& item, int column);

    // The cell written, for the active range: the last column and row.
    void Used(int column);

    CellRangeCheck range_{kWK1Limits}; // set for the format at BeginJob
    int lastColumn_ = -1;              // no cell yet
    int lastRow_ = -1;
    TNumberSyntax syntax_; // the separators of the job
    int codePage_ = 1252;  // the job's ANSI code page, for the labels
    TCodePageLoss loss_;   // noted as labels are encoded
    std::string records_;  // the records of one band, written together
    TCellCutWarning cut_;
};

} // namespace repex
