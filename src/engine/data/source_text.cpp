/*
 * Converts XML bytes to UTF-8 and finds line numbers for error messages. A byte-order mark is
 * looked at first, then the declared encoding, then whether the bytes are valid UTF-8, and last
 * the ANSI code page. XmlSourceAsUtf8 avoids a copy where it can and hands the remaining cases to
 * DecodeXmlSource; either way the resulting text is searched for NUL characters before it is
 * returned. LineIndex and LineOfOffset answer the same question, one from a prepared list and the
 * other by counting.
 */
#include "engine/data/source_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/data/field_value_parser.h"
#include "platform/ascii.h"
#include "platform/byte_order.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Surrogates without a partner become U+FFFD, so the output stays valid UTF-8. An odd last byte is
// dropped by the loop condition.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) -> char32_t {
        return bigEndian ? ReadBE16(bytes, i) : ReadLE16(bytes, i);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // The size test makes sure a whole second unit is there to read. A high surrogate at the
        // very end fails it and is replaced by the next branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // step of 2 skips the low half; when the pair does not match, the second unit is
                // left to be decoded on its own.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Each Latin-1 byte is its own code point, so no table is needed. The loop variable must be
// unsigned, or bytes from 0x80 up would turn negative.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        AppendUtf8(out, c);
    return out;
}

// The encoding named in "<?xml ... encoding="..."?>", or empty.
std::string DeclaredEncoding(std::string_view text) {
    if (text.substr(0, 5) != "<?xml") return {};
    size_t end = text.find("?>");
    std::string_view decl = text.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos) return {};
    // The value ends at the same kind of quote that opened it.
    size_t q2 = decl.find(decl[q], q + 1);
    if (q2 == std::string_view::npos) return {};
    return std::string(decl.substr(q + 1, q2 - q - 1));
}

} // namespace

std::string DeclaredXmlEncoding(std::string_view bytes) {
    return DeclaredEncoding(bytes);
}

int CodePageOfEncoding(std::string_view name) {
    std::string n = ToLowerAscii(name);
    if (n == "utf-8" || n == "utf8" || n == "us-ascii" || n == "ascii") return 0;
    if (n == "iso-8859-1" || n == "latin1" || n == "iso8859-1") return -1;
    // "cp1252" gives 1252 and "ibm850" gives 850. The digits must run to the end of the name:
    // "windows-31j" stops at the j and is unknown, as are zero and numbers above 65535. A bare
    // prefix is passed over and ends as unknown at the bottom.
    for (const char* prefix : {"windows-", "cp", "ibm"}) {
        std::string_view p = prefix;
        if (n.rfind(p, 0) != 0 || n.size() == p.size()) continue;
        int codePage = 0;
        auto [end, ec] = std::from_chars(n.data() + p.size(), n.data() + n.size(), codePage);
        if (ec == std::errc() && end == n.data() + n.size() && codePage > 0 && codePage <= 65535)
            return codePage;
        return -2;
    }
    if (n == "big5" || n == "big5-hkscs" || n == "x-big5") return 950;
    if (n == "gb2312" || n == "gbk" || n == "gb18030") return 936;
    if (n == "shift_jis" || n == "sjis" || n == "shift-jis") return 932;
    if (n == "euc-kr" || n == "ks_c_5601-1987") return 949;
    return -2;
}

