/*
 * Turns an attachment argument into a file held in memory and writes it into a PDF as an embedded
 * file. The argument is first split into path and relationship, then the file is read with its
 * name, type and time, and last its specification and stream are written. The caller supplies the
 * specification's object number and passes the same number to the name tree, which refers to it.
 */
#include "export/pdf/pdf_attachments.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_encryption.h"
#include "export/pdf/pdf_md5.h"
#include "export/pdf/pdf_object_writer.h"
#include "export/pdf/pdf_to_unicode.h"
#include "export/pdf/pdf_xmp.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex {

namespace {

const char* const kRelationships[] = {"Source", "Data", "Alternative", "Supplement", "Unspecified"};

// A text string as UTF-16: file names may hold any character.
std::string Utf16String(const std::string& utf8) {
    // A byte of UTF-16 can equal a parenthesis or backslash (U+0128 ends in hex 28), so the bytes
    // are escaped inside the literal string.
    return "(" + EscapeEncryptedString(Utf16TextString(utf8)) + ")";
}

// The ASCII form of a file name for /F (older readers read only it).
std::string AsciiName(const std::string& utf8) {
    std::string out;
    // Works byte by byte, so a two-byte UTF-8 character becomes two underscores.
    for (char c : utf8)
        out += static_cast<unsigned char>(c) < 0x80 ? c : '_';
    return "(" + EscapePDFString(out) + ")";
}

} // namespace

std::string AttachmentRelationship(const std::string& name) {
    for (const char* r : kRelationships)
        if (EqualsIgnoringCase(name, r)) return r;
    return {};
}

TAttachmentSpec ParseAttachmentSpec(const std::string& spec) {
    TAttachmentSpec out;
    out.Path = spec;
    // Only the last colon counts: "x:data:source" gives the path "x:data" and "Source", while
    // "a:b.xml" stays whole.
    if (size_t colon = spec.rfind(':'); colon != std::string::npos) {
        std::string r = AttachmentRelationship(spec.substr(colon + 1));
        if (!r.empty()) {
            out.Path = spec.substr(0, colon);
            out.Relationship = r;
        }
    }
    return out;
}

TPDFAttachment LoadAttachment(const TAttachmentSpec& spec) {
    // The path is empty for a spec such as ":data".
    if (spec.Path.empty() || spec.Path == "-")
        throw InputError(spec.Path.empty() ? "(empty)" : spec.Path,
                         "an attachment must be a file (not standard input)");
    TPDFAttachment a;
    a.Data = ReadWholeFile(spec.Path, "the attachment");
    a.Name = std::filesystem::path(spec.Path).filename().string();
    a.MimeType = MimeTypeForName(a.Name);
    a.Relationship = spec.Relationship;
    struct stat st {};
    // When stat fails the attachment is still returned, with Modified left at its default.
    if (::stat(spec.Path.c_str(), &st) == 0) localtime_r(&st.st_mtime, &a.Modified);
    return a;
}

void WriteAttachment(TPDFObjectWriter& w, int fileSpec, const TPDFAttachment& file,
                     const std::tm& jobTime) {
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    // The number is taken before the specification is written because /EF refers to the stream
    // that follows it.
    int stream = w.NewObject();
    w.BeginObject(fileSpec);
    w.WriteLine("<< /Type /Filespec /F " + AsciiName(file.Name) + " /UF " + Utf16String(file.Name));
    if (!file.Description.empty()) w.WriteLine("/Desc " + Utf16String(file.Description));
    w.WriteLine("/AFRelationship /" + file.Relationship);
    w.WriteLine("/EF << /F " + ref(stream) + " /UF " + ref(stream) + " >> >>");
    w.EndObject();
    int length = w.NewObject();
    // /Size and /CheckSum describe the file's own bytes, /Length the compressed ones.
    w.WriteStreamObject(stream, length,
                        {"<< /Type /EmbeddedFile /Subtype /" + EscapePDFName(file.MimeType),
                         "/Params << /Size " + std::to_string(file.Data.size()) +
                             " /CreationDate (" + PDFDateTextWithZone(jobTime) + ") /ModDate (" +
                             PDFDateTextWithZone(file.Modified) + ") /CheckSum <" +
                             HexText(TMD5::Digest(file.Data)) + "> >>",
                         "/Filter /FlateDecode /Length " + ref(length) + " >>"},
                        file.Data, TPDFObjectWriter::LengthEntry::Exact);
}

void WriteEmbeddedFilesNameTree(TPDFObjectWriter& w, int object,
                                const std::vector<TPDFAttachment>& files,
                                const std::vector<int>& fileSpecs) {
    // Sorting indices keeps files[i] paired with fileSpecs[i], which needs an entry for each file:
    // "b", "a" with 7, 9 lists "a" 9, then "b" 7.
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return files[a].Name < files[b].Name; });
    w.BeginObject(object);
    w.WriteLine("<< /Names [");
    for (size_t i : order)
        w.WriteLine(Utf16String(files[i].Name) + " " + std::to_string(fileSpecs[i]) + " 0 R");
    w.WriteLine("] >>");
    w.EndObject();
}

} // namespace repex
