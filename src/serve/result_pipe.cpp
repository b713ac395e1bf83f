/*
 * Carries a job's output through a FIFO that is polled with a time limit, so the reading thread is
 * never stuck waiting for a writer.
 */
#include "result_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace repex::serve {

ResultPipe::ResultPipe(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw Error("cannot make the pipe for the report: " + std::string(std::strerror(errno)));
    // The read end comes first: a non-blocking open for writing fails with ENXIO while nobody
    // reads.
    read_ = UniqueFd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (read_) hold_ = UniqueFd(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!read_ || !hold_)
        throw Error("cannot open the pipe for the report: " + std::string(std::strerror(errno)));
}

bool ResultPipe::Read(std::string& out, std::chrono::milliseconds wait) {
    pollfd p{read_.Get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    // A timeout or an interrupted poll means "nothing yet", so the caller just asks again.
    if (ready <= 0) return true;
    char buffer[1 << 16];
    const ssize_t got = ::read(read_.Get(), buffer, sizeof buffer);
    if (got > 0) {
        out.append(buffer, static_cast<size_t>(got));
        return true;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    // End of file: every writer has closed, ours as well.
    return hold_.Get() >= 0;
}

} // namespace repex::serve
