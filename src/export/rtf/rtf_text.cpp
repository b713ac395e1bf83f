#include "export/rtf/rtf_text.h"

#include <cstdio>

#include "export/framework/conversions.h"
#include "platform/codepage.h"
#include "platform/units.h"
#include "richtext/rtf_escapes.h"

namespace repex {

std::string RTFColorDigits(TColor color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03u%03u%03u", unsigned(RedOf(color)), unsigned(GreenOf(color)),
                  unsigned(BlueOf(color)));
    return buf;
}

int PixelsToTwips(double value) {
    return int(value * kTwipsPerInch / kWindowsScreenPixelsPerInch);
}

RTFTextEncoder::RTFTextEncoder(int codePage)
    : codePage_(codePage), doubleByte_(IsDoubleByteCodePage(codePage)) {}

std::string RTFTextEncoder::CharsetWord(bool symbolFont) const {
    if (codePage_ == 1252) return "";
    return "\\fcharset" + std::to_string(symbolFont ? 2 : CodePageToCharset(codePage_));
}

std::string RTFTextEncoder::Text(std::string_view utf8) const {
    std::string out;
    bool wide = false;
    for (char32_t c : Utf8ToUtf32(WithoutWrapMarkers(utf8))) {
        if (AppendRtfAscii(out, c)) continue;
        std::string one;
        AppendUtf8(one, c);
        std::string bytes = CanEncode(one, codePage_) ? EncodeToCodePage(one, codePage_) : "";
        // Only bytes that read back as the same character will do.
        if (!bytes.empty() && DecodeFromCodePage(bytes, codePage_) != one) bytes.clear();
        if (!doubleByte_) {
            if (bytes.size() == 1)
                out += bytes;
            else
                AppendRtfUnicode(out, c, "?");
            continue;
        }
        wide = true;
        std::string fallback;
        for (size_t i = 0; i < 2; ++i)
            if (i < bytes.size())
                AppendRtfHex(fallback, uint8_t(bytes[i]));
            else
                fallback += '?';
        AppendRtfUnicode(out, c, c >= 0x10000 ? "??" : fallback);
    }
    return wide ? "{\\uc2 " + out + "}" : out;
}

std::string RTFTextEncoder::SymbolText(std::string_view utf8) const {
    std::string out;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        if (AppendRtfAscii(out, c)) continue;
        uint8_t b = uint8_t(c >= 0xF000 && c <= 0xF0FF ? c - 0xF000 : c);
        if (doubleByte_)
            AppendRtfHex(out, b);
        else
            out += char(b);
    }
    return out;
}

std::string RTFTextEncoder::FontName(std::string_view utf8) const {
    std::string out;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        if (c == ';') continue; // ends the name
        if (AppendRtfAscii(out, c)) continue;
        std::string one;
        AppendUtf8(one, c);
        std::string bytes = EncodeToCodePage(one, codePage_);
        for (char b : bytes)
            if (doubleByte_)
                AppendRtfHex(out, uint8_t(b));
            else
                out += b;
    }
    return out;
}

std::string RTFTextEncoder::Bytes(std::string_view bytes) const {
    std::string out;
    for (char b : bytes) {
        uint8_t u = uint8_t(b);
        if (u < 0x80)
            AppendRtfAscii(out, u);
        else if (doubleByte_)
            AppendRtfHex(out, u);
        else
            out += b;
    }
    return out;
}

} // namespace repex
