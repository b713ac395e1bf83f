#include "platform/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/errors.h"

namespace repex {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void ThrowUnreadable(const std::string& path, const std::string& what, int error) {
    if (error == ENOENT) throw InputError(path, what + " does not exist");
    throw InputError(
        path, what + " cannot be read: " + std::generic_category().message(error ? error : EIO));
}

} // namespace

std::string ReadWholeFile(const std::string& path, const std::string& what,
                          std::uintmax_t maxBytes) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) ThrowUnreadable(path, what, errno);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        if (n > maxBytes - bytes.size()) throw InputError(path, what + " is too large");
        bytes.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    // A directory opens but does not read (EISDIR).
    if (std::ferror(file.get())) ThrowUnreadable(path, what, errno);
    return bytes;
}

} // namespace repex
