// Progress of an export on stderr: a bar that redraws itself on a terminal,
// the device's progress line, one a page, otherwise.
#pragma once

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
    bool quiet_;
    bool terminal_;
    bool drawn_ = false;
};

} // namespace repex::cli
