/*
 * Deflates stream bodies, reusing the result when a large enough body comes again at the same
 * level. DeflateRecurring hashes the body and asks the process-wide Store, and only on a miss
 * deflates and adds the result. The Store's list and hash index change together under one mutex,
 * while the deflating itself runs outside it.
 */
#include "export/pdf/pdf_recurring_streams.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "export/pdf/pdf_object_writer.h"

namespace repex {

namespace {

struct Kept {
    int Level = 0;
    // Kept so that Drop finds the index entry without hashing the body again.
    size_t Hash = 0;
    std::string Body;
    std::shared_ptr<const std::string> Deflated;
    size_t Bytes() const { return Body.size() + Deflated->size(); }
};

// The kept streams, most recently used first, with an index by hash. One
// for the process: the jobs of a burst worker run one after the other, and
// the preview window's exports may run beside a print.
class Store {
public:
    std::shared_ptr<const std::string> Find(std::string_view body, int level, size_t hash) {
        std::lock_guard lock(mutex_);
        auto [first, last] = index_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            const Kept& k = *it->second;
            if (k.Level != level || k.Body != body) continue;
            // Splicing moves the node to the front without invalidating its iterator, so the index
            // needs no update.
            kept_.splice(kept_.begin(), kept_, it->second);
            ++reused_;
            return k.Deflated;
        }
        return nullptr;
    }

    void Add(std::string_view body, int level, size_t hash,
             std::shared_ptr<const std::string> deflated) {
        Kept k{level, hash, std::string(body), std::move(deflated)};
        // An entry above 16 MiB, a quarter of the 64 MiB budget, is not kept. This also means the
        // loop below stops before it reaches the entry just added.
        if (k.Bytes() > RecurringStreams::kBudgetBytes / 4) return; // would push out too much
        std::lock_guard lock(mutex_);
        bytes_ += k.Bytes();
        kept_.push_front(std::move(k));
        index_.emplace(hash, kept_.begin());
        while (bytes_ > RecurringStreams::kBudgetBytes)
            Drop(std::prev(kept_.end()));
    }

    size_t Reused() {
        std::lock_guard lock(mutex_);
        return reused_;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        kept_.clear();
        index_.clear();
        bytes_ = 0;
        reused_ = 0;
    }

private:
    using Position = std::list<Kept>::iterator;
    // Called with the mutex held. Entries can share a hash, so the index entry is matched by
    // position, and it goes before the list node that it points to.
    void Drop(Position at) {
        auto [first, last] = index_.equal_range(at->Hash);
        for (auto it = first; it != last; ++it)
            if (it->second == at) {
                index_.erase(it);
                break;
            }
        bytes_ -= at->Bytes();
        kept_.erase(at);
    }

    std::mutex mutex_;
    std::list<Kept> kept_;
    std::unordered_multimap<size_t, Position> index_;
    size_t bytes_ = 0;
    size_t reused_ = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

} // namespace

std::string DeflateRecurring(std::string_view body, int level) {
    if (body.size() < RecurringStreams::kMinimumBytes) return Deflate(body, level);
    const size_t hash = std::hash<std::string_view>{}(body);
    // The shared pointer keeps the bytes alive for this copy even if another thread drops the
    // entry meanwhile.
    if (auto known = TheStore().Find(body, level, hash)) return *known;
    auto deflated = std::make_shared<const std::string>(Deflate(body, level));
    TheStore().Add(body, level, hash, deflated);
    return *deflated;
}

size_t RecurringStreams::Reused() {
    return TheStore().Reused();
}

void RecurringStreams::Clear() {
    TheStore().Clear();
}

} // namespace repex
