#include "designer/new_report.h"

#include <filesystem>

#include <pugixml.hpp>

#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex::designer {

namespace fs = std::filesystem;

const std::vector<PaperSize>& Papers() {
    // The sizes the Windows paper names stand for, in micrometres.
    static const std::vector<PaperSize> papers = {
        {"A4", 210000, 297000},     {"A5", 148000, 210000},    {"A3", 297000, 420000},
        {"Letter", 215900, 279400}, {"Legal", 215900, 355600},
    };
    return papers;
}

ReportTemplate NewReport(const NewReportSettings& settings) {
    ReportTemplate t = DefaultReportTemplate();
    const PaperSize* paper = nullptr;
    for (const PaperSize& p : Papers())
        if (settings.Paper == p.Name) paper = &p;
    if (!paper) throw Error("there is no paper called " + settings.Paper);
    t.PageDef.PaperName = paper->Name;
    t.PageDef.mmWidth = paper->Width;
    t.PageDef.mmHeight = paper->Height;
    t.Orientation = settings.Orientation;
    if (t.Orientation == TppPrinterOrientation::poLandscape)
        std::swap(t.PageDef.mmWidth, t.PageDef.mmHeight);
    auto band = [](BandTemplate& b, BandKind kind, int height) {
        b.Kind = kind;
        b.Present = true;
        b.Height = height;
    };
    band(t.Main.PageHeader, BandKind::PageHeader, 12000);
    band(t.Main.Detail, BandKind::Detail, 8000);
    band(t.Main.PageFooter, BandKind::PageFooter, 10000);
    return t;
}

namespace {

// A file that holds only <report> (with attributes or not) and nothing in it.
bool IsEmptyReport(const std::string& bytes) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return false;
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "report") return false;
    for (pugi::xml_node child : root.children())
        if (child.type() == pugi::node_element) return false;
    return true;
}

} // namespace

ReportTemplate OpenDesignTemplate(const std::string& path) {
    if (path == "-") return LoadReportTemplate(path);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        const fs::path folder = fs::absolute(path, ec).parent_path();
        if (!fs::is_directory(folder, ec))
            throw InputError(path, "the template file does not exist, nor does its folder");
        ReportTemplate t = NewReport();
        t.File = path;
        return t;
    }
    const std::string bytes = ReadWholeFile(path, "the template file");
    if (IsEmptyReport(bytes)) {
        ReportTemplate t = NewReport();
        t.File = path;
        return t;
    }
    return ParseReportTemplate(bytes, path);
}

} // namespace repex::designer
