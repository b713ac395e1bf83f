// Makes every file write of this process past `bytes` fail, for as long as
// the object lives: a way to make a save fail that even root cannot get
// round (a read-only folder would not stop root). The signal the limit
// raises is ignored meanwhile, so the write fails with "File too large"
// instead of ending the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace repex::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t handler_;
};

} // namespace repex::test
