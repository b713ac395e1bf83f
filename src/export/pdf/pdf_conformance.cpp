/*
 * Derives the PDF/A level and the accessibility from the job's options and checks the options
 * against them. The level for a whole job builds on the one for the conformance alone and then
 * raises its letter when the file is tagged. ReconcileConformanceOptions uses that final level, so
 * its messages name what is really written.
 */
#include "export/pdf/pdf_conformance.h"

#include "export/framework/export_warning.h"
#include "platform/errors.h"

namespace repex {

std::string TPDFALevel::Name() const {
    // The letter is turned to lower case by its distance from A, so part 3 with level B reads
    // PDF/A-3b.
    return "PDF/A-" + std::to_string(Part) + char(Level - 'A' + 'a');
}

TPDFALevel PDFALevelOf(TPDFConformance conformance) {
    switch (conformance) {
    case TPDFConformance::pcPDFA2b:
        return {2, 'B'};
    case TPDFConformance::pcPDFA3b:
        return {3, 'B'};
    case TPDFConformance::pcNone:
        break;
    }
    // The default has part 0, which makes Active false.
    return {};
}

TPDFAccessibility PDFAccessibilityOf(const TPDFDeviceOptions& options) {
    // PDF/UA implies tagging, so Tagged is true even when that option itself is off.
    return {options.Tagged || options.PDFUA, options.PDFUA};
}

TPDFALevel PDFALevelOf(const TPDFDeviceOptions& options) {
    TPDFALevel level = PDFALevelOf(options.Conformance);
    if (level.Active() && PDFAccessibilityOf(options).Tagged) level.Level = 'A';
    return level;
}

std::string PDFHeaderLines(const TPDFALevel& level, bool tagged) {
    // PDF/A-2 and -3 are based on PDF 1.7.
    if (level.Active() || tagged) return "%PDF-1.7\r\n%\xE2\xE3\xCF\xD3";
    return "%PDF-1.2";
}

// Refusals come before the warnings about PDF/A, so a rejected job does not first report options
// as set aside.
void ReconcileConformanceOptions(const TPDFDeviceOptions& options) {
    const TPDFALevel level = PDFALevelOf(options);
    // An active PDF/A level gives its own warning about the fonts further down, so this one is
    // limited to the other files to avoid a double message.
    if (options.PDFUA && !options.AutoEmbedFonts && !level.Active())
        ExportWarning("pdf.AutoEmbedFonts=false is set aside: PDF/UA-1 embeds every font");
    if (!level.Active()) {
        if (!options.Attachments.empty())
            throw PrintError("attached files (pdf.Attachments) are embedded in PDF/A-3b files: "
                             "set pdf.Conformance=PDF/A-3b (--pdfa 3b)");
        return;
    }
    if (!options.OwnerPassword.empty() || !options.UserPassword.empty())
        throw PrintError(level.Name() + " forbids encryption: leave out pdf.OwnerPassword and "
                                        "pdf.UserPassword, or write a plain PDF");
    if (!options.Attachments.empty() && !level.AllowsAttachments())
        throw PrintError(level.Name() +
                         " embeds no attached files (pdf.Attachments): write PDF/A-3b for them");
    if (options.Permissions != TPDFPermissions::All())
        ExportWarning("pdf.Permissions is set aside: " + level.Name() +
                      " forbids the encryption that restricts what a reader may do");
    if (!options.AutoEmbedFonts) {
        ExportWarning("pdf.AutoEmbedFonts=false is set aside: " + level.Name() +
                      " embeds every font");
    }
}

} // namespace repex
