#include "richtext/rtf_escapes.h"

namespace repex {

void AppendRtfHex(std::string& out, uint8_t byte) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

bool AppendRtfAscii(std::string& out, char32_t c) {
    if (c >= 0x80) return false;
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += char(c);
    return true;
}

void AppendRtfUnicode(std::string& out, char32_t c, std::string_view fallback) {
    auto unit = [&](unsigned u) {
        out += "\\u" + std::to_string(u > 32767 ? int(u) - 65536 : int(u));
        out += fallback;
    };
    if (c >= 0x10000) {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        unit(unsigned(c));
    }
}

} // namespace repex
