/*
 * Carries bytes to a named port over one POSIX descriptor: Open acquires it, Write needs it, and
 * Close gives it up so that Open may be called again.
 */
#include "export/image/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace repex {

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

} // namespace

PrinterPort::~PrinterPort() {
    if (fd_ >= 0) ::close(fd_);
}

void PrinterPort::Open(const std::string& port) {
    if (fd_ >= 0) throw std::logic_error("printer port opened twice");
    port_ = port;
    if (port.empty()) throw PrintError("Unable to open printer port: no port is named.");
    int fd;
    // A signal can interrupt the wait for a pipe's reader, so the open is tried again.
    do {
        fd = ::open(port.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw PrintError("Unable to open printer port " + port + ": " + Reason(errno) + ".");
    fd_ = fd;
}

void PrinterPort::Write(std::string_view bytes) {
    if (fd_ < 0) throw std::logic_error("printer port not open");
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so EIO is reported instead.
        if (n <= 0)
            throw PrintError("Unable to write to printer port " + port_ + ": " +
                             Reason(n < 0 ? errno : EIO) + ".");
        // The system may take only part: of 100 bytes with 60 taken, the last 40 go round again.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void PrinterPort::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    // Cleared first, so that after a throw below the destructor does not close the same number
    // again.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw PrintError("Unable to close printer port " + port_ + ": " + Reason(errno) + ".");
}

} // namespace repex
