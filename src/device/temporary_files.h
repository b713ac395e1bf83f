// The temporary files of the jobs in this process, by path, so that a
// process stopped by a signal can remove them before it exits. An output
// file keeps its temporary name registered while the name exists
// (output_file.h); the command's signal handler calls
// RemoveTemporaryFilesNow.
#pragma once

#include <list>
#include <string>

namespace repex {

// Registers a path for its lifetime (it forgets the path; it does not
// remove the file).
class RegisteredTemporaryFile {
public:
    explicit RegisteredTemporaryFile(const std::string& path);
    ~RegisteredTemporaryFile();
    RegisteredTemporaryFile(const RegisteredTemporaryFile&) = delete;
    RegisteredTemporaryFile& operator=(const RegisteredTemporaryFile&) = delete;

    const std::string& Path() const { return *entry_; }

private:
    std::list<std::string>::iterator entry_;
};

// Unlinks every registered file. Safe in a signal handler of a process
// whose jobs run on one thread: it only reads the list, which changes with
// the termination signals blocked, and calls unlink.
void RemoveTemporaryFilesNow() noexcept;

} // namespace repex
