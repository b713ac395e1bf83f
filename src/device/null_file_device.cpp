/*
 * Builds the registry entry whose factory makes a fresh page-discarding device per call.
 */
#include "device/null_file_device.h"

namespace repex {

DeviceClass NullFileDeviceClass() {
    return DeviceClass{"NullFile", "", "", "Discards the pages (for timing)",
                       [] { return std::make_unique<TppNullFileDevice>(); }};
}

} // namespace repex
