#include "engine/data/mapped_data_file.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace repex {

namespace {

// The mappings the SIGBUS handler may answer for. A fixed table of atomics,
// because the handler can neither lock nor allocate; a file that finds no
// free slot is read whole instead.
struct MappingSlot {
    std::atomic<bool> InUse{false};
    std::atomic<uintptr_t> Begin{0}; // 0: not (or no longer) answered for
    std::atomic<uintptr_t> End{0};
    std::atomic<bool> Truncated{false};
};
constexpr int kSlots = 64;
MappingSlot gSlots[kSlots];
struct sigaction gPreviousAction;
// Read before the handler is installed: sysconf is not safe in a handler.
const size_t gPageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (MappingSlot& slot : gSlots) {
        const uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.End.load(std::memory_order_acquire))
            continue;
        // A page of zeros where the file's page is gone; the read that
        // faulted then goes on, and the loader sees the mark.
        const uintptr_t page = address & ~(static_cast<uintptr_t>(gPageSize) - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), gPageSize, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        slot.Truncated.store(true, std::memory_order_release);
        return;
    }
    // Not one of ours: what would have happened without this handler.
    if (gPreviousAction.sa_flags & SA_SIGINFO) {
        if (gPreviousAction.sa_sigaction)
            return gPreviousAction.sa_sigaction(signal, info, context);
    } else if (gPreviousAction.sa_handler != SIG_DFL && gPreviousAction.sa_handler != SIG_IGN) {
        return gPreviousAction.sa_handler(signal);
    }
    ::signal(SIGBUS, SIG_DFL);
    // A fault happens again on return, and ends the process; a sent signal
    // is sent again.
    if (info->si_code <= 0) ::raise(SIGBUS);
}

void InstallBusErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gPreviousAction);
    });
}

int ClaimSlot(const char* data, size_t size) {
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (!gSlots[i].InUse.compare_exchange_strong(free, true, std::memory_order_acq_rel))
            continue;
        gSlots[i].End.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_relaxed);
        gSlots[i].Truncated.store(false, std::memory_order_relaxed);
        gSlots[i].Begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
        return i;
    }
    return -1;
}

} // namespace

std::optional<MappedDataFile> MappedDataFile::Open(const std::string& path, size_t maxBytes,
                                                   InputScope scope) {
    const int fd = OpenInputFile(path, scope);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    void* data = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<size_t>(info.st_size) <= maxBytes)
        data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return std::nullopt;
    const auto size = static_cast<size_t>(info.st_size);
    InstallBusErrorHandler();
    const int slot = ClaimSlot(static_cast<const char*>(data), size);
    if (slot < 0) {
        ::munmap(data, size);
        return std::nullopt;
    }
    ::madvise(data, size, MADV_SEQUENTIAL);
    return MappedDataFile(static_cast<const char*>(data), size, slot);
}

MappedDataFile::MappedDataFile(MappedDataFile&& other) noexcept
    : data_(other.data_), size_(other.size_), released_(other.released_), slot_(other.slot_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.slot_ = -1;
}

MappedDataFile::~MappedDataFile() {
    if (!data_) return;
    // Out of the table before the pages go, so a new mapping at the same
    // address is never taken for this one.
    if (slot_ >= 0) gSlots[slot_].Begin.store(0, std::memory_order_release);
    ::munmap(const_cast<char*>(data_), size_);
    if (slot_ >= 0) gSlots[slot_].InUse.store(false, std::memory_order_release);
}

bool MappedDataFile::Truncated() const {
    return slot_ >= 0 && gSlots[slot_].Truncated.load(std::memory_order_acquire);
}

void MappedDataFile::Release(size_t offset) {
    size_t end = std::min(offset, size_) / gPageSize * gPageSize;
    if (end < released_) released_ = 0; // a pass from the start again
    if (end == released_) return;
    ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

} // namespace repex
