// Reading a whole file into memory, with the one message every layer gives
// when it cannot: the path, what the file is to the user, and why
// ("bills.csv: the data file does not exist").
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace repex {

// The bytes of the file at `path`. `what` names it as the user knows it
// ("the data file", "the template file"; tests leave it out). Throws InputError naming the
// path: "<what> does not exist" when there is no such file, "<what> cannot
// be read: <reason>" when it cannot be opened or read, and "<what> is too
// large" past `maxBytes`.
std::string ReadWholeFile(const std::string& path, const std::string& what = "the file",
                          std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());

} // namespace repex
