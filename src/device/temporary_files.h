// The temporary files of the jobs in this process, by path, so that a
// process stopped by a signal can remove them before it exits. An output
// file keeps its temporary name registered while the name exists
// (output_file.h); the command's signal handler calls
// RemoveTemporaryFilesNow.
#pragma once

#include <list>
#include <string>

#include "platform/file_descriptor.h"

namespace repex {

// The folder temporary files go in: $TMPDIR when it is set and not empty,
// else /tmp.
std::string TemporaryFolder();
// The folder as messages name it: "the temporary folder /x ($TMPDIR)", or
// "the temporary folder /tmp".
std::string TemporaryFolderInMessage();
// A file without a name in the temporary folder, gone when closed (or when
// the process ends); no descriptor, and the reason in `error`, when none can
// be made.
UniqueFd CreateUnnamedTemporaryFile(int& error);

// Registers a path for its lifetime (it forgets the path; it does not
// remove the file). A folder is removed after the files, so a folder
// registered with the files in it goes too, emptied.
class RegisteredTemporaryFile {
public:
    enum class Kind { File, Folder };
    explicit RegisteredTemporaryFile(const std::string& path, Kind kind = Kind::File);
    // Makes a folder from `pattern` (ending in "XXXXXX", as mkdtemp takes
    // it) and registers it in one step, so that a signal never finds the
    // folder made and not yet registered. `pattern` becomes the folder's
    // name; when none can be made, nothing is registered (Registered() is
    // false) and `error` holds the reason.
    struct MakeFolder {};
    RegisteredTemporaryFile(MakeFolder, std::string& pattern, int& error);
    ~RegisteredTemporaryFile();
    bool Registered() const { return registered_; }
    RegisteredTemporaryFile(const RegisteredTemporaryFile&) = delete;
    RegisteredTemporaryFile& operator=(const RegisteredTemporaryFile&) = delete;

    const std::string& Path() const { return *entry_; }

private:
    std::list<std::string>::iterator entry_;
    Kind kind_;
    bool registered_ = true;
};

// Unlinks every registered file, for a process about to exit: the list
// stays locked afterwards, so no job registers a file again. Safe in a
// signal handler on any thread: a change under way on another thread
// finishes first, and the thread making one has the termination signals
// blocked.
void RemoveTemporaryFilesNow() noexcept;

} // namespace repex
