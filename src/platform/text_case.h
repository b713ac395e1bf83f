// Upper and lower case of UTF-8 text for what reports print (the upper()
// and lower() of expressions): Unicode's one-to-one case mapping, so
// "Kälte" is "KÄLTE", the same on every machine whatever the process
// locale is.
#pragma once

#include <string>
#include <string_view>

namespace repex {

std::string ToUpperText(std::string_view utf8);
std::string ToLowerText(std::string_view utf8);

} // namespace repex
