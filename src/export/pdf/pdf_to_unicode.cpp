/*
 * Turns Unicode characters into the two UTF-16 forms a PDF needs: hexadecimal text inside a CMap
 * program, and raw bytes in a text string. Both split characters above U+FFFF into surrogate
 * pairs. ToUnicodeCMap writes a prologue with the code range, then the pairs in the order given,
 * then a fixed ending, and keeps no state between calls.
 */
#include "export/pdf/pdf_to_unicode.h"

#include <algorithm>

#include "platform/codepage.h"

namespace repex {

namespace {

// Fills from the last digit leftwards, so short values get leading zeros and bits beyond `digits`
// are dropped: Hex(0x2A, 4) gives 002A.
std::string Hex(unsigned v, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4)
        s[size_t(i)] = kDigits[v & 15];
    return s;
}

std::string Utf16Hex(char32_t c) {
    if (c < 0x10000) return Hex(unsigned(c), 4);
    // U+1F600 leaves 0xF600 here: its upper bits 0x3D give D83D, its low ten bits 0x200 give DE00.
    c -= 0x10000;
    return Hex(0xD800 + unsigned(c >> 10), 4) + Hex(0xDC00 + unsigned(c & 0x3FF), 4);
}

} // namespace

std::string Utf16TextString(const std::string& utf8) {
    std::string out = "\xFE\xFF";
    auto unit = [&](unsigned u) {
        out += char(u >> 8);
        out += char(u & 0xFF);
    };
    for (char32_t c : Utf8ToUtf32(utf8)) {
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + unsigned(c >> 10));
            unit(0xDC00 + unsigned(c & 0x3FF));
        } else {
            unit(unsigned(c));
        }
    }
    return out;
}

std::string ToUnicodeCMap(const std::vector<std::pair<uint32_t, char32_t>>& pairs, int codeBytes) {
    const int digits = codeBytes * 2;
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<" +
                    Hex(0, digits) + "> <" + Hex(codeBytes == 1 ? 0xFF : 0xFFFF, digits) +
                    ">\nendcodespacerange\n";
    // At most 100 entries to a block, as the CMap format asks.
    for (size_t i = 0; i < pairs.size(); i += 100) {
        // 250 pairs give blocks of 100, 100 and 50; no pairs give no block at all.
        size_t n = std::min<size_t>(100, pairs.size() - i);
        s += std::to_string(n) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k)
            s += "<" + Hex(pairs[k].first, digits) + "> <" + Utf16Hex(pairs[k].second) + ">\n";
        s += "endbfchar\n";
    }
    return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

} // namespace repex
