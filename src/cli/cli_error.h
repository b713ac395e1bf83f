// How the command ends: a usage error (exit status 2) is told apart from a
// job that failed (exit status 1, any repex::Error).
#pragma once

#include <stdexcept>
#include <string>

namespace repex::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A job that failed and has told why already (the window library prints its
// own errors): exit status 1 (or the status given), nothing more to print.
class ReportedFailure : public std::runtime_error {
public:
    explicit ReportedFailure(int status = kExitFailed)
        : std::runtime_error("failed"), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

} // namespace repex::cli
