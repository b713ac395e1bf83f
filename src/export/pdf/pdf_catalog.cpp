#include "export/pdf/pdf_catalog.h"

#include "export/pdf/pdf_md5.h"
#include "export/pdf/pdf_object_writer.h"
#include "export/pdf/pdf_output_intent.h"

namespace repex {

TPDFCatalog::TPDFCatalog(TPDFObjectWriter& w, TPDFALevel level) : w_(w), level_(level) {}

void TPDFCatalog::Write(const std::string& profile, bool showAttachments) {
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    int profileObject = 0;
    if (level_.Active()) {
        metadata_ = w_.NewObject();
        profileObject = w_.NewObject();
    }
    if (level_.AllowsAttachments()) {
        associatedFiles_ = w_.NewObject();
        names_ = w_.NewObject();
    }
    w_.BeginObject(TPDFObjectWriter::kCatalog);
    w_.WriteLine("<< /Type /Catalog ");
    if (!level_.Active()) {
        w_.WriteLine("/Pages 3 0 R >> ");
        w_.EndObject();
        return;
    }
    w_.WriteLine("/Pages 3 0 R ");
    w_.WriteLine("/Metadata " + ref(metadata_));
    w_.WriteLine(OutputIntentsEntry(profileObject));
    if (associatedFiles_) {
        // Associated files (PDF/A-3) are listed in /AF as well as in the
        // name tree, which is what readers show in their attachment panel.
        // Both are written at the end, when every file has arrived.
        w_.WriteLine("/AF " + ref(associatedFiles_));
        w_.WriteLine("/Names << /EmbeddedFiles " + ref(names_) + " >>");
        if (showAttachments) w_.WriteLine("/PageMode /UseAttachments");
    }
    w_.WriteLine(">> ");
    w_.EndObject();
    WriteOutputProfile(w_, profileObject, profile);
}

void TPDFCatalog::Finish(const TXmpPacket& packet, const std::tm& jobTime,
                         const std::vector<TPDFAttachment>& attachments) {
    if (!level_.Active()) return;
    if (associatedFiles_) {
        std::vector<int> specs;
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
