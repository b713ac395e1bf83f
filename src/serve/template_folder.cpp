/*
 * Turns a template name from a request into a path below one fixed folder. The constructor
 * resolves the folder once; Find first judges the name by its text, then opens it beneath the
 * folder so that links are judged too, and returns the joined path.
 */
#include "template_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/confined_open.h"
#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/quoted_excerpt.h"

namespace repex::serve {

namespace fs = std::filesystem;

TemplateFolder::TemplateFolder(const std::string& folder) {
    // The error_code overloads keep filesystem exceptions in, so a missing folder and a plain file
    // both end in the same Error.
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(resolved, ec))
        throw Error("the template folder " + folder + " (--templates) is not a folder");
    path_ = resolved.string();
}

std::string TemplateFolder::Find(const std::string& name) const {
    const std::string quoted = QuotedExcerpt(name, 80);
    if (name.empty()) throw Error("the form field template names no template");
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fail the control
    // character test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\')
            throw Error("the template name " + quoted + " is not a plain file name");
    if (name.front() == '/')
        throw Error("the template name " + quoted +
                    " is an absolute path: name a template of the template folder");
    // Compares whole components: "a..b" passes, while "sub/../x" is refused although it would stay
    // inside.
    for (const auto& part : fs::path(name))
        if (part == "..")
            throw Error("the template name " + quoted + " leads out of the template folder");
    UniqueFd root(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        throw Error("the template folder cannot be opened: " + std::string(std::strerror(errno)));
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; the S_ISREG test below then
    // refuses it. Failures come back as a negative errno.
    const int opened = OpenBeneath(root.Get(), path_, name, O_RDONLY | O_NONBLOCK);
    if (opened == -EXDEV)
        throw Error("the template name " + quoted + " leads out of the template folder (a link)");
    if (opened == -ENOENT || opened == -ENOTDIR)
        throw Error("no template " + quoted + " in the template folder");
    if (opened < 0)
        throw Error("the template " + quoted + " cannot be opened: " + std::strerror(-opened));
    const UniqueFd file(opened);
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error("the template " + quoted + " is not a file");
    return path_ + "/" + name;
}

} // namespace repex::serve
