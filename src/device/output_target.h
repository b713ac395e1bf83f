// What an output path names, found before anything is written to it, and
// the unique temporary file a regular target is written under.
//
// A regular file (or a name not taken yet) is written beside itself under a
// temporary name and renamed into place, so the name only ever holds a
// whole file. A symbolic link is followed: its target is the file replaced,
// and the temporary file goes beside the target. A FIFO, a character
// device or standard output is written straight through, in order, with no
// rename. A folder, a block device or a socket is an error.
#pragma once

#include <string>

#include "platform/file_descriptor.h"

namespace repex {

struct OutputTarget {
    enum class Kind { File, Stream };
    Kind TargetKind = Kind::File;
    // As the caller gave it, for messages ("standard output" for "-").
    std::string Name;
    // The file to create or replace, symbolic links followed; the device
    // or FIFO for a stream ("" for standard output).
    std::string Path;
    bool Exists = false; // a regular file is there now
    unsigned Mode = 0;   // its permission bits, kept by the new file
};

// Finds what path names; "-" is standard output. False, with the reason
// ("Is a directory"), when it cannot be an output.
bool ResolveOutputTarget(const std::string& path, OutputTarget& target, std::string& reason);

// Creates a new, empty file with a unique name beside path
// ("<name>.<random>.part"), with O_CREAT | O_EXCL | O_NOFOLLOW so that
// nothing already there (a link planted under a guessed name) is followed
// or reused. New files take their permissions from the umask. Returns the
// descriptor and sets tempPath, or returns no descriptor and sets error.
UniqueFd CreateTemporaryBeside(const std::string& path, std::string& tempPath, int& error);

} // namespace repex
