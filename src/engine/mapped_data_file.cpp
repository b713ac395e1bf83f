/*
 * Maps a regular file read-only and gives back pages the reader has passed. One object owns the
 * mapping: a move empties the source so the destructor unmaps it once, and views from Bytes() must
 * not outlive the owner.
 */
#include "engine/mapped_data_file.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace repex {

std::optional<MappedDataFile> MappedDataFile::Open(const std::string& path, size_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the regular-file check
    // then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    void* data = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<size_t>(info.st_size) <= maxBytes)
        data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return std::nullopt;
    ::madvise(data, static_cast<size_t>(info.st_size), MADV_SEQUENTIAL);
    return MappedDataFile(static_cast<const char*>(data), static_cast<size_t>(info.st_size));
}

MappedDataFile::MappedDataFile(MappedDataFile&& other) noexcept
    : data_(other.data_), size_(other.size_), released_(other.released_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

MappedDataFile::~MappedDataFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
}

void MappedDataFile::Release(size_t offset) {
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds down so a partly read page stays: with 4096-byte pages, offset 10000 gives 8192.
    size_t end = std::min(offset, size_) / page * page;
    if (end < released_) released_ = 0; // a pass from the start again
    if (end == released_) return;
    ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

} // namespace repex
