#include "platform/file_descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace repex {

int UniqueFd::Close() {
    if (fd_ < 0) return 0;
    // A close interrupted by a signal has still released the descriptor on
    // Linux; it must not be retried.
    int result = ::close(std::exchange(fd_, -1));
    return result == 0 || errno == EINTR ? 0 : errno;
}

void UniqueFd::Reset() noexcept {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

int WriteAllAt(int fd, std::string_view bytes, uint64_t offset) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

std::string SystemReason(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace repex
