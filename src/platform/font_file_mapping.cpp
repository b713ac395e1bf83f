#include "platform/font_file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace repex {

FontFileMapping::~FontFileMapping() {
    ::munmap(const_cast<void*>(data_), size_);
}

std::shared_ptr<const FontFileMapping> MapFontFile(const std::string& path) {
    // Never destroyed, like the faces that use it: threads may still open
    // faces while the process exits.
    static std::mutex& lock = *new std::mutex;
    static auto& mapped = *new std::map<std::string, std::weak_ptr<const FontFileMapping>>;
    std::lock_guard<std::mutex> hold(lock);
    auto it = mapped.find(path);
    if (it != mapped.end())
        if (auto mapping = it->second.lock()) return mapping;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* data = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return nullptr;
    auto mapping = std::make_shared<const FontFileMapping>(data, static_cast<size_t>(info.st_size));
    // The files of the faces no one holds any longer leave the table.
    for (auto e = mapped.begin(); e != mapped.end();)
        e = e->second.expired() ? mapped.erase(e) : std::next(e);
    mapped[path] = mapping;
    return mapping;
}

} // namespace repex
