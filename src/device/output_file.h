// The one output primitive of a file device: writes bytes and counts them, so
// that no writer ever asks the file for its position. The file is written
// under a temporary name beside the target and renamed into place only when
// the job completes; a failed job removes it, so a file under the chosen name
// is always a complete one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "device/byte_sink.h"

namespace repex {

class OutputFile final : public ByteSink {
public:
    // Creates "<path>.part" (truncating it); throws PrintError
    // "Unable to open file: <path>." when that fails.
    explicit OutputFile(std::string path);
    ~OutputFile() override; // an uncommitted file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes) override;
    // Replaces bytes already written (a header field that is known only at
    // the end); the write position stays at the end.
    void Overwrite(uint64_t offset, std::string_view bytes) override;
    uint64_t BytesWritten() const override { return written_; }
    const std::string& Path() const { return path_; }

    // Flushes, closes and renames the temporary file to the target name.
    // Throws PrintError "File Error: <path>" when the data cannot be stored.
    void Commit();
    // Closes and removes the temporary file (and leaves any earlier file
    // under the target name as it was).
    void Discard() noexcept;
    // Writes every byte written so far into `sink`, in order; writing may go
    // on afterwards. A writer that keeps part of its output in a scratch file
    // beside the output (never committed, so removed with the object) reads
    // it back this way. Throws PrintError "File Error: <path>".
    void CopyTo(ByteSink& sink);

private:
    std::string path_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    uint64_t written_ = 0;
};

// Writes a whole file that sits beside the output (a page picture, an
// image of an HTML page) by the same rule: under "<path>.part", renamed when
// complete, removed when not. False when the file could not be stored.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

} // namespace repex
