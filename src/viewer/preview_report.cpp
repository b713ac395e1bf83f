/*
 * Deep-copies a report template: an ordinary copy comes first, then a walk over the copy's bands
 * gives each sub-report, however deeply nested, a section of its own.
 */
#include "viewer/preview_report.h"

namespace repex::host {

namespace {

void CopySection(ReportSection& section);

void CopyBand(BandTemplate& band) {
    for (ComponentTemplate& c : band.Components)
        if (c.SubReport) {
            // Until this line the copy shares its section with the original, so recursing first
            // would alter the original's components.
            c.SubReport = std::make_shared<ReportSection>(*c.SubReport);
            CopySection(*c.SubReport);
        }
}

void CopySection(ReportSection& s) {
    for (BandTemplate* band : {&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary})
        CopyBand(*band);
    for (GroupTemplate& g : s.Groups) {
        CopyBand(g.Header);
        CopyBand(g.Footer);
    }
}

} // namespace

std::string PreviewReport::Printer() const {
    if (Template && !Template->PrinterName.empty()) return Template->PrinterName;
    return PrinterName;
}

ReportTemplate CopyReportTemplate(const ReportTemplate& report) {
    ReportTemplate copy = report;
    CopySection(copy.Main);
    return copy;
}

} // namespace repex::host
