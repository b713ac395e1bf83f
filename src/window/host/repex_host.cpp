// repex-host: a small host program that loads librepexhost.so with dlopen
// and calls ShowForm2, as a host application does; rpttemp.ini is read from
// this program's own directory. Prints the result and exits with 0 when
// ShowForm2 returned 0, 1 when it returned something else, 2 when the
// library could not be loaded.
//   repex-host [LIBRARY]   (default: librepexhost.so beside this program,
//                           else the library search path)
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string OwnDirectory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string s(path, size_t(n));
    return s.substr(0, s.rfind('/'));
}

} // namespace

int main(int argc, char** argv) {
    std::string library = argc > 1 ? argv[1] : OwnDirectory() + "/" REPEX_HOST_LIBRARY_NAME;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && argc <= 1) handle = dlopen(REPEX_HOST_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "repex-host: cannot load %s: %s\n", library.c_str(), dlerror());
        return 2;
    }
    using ShowForm2Function = int32_t (*)();
    auto showForm2 = reinterpret_cast<ShowForm2Function>(dlsym(handle, "ShowForm2"));
    if (!showForm2) {
        std::fprintf(stderr, "repex-host: %s exports no ShowForm2\n", library.c_str());
        return 2;
    }
    const int32_t result = showForm2();
    std::printf("ShowForm2 returned %d\n", int(result));
    std::fflush(stdout);
    dlclose(handle);
    return result == 0 ? 0 : 1;
}
