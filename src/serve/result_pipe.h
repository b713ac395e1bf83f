// A FIFO the job writes its report into, read by the service as it is
// written, so a large report streams to the caller instead of waiting on
// disk. repex export writes a FIFO straight through and holds its bytes back
// until its first page, so a job that fails before then sends nothing and
// the caller gets its message instead.
#pragma once

#include <chrono>
#include <string>

#include "platform/file_descriptor.h"

namespace repex::serve {

class ResultPipe {
public:
    // Makes the FIFO at `path` and opens it for reading. Throws Error.
    explicit ResultPipe(std::string path);

    const std::string& Path() const { return path_; }
    // Appends what is there to `out`, waiting up to `wait` for it; false once
    // the writer has ended (WriterEnded) and every byte was read.
    bool Read(std::string& out, std::chrono::milliseconds wait);
    // The job has ended: the end of its bytes is the end of the file.
    void WriterEnded() { hold_.Close(); }

private:
    std::string path_;
    UniqueFd read_;
    // A writer end of the service's own, so that reading meets no end of
    // file before the job opens the FIFO or between its opens.
    UniqueFd hold_;
};

} // namespace repex::serve
