// Generated pages kept on disk: a preview of ten thousand pages holds each
// page as a few hundred bytes in an unnamed temporary file and reads a page
// back when the viewer shows it, so the window's memory does not grow with
// the report. Pictures are shared objects: each distinct one stays in memory
// once, however many pages show it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/page.h"

namespace repex::host {

class PageSpool {
public:
    // Creates the file in $TMPDIR (else /tmp); it has no name and is gone
    // when the spool is. Throws Error when it cannot be made.
    PageSpool();
    ~PageSpool();
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    // Stores a copy of the page; any thread. Throws Error when the disk is full.
    void Append(const TppPage& page);
    int Count() const;
    // The page's definition and orientation without reading it back.
    TppPageDef PageDef(int index) const;
    // A copy of page `index` (from 0); any thread.
    std::unique_ptr<TppPage> Read(int index) const;

private:
    struct Entry {
        uint64_t Offset = 0;
        uint32_t Size = 0;
        TppPageDef PageDef;
    };
    int fd_ = -1;
    mutable std::mutex mutex_;
    uint64_t end_ = 0;
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<const TPicture>> pictures_;
    std::unordered_map<const TPicture*, uint32_t> pictureIds_;
};

} // namespace repex::host
