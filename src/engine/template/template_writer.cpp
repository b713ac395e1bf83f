/*
 * Turns a template into XML and saves it, preferring the loaded text with the changes edited in
 * over a document built afresh. SaveReportTemplate tries the patched bytes only when the template
 * has source text, and builds the whole document when that attempt gives none. Either way the
 * bytes reach the disk through one WriteWholeFile call.
 */
#include "engine/template/template_writer.h"

#include <sstream>

#include <pugixml.hpp>

#include "device/output_file.h"
#include "engine/template/template_element_writer.h"
#include "engine/template/template_patcher.h"
#include "platform/errors.h"

namespace repex {

namespace {

std::string DocumentXml(const ReportTemplate& t, const std::string& targetPath,
                        bool ignoreSources) {
    pugi::xml_document doc;
    TemplateXmlBuilder(t, targetPath, ignoreSources).Document(doc);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

// The template's file with its changes edited in, if that loads back to the
// same template; else nullopt with why.
std::optional<std::string> PatchedFile(const ReportTemplate& t, const std::string& path,
                                       std::string& why) {
    TemplatePatch patch = PatchTemplateText(t, path);
    if (!patch.Bytes) {
        why = patch.Problem;
        return std::nullopt;
    }
    try {
        // Compares canonical text on both sides, because the patched file keeps its own spelling
        // and comments, which are no difference in content. Both sides take the same path, so file
        // names written relative to it come out alike.
        if (CanonicalTemplateXml(ParseReportTemplate(*patch.Bytes, path), path) ==
            CanonicalTemplateXml(t, path))
            return patch.Bytes;
        why = "the file edited in place would not load to the template being saved";
    } catch (const Error& e) {
        // A patch that does not parse only sends the save to the whole-file route; the caller sees
        // the reason in Why, not an exception.
        why = std::string("the file edited in place does not load: ") + e.what();
    }
    return std::nullopt;
}

} // namespace

std::string TemplateXml(const ReportTemplate& t, const std::string& targetPath) {
    return DocumentXml(t, targetPath, false);
}

std::string CanonicalTemplateXml(const ReportTemplate& t, const std::string& targetPath) {
    return DocumentXml(t, targetPath, true);
}

TemplateSaveResult SaveReportTemplate(const ReportTemplate& t, const std::string& path) {
    TemplateSaveResult result;
    std::optional<std::string> bytes;
    if (t.SourceText) bytes = PatchedFile(t, path, result.Why);
    // Has to be read before the next line fills bytes, or Whole would be false for every save.
    result.Whole = !bytes;
    if (!bytes) bytes = TemplateXml(t, path);
    try {
        WriteWholeFile(path, *bytes);
    } catch (const OutputFileError& e) {
        throw Error(path + ": the template cannot be saved (" + e.Reason() +
                    "); the file there is as it was");
    }
    return result;
}

} // namespace repex
