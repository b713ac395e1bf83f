// Text for XML documents repex writes itself (the PDF's XMP metadata, the
// e-invoice XML): escaped for character data and attribute values.
#pragma once

#include <string>
#include <string_view>

namespace repex {

// `&`, `<`, `>` and `"` as entities; characters XML cannot hold (controls
// but tab, line feed, carriage return) become spaces.
std::string XmlEscaped(std::string_view utf8);
// For a value between quotes quote (' or "): that quote as an entity, and
// line breaks and tabs as character references, which a parser would
// otherwise read as spaces.
std::string XmlAttributeEscaped(std::string_view utf8, char quote);

} // namespace repex
