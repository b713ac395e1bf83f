#include "platform/cairo_text_lock.h"

namespace repex {

std::mutex& CairoTextLock() {
    static std::mutex lock;
    return lock;
}

} // namespace repex
