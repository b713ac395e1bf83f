// Library start and end: the built-in writers are registered when the shared
// library is loaded and unregistered when it is unloaded.
#include "export/registration.h"

namespace {

struct LibraryLifetime {
    LibraryLifetime() { repex::RegisterBuiltinDevices(); }
    ~LibraryLifetime() { repex::UnregisterBuiltinDevices(); }
} lifetime;

} // namespace
