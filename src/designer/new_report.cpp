/*
 * Makes the template the designer starts on, either a fresh report on a chosen paper or whatever a
 * path leads to. OpenDesignTemplate parses a template with content and otherwise falls back on
 * NewReport with its default settings, setting File so that the path is kept. NameDatabaseSources
 * works on a template already built and records a query twice, as XML text in DocumentElements and
 * as entries in Pipelines and DataSources, so the two records have to agree.
 */
#include "designer/new_report.h"

#include <filesystem>

#include <pugixml.hpp>

#include "engine/data/sql_data_source.h"
#include "platform/errors.h"
#include "platform/whole_file.h"
#include "platform/xml_text.h"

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
    // The match is exact, so "a4" finds nothing and throws below. The pointer stays valid because
    // it points into the static table.
    for (const PaperSize& p : Papers())
        if (settings.Paper == p.Name) paper = &p;
    if (!paper) throw Error("there is no paper called " + settings.Paper);
    t.PageDef.PaperName = paper->Name;
    t.PageDef.mmWidth = paper->Width;
    t.PageDef.mmHeight = paper->Height;
    t.Orientation = settings.Orientation;
    // The table holds upright sizes, so A4 landscape becomes 297000 wide and 210000 high.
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

std::vector<std::string> NameDatabaseSources(ReportTemplate& t, const DataSourceFiles& files) {
    std::vector<std::string> refused;
    const struct {
        const std::string& Connection;
        const std::string& Query;
        const char* Name;
        const char* Pipeline;
        const char* Caption;
    } sets[] = {{files.Master, files.MasterQuery, "master", "DBPipeline1", "master"},
                {files.Aux, files.AuxQuery, "auxiliary", "DBPipeline2", "auxiliary"},
                {files.Detail, files.DetailQuery, "detail", "DBPipeline3", "detail"}};
    for (const auto& set : sets) {
        // A set that is a plain file, or a connection without a query, is passed over without
        // being reported; the returned list names only those with a password.
        if (!IsSqlConnection(set.Connection) || set.Query.empty()) continue;
        if (ConnectionHoldsPassword(set.Connection)) {
            refused.push_back(set.Caption);
            continue;
        }
        TemplateDataSource d;
        d.Name = set.Name;
        d.Connection = set.Connection;
        if (!IsPostgresConnection(d.Connection)) {
            std::error_code ec;
            // The path is what follows the first colon, taken against the current directory. If it
            // cannot be made absolute, the connection stays as it was given.
            const fs::path file = fs::absolute(d.Connection.substr(d.Connection.find(':') + 1), ec);
            if (!ec) d.Connection = "sqlite:" + file.string();
        }
        d.Query = set.Query;
        // Escaped because a query such as "a < 5" would otherwise break the element.
        t.DocumentElements.push_back("<dataSource name=\"" + XmlEscaped(d.Name) +
                                     "\" connection=\"" + XmlEscaped(d.Connection) + "\"><query>" +
                                     XmlEscaped(d.Query) + "</query></dataSource>");
        t.DocumentElements.push_back("<pipeline name=\"" + std::string(set.Pipeline) +
                                     "\" dataSource=\"" + d.Name + "\"/>");
        t.Pipelines.push_back({set.Pipeline, d.Name, 0});
        // Moved last, since the lines above still read d.Name.
        t.DataSources.push_back(std::move(d));
    }
    return refused;
}

namespace {

// A file that holds only <report> (with attributes or not) and nothing in it.
bool IsEmptyReport(const std::string& bytes) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return false;
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "report") return false;
    // Comments and text between the tags do not count as content.
    for (pugi::xml_node child : root.children())
        if (child.type() == pugi::node_element) return false;
    return true;
}

} // namespace

ReportTemplate OpenDesignTemplate(const std::string& path) {
    // Goes straight to the loader, before the test below can look for a file with that name.
    if (path == "-") return LoadReportTemplate(path);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // A bare name such as "new.xml" has no parent path of its own; made absolute, it gets the
        // current directory.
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
