// Text as RTF writes it: the escapes of "\", "{" and "}", the wrapped-text
// marker pair removed, every character in the document's ANSI code page and
// what that page cannot hold as "\uN" with a fallback; colours as the
// three-digit decimal triples of the tables and drawing objects.
#pragma once

#include <string>
#include <string_view>

#include "platform/color.h"

namespace repex {

// Red, green and blue of the resolved colour, three digits each: "000128255".
std::string RTFColorDigits(TColor color);

// Picture bytes as the hexadecimal digits a "\pict" group holds (lower
// case, lines of 128 digits as Word writes them, each line ending CR LF).
std::string HexPictureData(std::string_view bytes);

// Screen pixels (or a line weight) in twips: value x 15, truncated.
int PixelsToTwips(double value);

class RTFTextEncoder {
public:
    // The document's code page: the ANSI code page setting.
    explicit RTFTextEncoder(int codePage);

    int CodePage() const { return codePage_; }
    bool DoubleByte() const { return doubleByte_; }
    // The "\fcharsetN" word the fonts of the table get: none for 1252,
    // whose output stays as readers have always had it.
    std::string CharsetWord(bool symbolFont) const;

    // A text run. With a single-byte code page every character it holds is
    // one byte as it stands and every other one "\uN?". With a double-byte
    // page the run, when it holds more than ASCII, goes into a group with
    // "\uc1": each character as "\uN" followed by the fallback "\'3f" (a
    // "?"; no raw bytes, which could read as "\", "{" or "}"). Every reader
    // since Word 97 reads the "\uN"; unrtf and pandoc read no other form
    // right (unrtf skips one fallback character whatever "\uc" says).
    std::string Text(std::string_view utf8) const;
    // The one character of a symbol font (a Wingdings check mark): its code
    // as one byte (U+F0xx and U+00xx alike). In Wingdings the check marks
    // (168 empty box, 254 ticked box ...) are their Unicode characters
    // (CheckMarkUnicode) as "\uN" with the Wingdings byte as the fallback: LibreOffice
    // has no Wingdings face on Linux and shows the Unicode box, a reader
    // without "\uN" keeps the Windows code point.
    std::string SymbolText(std::string_view utf8, bool wingdings = false) const;
    // A font name in the font table: as Text, without "\u" (readers take a
    // name's bytes in the font's character set).
    std::string FontName(std::string_view utf8) const;
    // Bytes of a rich text's text token, in the code page the rich text was
    // written in (the same setting): escaped as Text escapes ASCII; other
    // bytes as they stand, or as "\'hh" with a double-byte page.
    std::string Bytes(std::string_view bytes) const;

private:
    int codePage_;
    bool doubleByte_;
};

} // namespace repex
