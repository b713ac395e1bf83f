// The differences from WinAnsiEncoding that let a simple font show the
// bytes of a non-Western Windows code page: per character set, the codes
// whose glyph differs, with the glyph's standard name.
#pragma once

#include <span>

namespace repex {

struct TDifference {
    int Code;
    const char* GlyphName;
};

// The table of a character set (238, 204, 161, 162, 177, 178, 186); empty
// for every other set, which keeps WinAnsiEncoding as it is.
std::span<const TDifference> DifferencesFor(int charset);

} // namespace repex
