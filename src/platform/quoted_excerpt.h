// Quoting what was wrong in an input inside a message: a short excerpt in
// double quotes, with control characters, terminal escapes and bytes that
// are not UTF-8 shown as \xNN, so a message never carries a whole line of a
// file, nor anything the terminal would act on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace repex {

// `text` in double quotes, cut after `maxChars` characters (then "...").
std::string QuotedExcerpt(std::string_view text, size_t maxChars = 40);

} // namespace repex
