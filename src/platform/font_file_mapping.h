// A font file mapped once for the whole process. Every FreeType face of the
// file (the faces each thread measures with, the one cairo draws with) reads
// the same pages, so a thread that draws or measures with a font adds no
// mapping of its own, and the pages of a large font (a CJK collection of
// 20 MB) are resident once however many threads and jobs have used them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace repex {

class FontFileMapping {
public:
    FontFileMapping(const void* data, size_t size) : data_(data), size_(size) {}
    ~FontFileMapping();
    FontFileMapping(const FontFileMapping&) = delete;
    FontFileMapping& operator=(const FontFileMapping&) = delete;

    const unsigned char* Data() const { return static_cast<const unsigned char*>(data_); }
    size_t Size() const { return size_; }

private:
    const void* data_;
    size_t size_;
};

// The file's mapping, shared with every other user of the same path while
// any of them holds it; nullptr when the file cannot be opened or mapped
// (FreeType then opens it by name and says what is wrong). Safe to call
// from any thread.
std::shared_ptr<const FontFileMapping> MapFontFile(const std::string& path);

} // namespace repex
