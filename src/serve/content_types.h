// The media type a result goes out with, by the format's file extension.
#pragma once

#include <string>

namespace repex::serve {

// "application/pdf" for ".pdf"; "application/octet-stream" for one not known.
std::string ContentTypeOf(const std::string& extension);

} // namespace repex::serve
