// What an archival PDF (PDF/A-2b, PDF/A-3b) asks of the writer: the header
// and version it claims, the writer options it cannot honour (refused, or
// set aside with a warning naming them) and whether it may carry attached
// files. The PDF writer and the tagged-PDF writer both read their level from
// here, so the rules sit in one place.
#pragma once

#include <string>

#include "export/framework/device_options.h"

namespace repex {

struct TPDFALevel {
    int Part = 0;     // 2 or 3: ISO 19005-2 or -3
    char Level = 'B'; // the conformance level: B, visual appearance
    bool Active() const { return Part != 0; }
    // PDF/A-3 embeds any file as an associated file; PDF/A-2 only PDF/A files.
    bool AllowsAttachments() const { return Part == 3; }
    // "PDF/A-3b", for messages.
    std::string Name() const;
};

TPDFALevel PDFALevelOf(TPDFConformance conformance);

// What the job's file says of its structure: tagged (pdf.Tagged), and
// PDF/UA-1 (pdf.PDFUA, which is tagged and embeds every font). A tagged
// PDF/A is of level A (PDF/A-2a, PDF/A-3a).
struct TPDFAccessibility {
    bool Tagged = false;
    bool UA = false;
};
TPDFAccessibility PDFAccessibilityOf(const TPDFDeviceOptions& options);
// The level of the job's PDF/A with its accessibility: A when tagged.
TPDFALevel PDFALevelOf(const TPDFDeviceOptions& options);

// The file's first two lines: the version line and a comment of four bytes
// above 127, so that a transfer program treats the file as binary. A plain
// PDF keeps its one line "%PDF-1.2"; a tagged one is PDF 1.7, as its
// structure (marked content, tab order, language) asks.
std::string PDFHeaderLines(const TPDFALevel& level, bool tagged = false);

// Checks the job's options against the level before anything is written:
// throws PrintError for what cannot be reconciled (a password: PDF/A forbids
// encryption; an attachment in PDF/A-2), and warns once (ExportWarning),
// naming the option, of what the writer sets aside: AutoEmbedFonts off
// (every font is embedded all the same) and Permissions short of all (they
// would take encryption). The options stay as they are.
void ReconcileConformanceOptions(const TPDFDeviceOptions& options);

} // namespace repex
