// A byte sink in an anonymous temporary file, for a document whose start is
// known only at the end (the single-file HTML head lists every font class of
// the job): the body waits on disk, not in memory, however long the report.
// The file disappears with the object, or with the process.
#pragma once

#include <cstdio>
#include <memory>

#include "device/byte_sink.h"

namespace repex {

class SpoolFile final : public ByteSink {
public:
    SpoolFile(); // throws PrintError when no temporary file can be made
    void Write(std::string_view bytes) override;
    uint64_t BytesWritten() const override { return written_; }
    // Not needed by its users: throws std::logic_error.
    void Overwrite(uint64_t offset, std::string_view bytes) override;
    // Writes everything spooled so far into `to`.
    void CopyTo(ByteSink& to);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    uint64_t written_ = 0;
};

} // namespace repex
