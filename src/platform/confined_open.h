// The input root, and files opened beneath it without a gap between judging
// a path and opening it.
//
// With an input root set, every file a template or a job's configuration
// names (its pictures, rich-text files and attachments, the template and data
// files of an rpttemp.ini) must resolve, symbolic links followed, inside that
// one folder. Judging the path and then opening it by name would let a link
// swapped in between (a folder of the path replaced by a link to /etc) lead
// the open outside. So such a file is opened relative to the open root, by
// openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS where the kernel has
// it, and otherwise by a walk that opens one component at a time with
// O_NOFOLLOW and reads each link itself: the kernel, or the walk, refuses
// whatever the path leads to at the moment it is opened outside the root.
//
// Off (empty) by default: the command's templates are the user's own
// (--input-root DIR sets it). A host that serves other people's templates
// sets it before the jobs run.
#pragma once

#include <string>
#include <string_view>

namespace repex {

// Sets the root of the process's jobs; "" turns it off. Set it before jobs
// run, not while they do. Throws InputError naming the folder when it is
// not a folder.
void SetInputRoot(const std::string& folder);
// The root, its links resolved; "" when off.
const std::string& InputRoot();

// Whether `path` resolves (links followed, missing parts taken as named)
// inside the input root; true when no root is set.
bool InsideInputRoot(const std::string& path);

// "the picture file "../x.bmp" is outside the input root /srv/in": the same
// words whether or not the file exists. `what` names the file's role.
std::string OutsideInputRoot(const std::string& what, const std::string& name);

// How a path beneath an open folder is resolved: by the kernel (openat2),
// falling back to the walk where the kernel lacks it; or by the walk alone
// (for tests of the walk on a kernel that has openat2).
enum class BeneathResolver { Kernel, Walk };

// Opens `relative` beneath the open folder `rootFd`, whose resolved path is
// `rootPath` (absolute links are judged against it), with `flags` (O_CLOEXEC
// is added). Links are followed while they stay beneath the folder. The
// descriptor, or -errno: -EXDEV where the path leads outside the folder.
int OpenBeneath(int rootFd, const std::string& rootPath, std::string_view relative, int flags,
                BeneathResolver resolver = BeneathResolver::Kernel);

// Where a file may be: anywhere (a file the user names on the command line,
// a font, an option file), or beneath the input root when one is set (a file
// a template or a job's configuration names).
enum class InputScope { Anywhere, InputRoot };

// Opens `path` for reading (O_RDONLY | O_NONBLOCK | O_CLOEXEC): as named, or
// for InputScope::InputRoot with a root set, beneath the root. The
// descriptor, or -errno: -EXDEV where the path leads outside the root.
int OpenInputFile(const std::string& path, InputScope scope);

} // namespace repex
