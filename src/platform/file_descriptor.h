// An open POSIX file descriptor that closes itself, and the write loops
// every file writer needs (a short write or an interrupted call goes on
// where it stopped).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace repex {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes the descriptor; 0, or the errno of a failed close (a file
    // system that reports a failed write only then).
    int Close();
    void Reset() noexcept;
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// Writes all of bytes to fd: 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);
// The same at a file offset, leaving the file position as it was.
int WriteAllAt(int fd, std::string_view bytes, uint64_t offset);

// The system's text for an errno value ("No space left on device").
std::string SystemReason(int error);

} // namespace repex
