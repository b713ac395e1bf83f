// A data file mapped into memory for reading, so a reader can go through it
// without a copy of the whole file beside the values it builds, and hand back
// the pages it has read (they stay in the page cache, not in the process).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace repex {

class MappedDataFile {
public:
    // The file mapped, or nothing where it is not a non-empty regular file
    // within `maxBytes` that can be mapped: the caller then reads it whole,
    // which gives the message for what is wrong.
    static std::optional<MappedDataFile> Open(const std::string& path, size_t maxBytes);
    MappedDataFile(MappedDataFile&& other) noexcept;
    MappedDataFile& operator=(MappedDataFile&&) = delete;
    ~MappedDataFile();

    std::string_view Bytes() const { return {data_, size_}; }
    // The reader is done with the bytes before `offset` (it may read them
    // again, in a later pass from the start: they come back from the page
    // cache).
    void Release(size_t offset);

private:
    MappedDataFile(const char* data, size_t size) : data_(data), size_(size) {}
    const char* data_ = nullptr;
    size_t size_ = 0;
    size_t released_ = 0;
};

} // namespace repex
