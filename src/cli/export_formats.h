// The friendly format names of `repex export --format` and the device and
// file extension each stands for.
#pragma once

#include <string>
#include <vector>

namespace repex::cli {

struct ExportFormat {
    std::string Name;       // "pdf"
    std::string DeviceType; // "PDFFile"
    std::string Extension;  // ".pdf"
};

const std::vector<ExportFormat>& ExportFormats();
// Null when the name is not a format.
const ExportFormat* FindExportFormat(const std::string& name);
// The format whose own extension the file name ends in (".pdf", ".PDF");
// null for no extension or another one.
const ExportFormat* FormatOfFileName(const std::string& fileName);
// The formats whose device this build registered, in list order.
std::vector<const ExportFormat*> AvailableExportFormats();
// The same as words for a help text: "pdf, rtf, ... or txt".
std::string AvailableExportFormatList();

} // namespace repex::cli
