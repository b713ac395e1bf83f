// Text for XML documents repex writes itself (the PDF's XMP metadata, the
// e-invoice XML): escaped for character data and attribute values.
#pragma once

#include <string>
#include <string_view>

namespace repex {

// `&`, `<`, `>` and `"` as entities; characters XML cannot hold (controls
// but tab, line feed, carriage return) become spaces.
std::string XmlEscaped(std::string_view utf8);

} // namespace repex
