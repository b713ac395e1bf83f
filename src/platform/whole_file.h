// Reading a whole file into memory, with the one message every layer gives
// when it cannot: the path, what the file is to the user, and why
// ("bills.csv: the data file does not exist").
#pragma once

#include <cstdint>
#include <string>

#include "platform/confined_open.h"

namespace repex {

// The largest input file read whole, unless a caller names its own limit:
// `Settings().MaxInputBytes` (1 GiB unless the command line sets another).
std::uintmax_t MaxInputBytes();

// The bytes of the file at `path`; "-" is standard input (once per process:
// a second read of it finds it used). `what` names the file as the user knows
// it ("the data file", "the template file"; tests leave it out). Only
// regular files are read: a FIFO, a device or a folder would block, never
// end or not read, and is refused by name ("<what> is not a regular file").
// Throws InputError naming the path: "<what> does not exist", "<what> cannot
// be read: <reason>", and "<what> is larger than N bytes" past `maxBytes`
// (0: MaxInputBytes()). A file a template or a job's configuration names is
// read with InputScope::InputRoot: opened beneath the input root when one is
// set, and "<what> "PATH" is outside the input root ROOT" where the path
// leads outside it when it is opened.
std::string ReadWholeFile(const std::string& path, const std::string& what = "the file",
                          std::uintmax_t maxBytes = 0, InputScope scope = InputScope::Anywhere);

// The name messages give a path: "standard input" for "-", else the path.
std::string InputName(const std::string& path);

} // namespace repex
