// The report a preview window owns: its layout, its data sets and the print
// settings the toolbar and the export menu change (device, output file,
// print dialog). The designer edits the layout in place; every generation
// works on a copy taken when it starts, so an edit never reaches a job that
// is running.
#pragma once

#include <memory>
#include <string>

#include "engine/data/report_data_sources.h"
#include "engine/generation/report_generator.h"
#include "engine/template/report_template.h"

namespace repex::host {

struct PreviewReport {
    // Null until a template has been loaded.
    std::shared_ptr<ReportTemplate> Template;
    LoadedDataSets Data;
    GeneratorOptions Options; // what the job asks of the generator (its locale)
    std::string DeviceType = "PRINTER";
    std::string TextFileName;
    bool ShowPrintDialog = true;
    bool ShowCancelDialog = true;
    // The printer of the report's printer setup when its template names none.
    std::string PrinterName = "Epson LQ-680C";

    // The printer the report prints to: the template's, else PrinterName.
    std::string Printer() const;
};

// A copy that shares nothing the designer can change: sub-report sections
// are copied too (pictures are immutable and stay shared).
ReportTemplate CopyReportTemplate(const ReportTemplate& report);

} // namespace repex::host
