// Interprets the reader's tokens into the rich-text model: group-scoped
// character and paragraph formatting, the special characters, "\'hh" bytes
// decoded through the current font's character set (or the document's ANSI
// code page) and "\uN" characters with their fallbacks skipped.
#pragma once

#include <string>
#include <string_view>

#include "richtext/rich_text_document.h"

namespace repex {

// Groups nested deeper than this share the formatting of the last level
// kept, so that a flood of braces cannot take unbounded memory.
constexpr int kRichTextMaxNesting = 1000;

RichTextDocument ReadRichText(std::string_view rtf, const std::string& what);

} // namespace repex
