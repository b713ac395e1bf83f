/*
 * Tries the candidate paths in order and returns the first handle that loads.
 */
#include "host_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

namespace repex::cli {

void* LoadHostLibrary(std::string& error) {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("REPEX_HOST_LIBRARY")) candidates.push_back(env);
#ifdef REPEX_HOST_LIBRARY_PATH
    candidates.push_back(REPEX_HOST_LIBRARY_PATH);
#endif
    candidates.push_back("librepexhost.so");
    for (const std::string& c : candidates) {
        // RTLD_NOW makes an unresolved function fail here, where the next candidate can still be
        // tried.
        if (void* handle = dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        error = dlerror();
    }
    return nullptr;
}

} // namespace repex::cli
