/*
 * Gives one request a directory tree of its own, fills it with uploads and option values, and
 * deletes the tree when the object goes. Both kinds of input end in WriteNewFile, which refuses a
 * path that already exists instead of overwriting it. Hide goes the other way: it turns paths in
 * this tree back into names that mean something to the caller.
 */
#include "request_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "device/temporary_files.h"
#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/quoted_excerpt.h"

namespace repex::serve {

namespace fs = std::filesystem;

namespace {

void WriteNewFile(const std::string& path, std::string_view bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) throw Error("cannot write an uploaded file: " + std::string(std::strerror(errno)));
    // Close is called by hand because it can report a late write error, which a destructor would
    // lose.
    if (int error = WriteAll(fd.Get(), bytes); error != 0 || (error = fd.Close()) != 0)
        throw Error("cannot write an uploaded file: " + std::string(std::strerror(error)));
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would match everywhere.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    // Unsigned, so that the bytes of UTF-8 names, 0x80 and up, do not compare as negative and fail
    // the control character test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

RequestFolder::RequestFolder() {
    std::string pattern = TemporaryFolder() + "/repex-serve-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw Error("cannot make a folder for the request in the temporary folder: " +
                    std::string(std::strerror(errno)));
    path_ = pattern;
    for (const char* sub : {"/in", "/opt", "/out", "/tmp"})
        if (::mkdir((path_ + sub).c_str(), 0700) != 0) {
            // The destructor does not run when the constructor throws, so the partly made tree is
            // removed here.
            std::error_code ec;
            fs::remove_all(path_, ec);
            throw Error("cannot make a folder for the request in the temporary folder");
        }
}

RequestFolder::~RequestFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string RequestFolder::WriteInput(const std::string& folder, const std::string& name,
                                      std::string_view bytes) {
    if (!IsPlainFileName(name))
        throw Error("the uploaded file name " + QuotedExcerpt(name, 80) +
                    " is not a plain file name");
    std::string path = Inputs();
    if (!folder.empty()) {
        path += "/" + folder;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw Error("cannot make a folder for the request's files");
    }
    path += "/" + name;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link to nothing also counts as taken.
    // WriteNewFile would refuse it too, but without naming the file.
    if (fs::exists(fs::symlink_status(path, ec)))
        throw Error("the uploaded file name " + QuotedExcerpt(name, 80) + " is given twice");
    WriteNewFile(path, bytes);
    return path;
}

std::string RequestFolder::NewOutputs() {
    const std::string path = path_ + "/out" + std::to_string(++outputs_);
    if (::mkdir(path.c_str(), 0700) != 0)
        throw Error("cannot make a folder for the request's result: " +
                    std::string(std::strerror(errno)));
    return path;
}

std::string RequestFolder::WriteOption(std::string_view value) {
    const std::string path = path_ + "/opt/" + std::to_string(++options_);
    WriteNewFile(path, value);
    return path;
}

// The order matters: path_ is the start of the other request paths, so it is replaced last. With
// path_ as P, "P/in/bills.xml" becomes "bills.xml", "P/opt/3" becomes "option 3", and a bare P
// "the request's folder".
std::string RequestFolder::Hide(std::string message) const {
    ReplaceAll(message, Inputs() + "/", "");
    ReplaceAll(message, Outputs() + "/", "");
    for (int i = outputs_; i >= 1; --i)
        ReplaceAll(message, Outputs() + std::to_string(i) + "/", "");
    ReplaceAll(message, Inputs(), "(the request's files)");
    ReplaceAll(message, path_ + "/opt/", "option ");
    ReplaceAll(message, path_, "the request's folder");
    // Without this test an empty templates_ would strip every "/" from the message, and the second
    // call would never end.
    if (!templates_.empty()) {
        ReplaceAll(message, templates_ + "/", "");
        ReplaceAll(message, templates_, "(the template folder)");
    }
    return message;
}

} // namespace repex::serve
