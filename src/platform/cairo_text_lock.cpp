/*
 * Gives all callers one mutex that its holding thread may relock.
 */
#include "platform/cairo_text_lock.h"

namespace repex {

std::recursive_mutex& CairoTextLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace repex
