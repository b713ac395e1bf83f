/*
 * Turns colours, picture bytes, lengths and strings into the pieces of text that RTF is written
 * from. The encoder fixes its code page and a double-byte flag once, and its methods only read
 * them, so they can be called in any order. ASCII goes through one shared escaping step; the flag
 * then decides how other characters are written.
 */
#include "export/rtf/rtf_text.h"

#include <cstdio>

#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "platform/codepage.h"
#include "platform/units.h"
#include "richtext/rtf_escapes.h"

namespace repex {

std::string RTFColorDigits(TColor color) {
    char buf[16];
    // Three values of at most 255 make nine digits and a terminator, which fit the buffer.
    std::snprintf(buf, sizeof buf, "%03u%03u%03u", unsigned(RedOf(color)), unsigned(GreenOf(color)),
                  unsigned(BlueOf(color)));
    return buf;
}

std::string HexPictureData(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // Two digits a byte plus CR LF for each line, with room for a short last one: 65 bytes need
    // 130 + 4 = 134, exactly what is reserved.
    out.reserve(bytes.size() * 2 + bytes.size() / 32 + 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, because a negative char would index outside the digit table.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
        if (i % 64 == 63 || i + 1 == bytes.size()) out += "\r\n";
    }
    return out;
}

int PixelsToTwips(double value) {
    // The cast drops the fraction towards zero: 2.5 pixels are 37.5 twips and give 37.
    return int(value * kTwipsPerInch / kWindowsScreenPixelsPerInch);
}

RTFTextEncoder::RTFTextEncoder(int codePage)
    : codePage_(codePage), doubleByte_(IsDoubleByteCodePage(codePage)) {}

std::string RTFTextEncoder::CharsetWord(bool symbolFont) const {
    // Tested before the font kind, so with 1252 a symbol font gets no word either.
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
        // One fallback character, written as an escape: unrtf skips one
        // whatever "\uc" says (a two-byte fallback showed its trail byte),
        // and pandoc drops the space after a literal "?".
        wide = true;
        AppendRtfUnicode(out, c, "\\'3f");
    }
    return wide ? "{\\uc1 " + out + "}" : out;
}

std::string RTFTextEncoder::SymbolText(std::string_view utf8, bool wingdings) const {
    std::string out;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        if (AppendRtfAscii(out, c)) continue;
        // U+F0FE and U+00FE both give 0xFE; other codes above 0xFF keep only their low byte.
        uint8_t b = uint8_t(c >= 0xF000 && c <= 0xF0FF ? c - 0xF000 : c);
        const unsigned box = wingdings ? unsigned(CheckMarkUnicode(b)) : 0;
        if (box) {
            out += "\\u" + std::to_string(box);
            AppendRtfHex(out, b);
            continue;
        }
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
        // Unsigned, since a negative char would pass the ASCII test below.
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
