// The bytes of the two flavours. Writers build their text as UTF-8 with
// HTML's named entities; these turn it into what each file declares:
// - HTML: Windows-1252, the bytes older readers expect, with a numeric
//   character reference for every character the code page lacks (Chinese
//   supplier names, for one), so nothing is lost;
// - XHTML: UTF-8 that any XML reader takes without the DTD: the Latin-1
//   entities become numeric references, a reference missing its ";" (the
//   default link texts "&lt&lt" and "&gt&gt") is completed, and an "&" that
//   starts no reference is written "&amp;".
#pragma once

#include <string>
#include <string_view>

namespace repex {

std::string HTMLWindows1252(std::string_view utf8);
std::string XHTMLReferences(std::string_view utf8);

} // namespace repex
