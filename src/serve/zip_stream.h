// A ZIP archive written front to back into a sink, for a report of several
// files (the pages of a picture export, an HTML page with its pictures):
// each entry deflated as it is read and followed by a data descriptor, so
// nothing is held whole and nothing written is revisited; the central
// directory at the end. Readers: unzip, Windows Explorer, Python's zipfile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace repex::serve {

class ZipStream {
public:
    // `write` takes the next bytes; false when the receiver went away, which
    // ends the archive with an Error.
    explicit ZipStream(std::function<bool(std::string_view)> write);

    // The file at `path` as the entry `name` (a plain name or "pictures/a.png").
    // Throws Error when it cannot be read or the archive would pass 4 GiB.
    void Add(const std::string& name, const std::string& path);
    // The central directory; no entry after it.
    void Finish();

private:
    struct Entry {
        std::string Name;
        std::uint32_t Crc = 0, Compressed = 0, Size = 0, Offset = 0;
    };
    void Put(std::string_view bytes);

    std::function<bool(std::string_view)> write_;
    std::vector<Entry> entries_;
    std::uint64_t written_ = 0;
    std::uint16_t dosTime_ = 0, dosDate_ = 0;
};

} // namespace repex::serve
