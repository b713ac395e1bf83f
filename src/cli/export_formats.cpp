/*
 * Looks up export formats in one static table, by friendly name or by file extension, and narrows
 * it to the formats whose device is registered. The lookups return pointers into that table, which
 * lives to the end of the program, so callers do not free them. The availability functions ask
 * DeviceRegistry at each call, so their answer depends on the devices registered by then.
 */
#include "export_formats.h"

#include "device/device_registry.h"
#include "platform/ascii.h"

namespace repex::cli {

const std::vector<ExportFormat>& ExportFormats() {
    // The graphic device takes its picture format from the file extension.
    static const std::vector<ExportFormat> formats = {
        {"pdf", "PDFFile", ".pdf"},     {"rtf", "RTFFile", ".rtf"},
        {"html", "HTMLFile", ".html"},  {"xhtml", "XHTMLFile", ".xhtml"},
        {"xls", "ExcelFile", ".xls"},   {"xlsx", "ExcelXFile", ".xlsx"},
        {"wk1", "LotusFile", ".wk1"},   {"wq1", "QuattroFile", ".wq1"},
        {"bmp", "GraphicFile", ".bmp"}, {"jpg", "GraphicFile", ".jpg"},
        {"tif", "GraphicFile", ".tif"}, {"emf", "GraphicFile", ".emf"},
        {"prn", "PrinterFile", ".prn"}, {"txt", "ReportTextFile", ".txt"},
        {"cii", "CIIFile", ".xml"},
    };
    return formats;
}

const ExportFormat* FindExportFormat(const std::string& name) {
    std::string lower = ToLowerAscii(name);
    // The table has one name per picture format, so "JPEG" is lowered first, then becomes "jpg"
    // and matches.
    if (lower == "jpeg") lower = "jpg";
    if (lower == "tiff") lower = "tif";
    for (const ExportFormat& f : ExportFormats())
        if (f.Name == lower) return &f;
    return nullptr;
}

const ExportFormat* FormatOfFileName(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    // A dot before the last slash belongs to a folder: in "out.d/report" the dot is at 3 and the
    // slash at 5, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    // Only a format's own extension: the name then stays as it is.
    const std::string extension = ToLowerAscii(fileName.substr(dot));
    for (const ExportFormat& f : ExportFormats())
        if (f.Extension == extension) return &f;
    return nullptr;
}

std::vector<const ExportFormat*> AvailableExportFormats() {
    std::vector<const ExportFormat*> available;
    for (const ExportFormat& f : ExportFormats())
        if (DeviceRegistry::Instance().Find(f.DeviceType)) available.push_back(&f);
    return available;
}

std::string AvailableExportFormatList() {
    std::vector<const ExportFormat*> available = AvailableExportFormats();
    std::string list;
    for (size_t i = 0; i < available.size(); ++i) {
        // Three names give "pdf, rtf or html"; a single name gets no separator.
        if (i > 0) list += i + 1 == available.size() ? " or " : ", ";
        list += available[i]->Name;
    }
    return list.empty() ? "none in this build" : list;
}

} // namespace repex::cli
