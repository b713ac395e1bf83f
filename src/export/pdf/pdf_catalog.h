// The document catalog (object 1) and the document-level objects it names:
// for an archival file the XMP metadata stream and the sRGB output intent
// with its ICC profile, and, in a PDF/A-3, the associated-files array and
// the embedded-files name tree. The catalog is written first, when the job
// starts, so every number it refers to is handed out then; the output
// profile follows at once, the rest when the job ends (the files arrive
// with the pages).
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "export/pdf/pdf_attachments.h"
#include "export/pdf/pdf_conformance.h"
#include "export/pdf/pdf_xmp.h"

namespace repex {

class TPDFObjectWriter;

class TPDFCatalog {
public:
    // The writer must outlive the catalog.
    TPDFCatalog(TPDFObjectWriter& w, TPDFALevel level);

    // A tagged file (before Write): the structure tree's root, and whether
    // the file carries XMP metadata (PDF/UA identifies itself there). Its
    // catalog is written when the job ends, when the report's language is
    // known.
    void SetStructure(int structTreeRoot, bool metadata);
    // Writes object 1 (a tagged file's at Finish). `profile` is the output
    // intent's ICC profile (for an archival file); `showAttachments` opens a
    // reader on its attachments.
    void Write(const std::string& profile, bool showAttachments);
    // Writes the attachments (in a PDF/A-3), the associated-files array, the
    // name tree and the metadata stream (when the job ends); a tagged file's
    // catalog with its language (a PDF string as written: "(de-DE)").
    void Finish(const TXmpPacket& packet, const std::tm& jobTime,
                const std::vector<TPDFAttachment>& attachments, const std::string& language = "");

private:
    TPDFObjectWriter& w_;
    void WriteCatalog(const std::string& language);

    TPDFALevel level_;
    int structTreeRoot_ = 0;
    bool wantsMetadata_ = false;
    int profileObject_ = 0;
    bool showAttachments_ = false;
    int metadata_ = 0;
    int associatedFiles_ = 0;
    int names_ = 0;
};

// A 16-byte file identifier for a file that is not encrypted (archival
// files must have one): the MD5 of the seed and the job's time, so two
// exports of one report under SOURCE_DATE_EPOCH are the same bytes.
std::string DocumentFileID(const std::string& seed, const std::tm& jobTime);

} // namespace repex