namespace {

std::string DecodeXmlSource(std::string_view bytes, const std::string& source) {
    // A byte-order mark outranks the declaration, which is not even read in these three cases.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
    std::string declared = DeclaredEncoding(bytes);
    int codePage = declared.empty() ? 0 : CodePageOfEncoding(declared);
    if (codePage == -2)
        throw InputError(source, 1,
                         "the encoding " + QuotedExcerpt(declared) + " is not supported");
    if (codePage == -1) return Latin1ToUtf8(bytes);
    if (codePage == 65001) codePage = 0;
    if (codePage > 0) {
        try {
            return DecodeFromCodePage(bytes, codePage);
        } catch (const Error& e) {
            throw InputError(source, 1,
                             "the encoding " + QuotedExcerpt(declared) +
                                 " cannot be read: " + e.what());
        }
    }
    // Reached with no declaration or with one that means UTF-8 or ASCII. Only undeclared text may
    // fall through to the ANSI code page; a false declaration is an error.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    if (!declared.empty()) {
        // Declared UTF-8 but is not: name the line of the first bad byte.
        size_t good = Utf8ValidLength(bytes);
        throw InputError(source, LineOfOffset(bytes, static_cast<ptrdiff_t>(good)),
                         "the file declares " + declared + " but is not valid " + declared);
    }
    return DecodeFromCodePage(bytes, Settings().AnsiCodePage);
}

// The offset of a NUL character in XML text, written as a byte or as a
// character reference (&#0;, &#x00;), or npos. XML allows neither, and the
// parser would end the value there without a word.
size_t FindNulCharacter(std::string_view text) {
    size_t nul = text.find('\0');
    // The search stops at the first NUL byte, so the earlier of the two forms is reported. With no
    // NUL byte, npos is larger than any offset and the whole text is searched.
    for (size_t at = text.find("&#"); at != std::string_view::npos && at < nul;
         at = text.find("&#", at + 2)) {
        size_t i = at + 2;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) ++i;
        size_t digits = i;
        while (i < text.size() && text[i] == '0')
            ++i;
        // Only zeros may stand before the semicolon: "&#x00;" matches, while "&#010;" stops at the
        // 1 and is left alone.
        if (i > digits && i < text.size() && text[i] == ';') return at;
    }
    return nul;
}

} // namespace

// The view points into `bytes` or `decoded`, so both must stay alive and unchanged while it is
// used.
std::string_view XmlSourceAsUtf8(std::string_view bytes, const std::string& source,
                                 std::string& decoded) {
    std::string_view text;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        text = bytes.substr(3);
    } else if (bytes.substr(0, 2) != "\xFF\xFE" && bytes.substr(0, 2) != "\xFE\xFF" &&
               DeclaredEncoding(bytes).empty() && IsValidUtf8(bytes)) {
        text = bytes;
    } else {
        std::string declared = DeclaredEncoding(bytes);
        int codePage = declared.empty() ? 0 : CodePageOfEncoding(declared);
        // Text that declares UTF-8 and keeps to it needs no decoding. Everything else goes through
        // DecodeXmlSource, which also raises the errors.
        if ((codePage == 0 || codePage == 65001) && IsValidUtf8(bytes)) {
            text = bytes;
        } else {
            decoded = DecodeXmlSource(bytes, source);
            text = decoded;
        }
    }
    // The check comes after decoding, so it covers UTF-16 and code-page input too, and the line is
    // counted in the decoded text.
    if (size_t at = FindNulCharacter(text); at != std::string::npos)
        throw InputError(source, LineOfOffset(text, static_cast<ptrdiff_t>(at)),
                         "a NUL character (&#0;) is not allowed in XML: the text would end there");
    return text;
}

std::string XmlSourceToUtf8(std::string_view bytes, const std::string& source) {
    std::string decoded;
    std::string_view text = XmlSourceAsUtf8(bytes, source, decoded);
    // The copy is needed because the view may point into the local `decoded`.
    return std::string(text);
}

LineIndex::LineIndex(std::string_view text) {
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        lineFeeds_.push_back(at);
}

int LineIndex::LineOf(ptrdiff_t offset) const {
    if (offset < 0) return 0;
    auto before =
        std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), static_cast<size_t>(offset));
    return 1 + static_cast<int>(before - lineFeeds_.begin());
}

int LineOfOffset(std::string_view text, ptrdiff_t offset) {
    if (offset < 0) return 0;
    // An offset past the end is clamped and gives the last line.
    size_t end = std::min(static_cast<size_t>(offset), text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + end, '\n'));
}

} // namespace repex
