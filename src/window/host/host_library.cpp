// Library start and end of librepexhost.so: the writers are registered when
// the library is loaded and unregistered when it is unloaded, as the export
// menu expects them.
#include "export/registration.h"

namespace {

struct HostLibraryLifetime {
    HostLibraryLifetime() { repex::RegisterBuiltinDevices(); }
    ~HostLibraryLifetime() { repex::UnregisterBuiltinDevices(); }
} lifetime;

} // namespace
