/*
 * Chooses between two outputs by a terminal test made once at construction: text redrawn in place,
 * or throttled lines with the newest held-back one waiting in pending_. Done finishes whichever
 * was used and clears its state, so a second call, such as the destructor's after an explicit one,
 * prints nothing.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace repex::cli {

namespace {
constexpr int kBarWidth = 30;
}

Progress::Progress(bool quiet) : quiet_(quiet), terminal_(::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
    Done();
}

void Progress::Page(const TppPage& page, const std::string& line) {
    if (quiet_) return;
    if (!terminal_) {
        // Pages of the first of two passes only count; the line is for the
        // pages that are written.
        if (!page.Final) return;
        Clock::time_point now = Clock::now();
        if (anyWritten_ && now - lastWritten_ < std::chrono::seconds(1)) {
            pending_ = line;
            return;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        pending_.clear();
        lastWritten_ = now;
        anyWritten_ = true;
        return;
    }
    std::string bar;
    if (!page.Final) {
        bar = "counting pages: " + std::to_string(page.AbsolutePageNo);
    } else if (page.AbsolutePageCount > 0) {
        // Integer division rounds down: page 5 of 12 fills 5 * 30 / 12 = 12 cells and leaves 18
        // dots.
        int filled = page.AbsolutePageNo * kBarWidth / page.AbsolutePageCount;
        bar = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] page " +
              std::to_string(page.AbsolutePageNo) + " of " + std::to_string(page.AbsolutePageCount);
    } else {
        bar = "page " + std::to_string(page.AbsolutePageNo);
    }
    // Erasing to the line's end keeps a longer previous text from showing behind a shorter one.
    std::fprintf(stderr, "\r\033[K%s", bar.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::Done() {
    if (drawn_) std::fprintf(stderr, "\n");
    drawn_ = false;
    if (!pending_.empty()) std::fprintf(stderr, "%s\n", pending_.c_str());
    pending_.clear();
}

} // namespace repex::cli
