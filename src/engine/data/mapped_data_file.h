// A data file mapped into memory for reading, so a reader can go through it
// without a copy of the whole file beside the values it builds, and hand back
// the pages it has read (they stay in the page cache, not in the process).
//
// A mapped file that another program cuts short while it is read would end
// the process with SIGBUS at the first page past the new end. While a file is
// mapped, a SIGBUS handler puts a page of zeros in place of each page that is
// gone and marks the file, and the loader then reports that the file changed
// while it was read instead of what it made of the zeros.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/confined_open.h"

namespace repex {

class MappedDataFile {
public:
    // The file mapped, or nothing where it is not a non-empty regular file
    // within `maxBytes` that can be mapped: the caller then reads it whole,
    // which gives the message for what is wrong.
    // InputScope::InputRoot: opened beneath the input root when one is set.
    static std::optional<MappedDataFile> Open(const std::string& path, size_t maxBytes,
                                              InputScope scope = InputScope::Anywhere);
    MappedDataFile(MappedDataFile&& other) noexcept;
    MappedDataFile& operator=(MappedDataFile&&) = delete;
    ~MappedDataFile();

    std::string_view Bytes() const { return {data_, size_}; }
    // The reader is done with the bytes before `offset` (it may read them
    // again, in a later pass from the start: they come back from the page
    // cache).
    void Release(size_t offset);
    // Whether pages of the file were gone when read (the file was cut short
    // while mapped): what was read is not the file.
    bool Truncated() const;

private:
    MappedDataFile(const char* data, size_t size, int slot)
        : data_(data), size_(size), slot_(slot) {}
    const char* data_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
    int slot_ = -1; // in the table the SIGBUS handler looks in
};

} // namespace repex
