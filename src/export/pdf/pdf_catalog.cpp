/*
 * Reserves object numbers for the catalog's targets before those objects have content, then writes
 * the objects under their numbers. SetStructure comes before Write, because a nonzero structure
 * root makes Write leave the catalog to Finish. A number of 0 in a field means the object is
 * absent, and the later steps test these numbers instead of asking the level again. Finish depends
 * on the numbers Write reserved, so Write must run first, and the writer is shared by both.
 */
#include "export/pdf/pdf_catalog.h"

#include "export/pdf/pdf_md5.h"
#include "export/pdf/pdf_object_writer.h"
#include "export/pdf/pdf_output_intent.h"

namespace repex {

TPDFCatalog::TPDFCatalog(TPDFObjectWriter& w, TPDFALevel level) : w_(w), level_(level) {}

void TPDFCatalog::SetStructure(int structTreeRoot, bool metadata) {
    structTreeRoot_ = structTreeRoot;
    wantsMetadata_ = metadata;
}

void TPDFCatalog::Write(const std::string& profile, bool showAttachments) {
    // The same number goes into the catalog's /Metadata entry now and heads the XMP stream in
    // Finish, so it is kept in a field. It stays 0 for a plain file, which selects the short
    // catalog.
    if (level_.Active() || wantsMetadata_) metadata_ = w_.NewObject();
    if (level_.Active()) profileObject_ = w_.NewObject();
    if (level_.AllowsAttachments()) {
        associatedFiles_ = w_.NewObject();
        names_ = w_.NewObject();
    }
    showAttachments_ = showAttachments;
    if (!structTreeRoot_) WriteCatalog("");
    if (level_.Active()) WriteOutputProfile(w_, profileObject_, profile);
}

void TPDFCatalog::WriteCatalog(const std::string& language) {
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    w_.BeginObject(TPDFObjectWriter::kCatalog);
    w_.WriteLine("<< /Type /Catalog ");
    // With neither metadata nor a structure tree the dictionary ends right after /Pages.
    // Attachments cannot be lost by this return, since a level that allows them is active and has
    // therefore reserved metadata_.
    if (!metadata_ && !structTreeRoot_) {
        w_.WriteLine("/Pages 3 0 R >> ");
        w_.EndObject();
        return;
    }
    w_.WriteLine("/Pages 3 0 R ");
    if (metadata_) w_.WriteLine("/Metadata " + ref(metadata_));
    if (level_.Active()) w_.WriteLine(OutputIntentsEntry(profileObject_));
    if (associatedFiles_) {
        // Associated files (PDF/A-3) are listed in /AF as well as in the
        // name tree, which is what readers show in their attachment panel.
        // Both are written at the end, when every file has arrived.
        w_.WriteLine("/AF " + ref(associatedFiles_));
        w_.WriteLine("/Names << /EmbeddedFiles " + ref(names_) + " >>");
        if (showAttachments_) w_.WriteLine("/PageMode /UseAttachments");
    }
    if (structTreeRoot_) {
        // A tagged file: its structure, its language, and the title rather
        // than the file name in the reader's title bar.
        w_.WriteLine("/StructTreeRoot " + ref(structTreeRoot_));
        w_.WriteLine("/MarkInfo << /Marked true >>");
        w_.WriteLine("/ViewerPreferences << /DisplayDocTitle true >>");
        if (!language.empty()) w_.WriteLine("/Lang " + language);
    }
    w_.WriteLine(">> ");
    w_.EndObject();
}

void TPDFCatalog::Finish(const TXmpPacket& packet, const std::tm& jobTime,
                         const std::vector<TPDFAttachment>& attachments,
                         const std::string& language) {
    if (structTreeRoot_) WriteCatalog(language);
    // The test follows the catalog, because a tagged file without metadata still needs its catalog
    // here.
    if (!metadata_) return;
    if (associatedFiles_) {
        std::vector<int> specs;
        // Every file specification gets its number before the first is written. specs[i] stays
        // paired with attachments[i], and the /AF array and the name tree both rely on that order.
        for (size_t i = 0; i < attachments.size(); ++i)
            specs.push_back(w_.NewObject());
        for (size_t i = 0; i < attachments.size(); ++i)
            WriteAttachment(w_, specs[i], attachments[i], jobTime);
        w_.BeginObject(associatedFiles_);
        std::string af = "[";
        for (int spec : specs)
            af += " " + std::to_string(spec) + " 0 R";
        w_.WriteLine(af + " ]");
        w_.EndObject();
        WriteEmbeddedFilesNameTree(w_, names_, attachments, specs);
    }
    // The stream's length is a separate object, so the dictionary can name it by reference.
    int length = w_.NewObject();
    w_.WriteUnfilteredStreamObject(
        metadata_, length,
        {"<< /Type /Metadata /Subtype /XML /Length " + std::to_string(length) + " 0 R >>"},
        XmpPacketText(packet));
}

std::string DocumentFileID(const std::string& seed, const std::tm& jobTime) {
    return TMD5::Digest(seed + "|" + XmpDateText(jobTime));
}

} // namespace repex
