/*
 * Holds the one settings object of the process, built on first use.
 */
#include "platform/settings.h"

namespace repex {

PlatformSettings& Settings() {
    static PlatformSettings settings;
    return settings;
}

} // namespace repex
