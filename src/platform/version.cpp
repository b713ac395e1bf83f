/*
 * Returns the version string the build passes in as REPEX_VERSION.
 */
#include "platform/version.h"

namespace repex {

const char* ProductVersion() {
    return REPEX_VERSION;
}

} // namespace repex
