// Progress of an export on stderr: a bar that redraws itself on a terminal;
// otherwise (a log, a pipe) the device's progress line at most once a second,
// and the last one at the end, so a batch log stays short.
#pragma once

#include <chrono>
#include <string>

#include "device/page.h"

namespace repex::cli {

class Progress {
public:
    // quiet: nothing at all.
    explicit Progress(bool quiet);
    ~Progress();
    void Page(const TppPage& page, const std::string& line);
    void Done();

private:
    using Clock = std::chrono::steady_clock;
    bool quiet_;
    bool terminal_;
    bool drawn_ = false;
    // Off a terminal: the last line not yet written, and when one was.
    std::string pending_;
    Clock::time_point lastWritten_{};
    bool anyWritten_ = false;
};

} // namespace repex::cli
