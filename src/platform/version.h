// The product's name and version, as the files repex writes name the
// program that made them (the PDF's Producer, the default Creator and
// Author).
#pragma once

namespace repex {

inline constexpr const char* kProductName = "repex";

// The release, "MAJOR.MINOR.PATCH", as the build's project version sets it.
const char* ProductVersion();

} // namespace repex
