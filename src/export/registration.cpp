#include "export/registration.h"

#include "engine/device_registry.h"

namespace repex {

// Writers in the order the library registers them.
void RegisterBuiltinDevices() {
}

void UnregisterBuiltinDevices() {
}

} // namespace repex
