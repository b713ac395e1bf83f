// Which installed face stands in for a face name that report templates
// written on Windows use, and how a Wingdings text is drawn when no
// Wingdings face is installed.
#pragma once

#include <string>
#include <string_view>

namespace repex {

// Blanks around a face name, and the "@" of the system's vertical faces, go.
std::string Trim(std::string_view s);

// The installed family for a (case-folded) Windows face name, metric-
// compatible where one exists; nullptr for names without a stand-in.
const char* SubstituteFamily(const std::string& folded);

// Every face whose name begins with "wingdings", in any case.
bool IsWingdings(const std::string& folded);

// The Unicode character that draws a Wingdings check-box code (168 empty
// box, 251 cross, 252 check, 253 box with cross, 254 box with check), also
// from the font's symbol area U+F0xx; other codes come back unchanged.
char32_t WingdingsStandIn(char32_t c);

} // namespace repex
