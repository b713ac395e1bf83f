/*
 * Picks a MIME type from the ending of a file's name alone, through a fixed table; the file's
 * bytes play no part.
 */
#include "device/document_file.h"

#include "platform/ascii.h"

namespace repex {

std::string MimeTypeForName(const std::string& name) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".xml", "text/xml"},
        {".pdf", "application/pdf"},
        {".csv", "text/csv"},
        {".txt", "text/plain"},
        {".json", "application/json"},
        {".html", "text/html"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".tif", "image/tiff"},
        {".tiff", "image/tiff"},
        {".rtf", "application/rtf"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".zip", "application/zip"},
    };
    // Each ending includes its dot, so none is the tail of another ("a.xlsx" does not end in
    // ".xls") and the entries' order doesn't matter.
    for (const auto& [ending, type] : kTypes)
        if (EndsWithIgnoringCase(name, ending)) return type;
    return "application/octet-stream";
}

} // namespace repex
