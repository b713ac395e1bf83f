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

// Unlinks every registered file, for a process about to exit: the list
// stays locked afterwards, so no job registers a file again. Safe in a
// signal handler on any thread: a change under way on another thread
// finishes first, and the thread making one has the termination signals
// blocked.
void RemoveTemporaryFilesNow() noexcept;

} // namespace repex
