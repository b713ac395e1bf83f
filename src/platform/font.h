// A font as the report model holds it: face name, size in points, style,
// colour and Windows character set, as draw commands and templates made on
// Windows carry it. The resolution turns the size into a pixel height.
#pragma once

#include <cstdint>
#include <string>

#include "platform/color.h"

namespace repex {

// Font styles, combined as bits of `TFont::Style`.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int CHINESEBIG5_CHARSET = 136;

struct TFont {
    std::string Name = "Arial";
    int Size = 10;              // points; may be negative in draw commands
    TFontStyles Style = 0;
    TColor Color = clBlack;
    int Charset = DEFAULT_CHARSET;
    int PixelsPerInch = 96;     // resolution the pixel height refers to

    // Pixel height of the em at PixelsPerInch, negative as the platform
    // writes it: -MulDiv(|Size|, PixelsPerInch, 72).
    int Height() const;
    // Sets Size from a (negative: em, positive: cell) pixel height.
    void SetHeight(int height);

    bool Bold() const { return Style & fsBold; }
    bool Italic() const { return Style & fsItalic; }
    bool operator==(const TFont&) const = default;
};

// Windows MulDiv: a*b/c rounded half away from zero.
int MulDiv(int a, int b, int c);

} // namespace repex
