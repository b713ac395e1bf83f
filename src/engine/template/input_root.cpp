#include "engine/template/input_root.h"

#include <filesystem>

#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace fs = std::filesystem;

namespace {

std::string& Root() {
    static std::string root;
    return root;
}

} // namespace

void SetInputRoot(const std::string& folder) {
    if (folder.empty()) {
        Root().clear();
        return;
    }
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(resolved, ec))
        throw InputError(folder, "the input root is not a folder");
    Root() = resolved.string();
}

const std::string& InputRoot() {
    return Root();
}

std::string ResolveRelativeTo(const std::string& baseFile, const std::string& name) {
    if (name.empty()) return {};
    fs::path p(name);
    if (p.is_absolute()) return name;
    return (fs::path(baseFile).parent_path() / p).lexically_normal().string();
}

bool InsideInputRoot(const std::string& path) {
    const std::string& root = Root();
    if (root.empty()) return true;
    std::error_code ec;
    // The links of the part that exists are followed; the rest is taken as
    // named, "../" included, so a file not there yet is judged the same way.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return false;
    const std::string resolved = fs::weakly_canonical(absolute, ec).string();
    if (ec) return false;
    return resolved == root ||
           (resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 &&
            (root.back() == '/' || resolved[root.size()] == '/'));
}

std::string OutsideInputRoot(const std::string& what, const std::string& name) {
    return what + " " + QuotedExcerpt(name, 80) + " is outside the input root " +
           NameInMessage(Root());
}

std::string ResolveNamedFile(const std::string& baseFile, const std::string& name,
                             const std::string& what) {
    std::string path = ResolveRelativeTo(baseFile, name);
    if (!path.empty() && !InsideInputRoot(path))
        throw InputError(baseFile, OutsideInputRoot(what, name));
    return path;
}

} // namespace repex
