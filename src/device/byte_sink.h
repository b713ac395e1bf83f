// Where a writer's bytes go. Every writer writes its output through one
// sink: the job's output file (output_file.h), a string in memory (whole
// exports in tests, pictures built in memory) or a counter that keeps
// nothing (benchmarks of the writers alone). A sink appends in order, counts
// what it was given, and can replace bytes already written, for a header
// field whose value is known only at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace repex {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    // The bytes written so far: the offset the next byte will have.
    virtual uint64_t BytesWritten() const = 0;
    // Replaces bytes already written; the next Write still appends at the
    // end. Replacing past the end is an error.
    virtual void Overwrite(uint64_t offset, std::string_view bytes) = 0;
};

// Keeps every byte in Bytes.
class MemorySink final : public ByteSink {
public:
    void Write(std::string_view bytes) override { Bytes.append(bytes); }
    uint64_t BytesWritten() const override { return Bytes.size(); }
    void Overwrite(uint64_t offset, std::string_view bytes) override;
    std::string Bytes;
};

// Counts the bytes and drops them.
class CountingSink final : public ByteSink {
public:
    void Write(std::string_view bytes) override { count_ += bytes.size(); }
    uint64_t BytesWritten() const override { return count_; }
    void Overwrite(uint64_t offset, std::string_view bytes) override;

private:
    uint64_t count_ = 0;
};

} // namespace repex
