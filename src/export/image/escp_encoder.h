// The Epson ESC/P control codes of the dot-matrix printer file, and the
// character grid they print on: positions in micrometres become line numbers
// by the lines-per-inch setting and columns by the characters-per-inch one.
#pragma once

#include <string>

#include "export/framework/device_options.h"
#include "platform/font.h"

namespace repex::escp {

inline constexpr std::string_view kEndOfLine = "\r\n";
inline constexpr std::string_view kEndOfPage = "\f";

// ESC "@": the printer's power-on state.
std::string Reset();
std::string CharSpacing(TPRNCharSpacing spacing);
std::string LineSpacing(TPRNLineSpacing spacing);
// Bold, italic and underline, in that order, for the styles set; strike-out
// has no code. Empty for an empty style.
std::string StyleOn(TFontStyles style);
std::string StyleOff(TFontStyles style);

// Line of a vertical position: inches x 6 or 8, truncated.
int LineNumber(int micrometres, TPRNLineSpacing spacing);
// Column of a horizontal position: inches x 10 for 10 per inch, x 12 for
// every other pitch, truncated.
int Column(int micrometres, TPRNCharSpacing spacing);

} // namespace repex::escp
