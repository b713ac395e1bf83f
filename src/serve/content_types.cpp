#include "content_types.h"

#include <map>

#include "platform/ascii.h"

namespace repex::serve {

std::string ContentTypeOf(const std::string& extension) {
    static const std::map<std::string, std::string> types = {
        {".pdf", "application/pdf"},
        {".rtf", "application/rtf"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".xhtml", "application/xhtml+xml"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".wk1", "application/vnd.lotus-1-2-3"},
        {".wq1", "application/x-quattro-pro"},
        {".bmp", "image/bmp"},
        {".jpg", "image/jpeg"},
        {".tif", "image/tiff"},
        {".emf", "image/emf"},
        {".txt", "text/plain"},
        {".xml", "application/xml"},
    };
    auto it = types.find(ToLowerAscii(extension));
    return it == types.end() ? "application/octet-stream" : it->second;
}

} // namespace repex::serve
