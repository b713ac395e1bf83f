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

// A file name as messages show it, bare ("bills.csv: the data file does not
// exist"): escaped as QuotedExcerpt escapes, and a name longer than
// `maxChars` characters cut in the middle ("/first/folders...own-name.csv"),
// so both the start of the path and the file's own name stay.
std::string NameInMessage(std::string_view name, size_t maxChars = 160);

// A whole message as the command prints it: control characters other than
// the line ends between its own lines escaped, and at most `maxBytes` bytes
// (then "..."). The last guard for a message that took in input whole.
std::string PrintableMessage(std::string_view message, size_t maxBytes = 4096);

} // namespace repex
