// Who may call the service: a bearer token, required when the service
// listens beyond this machine.
#pragma once

#include <string>

namespace repex::serve {

// 127.0.0.0/8, ::1 and "localhost": only this machine reaches it.
bool IsLoopbackAddress(const std::string& address);

// The token from the first line of `file` (when not empty), else from the
// environment variable REPEX_SERVE_TOKEN; empty for none. Throws
// InputError for a file that cannot be read or whose first line is empty.
std::string ReadAccessToken(const std::string& file);

// Whether an Authorization header carries the token: "Bearer TOKEN",
// compared in a time that does not depend on where they differ.
bool AuthorizationMatches(const std::string& header, const std::string& token);

} // namespace repex::serve
