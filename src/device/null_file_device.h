// "NullFile": a device that takes every page of a job and keeps nothing, so
// that a report's generation can be timed without a writer
// (`repex export --device NullFile -o /dev/null`), and the writers' share
// of an export is the difference. The repex command registers it; the
// window's export menu does not offer it.
#pragma once

#include "device/device_registry.h"

namespace repex {

class TppNullFileDevice : public TppDevice {
public:
    std::string DeviceTypeName() const override { return "NullFile"; }
};

// The registry's entry for the device.
DeviceClass NullFileDeviceClass();

} // namespace repex
