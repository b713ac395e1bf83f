/*
 * Resolves a file name against the file that names it, and in ResolveNamedFile also refuses a
 * result outside the input root.
 */
#include "engine/template/input_root.h"

#include <filesystem>

#include "platform/errors.h"

namespace repex {

namespace fs = std::filesystem;

std::string ResolveRelativeTo(const std::string& baseFile, const std::string& name) {
    if (name.empty()) return {};
    fs::path p(name);
    if (p.is_absolute()) return name;
    return (fs::path(baseFile).parent_path() / p).lexically_normal().string();
}

std::string ResolveNamedFile(const std::string& baseFile, const std::string& name,
                             const std::string& what) {
    std::string path = ResolveRelativeTo(baseFile, name);
    // An empty name resolves to an empty path and skips the check, so a file left unset is no
    // error.
    if (!path.empty() && !InsideInputRoot(path))
        throw InputError(baseFile, OutsideInputRoot(what, name));
    return path;
}

} // namespace repex
