#include "access_token.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex::serve {

bool IsLoopbackAddress(const std::string& address) {
    if (address == "localhost" || address == "::1") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

std::string ReadAccessToken(const std::string& file) {
    std::string token;
    if (!file.empty()) {
        token = ReadWholeFile(file, "the token file", 1 << 16);
        if (size_t end = token.find_first_of("\r\n"); end != std::string::npos) token.erase(end);
        if (token.empty()) throw InputError(file, "the token file's first line is empty");
        return token;
    }
    if (const char* value = std::getenv("REPEX_SERVE_TOKEN")) token = value;
    return token;
}

bool AuthorizationMatches(const std::string& header, const std::string& token) {
    const std::string prefix = "Bearer ";
    if (token.empty() || header.size() != prefix.size() + token.size() ||
        header.compare(0, prefix.size(), prefix) != 0)
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(header[prefix.size() + i] ^ token[i]);
    return difference == 0;
}

} // namespace repex::serve
