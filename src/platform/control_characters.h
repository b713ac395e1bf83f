// The one rule for control characters in report text: characters below
// U+0020 other than tab, CR and LF are dropped wherever text comes from data
// (a NUL or BEL in a CSV field), before any writer sees it. XML forbids them,
// so an XHTML page holding one does not open; a worksheet cell would end at
// a NUL; a printer would ring or act on them. The job counts what it drops
// and says so once.
#pragma once

#include <cstddef>
#include <string>

namespace repex {

// True for a character the rule drops.
constexpr bool IsDroppedControl(char32_t c) {
    return c < 0x20 && c != '\t' && c != '\r' && c != '\n';
}

// Drops them from UTF-8 text (they are single bytes there); returns how
// many it dropped.
size_t DropControlCharacters(std::string& utf8);

} // namespace repex
