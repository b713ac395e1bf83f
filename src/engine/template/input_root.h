// The files a template or a job's configuration names, found and confined:
// a relative name is relative to the file that names it, and with an input
// root set (platform/confined_open.h) every such file (the pictures,
// rich-text files and attachments of a template, the template and data files
// of an rpttemp.ini) must resolve, symbolic links followed, inside that one
// folder, and is opened beneath it. A template from someone else then reads
// nothing else the process may read, and its messages do not tell whether a
// file outside exists.
#pragma once

#include <string>

#include "platform/confined_open.h"

namespace repex {

// `name` as `baseFile` names it: relative names are relative to baseFile's
// folder, absolute ones stay. No confinement.
std::string ResolveRelativeTo(const std::string& baseFile, const std::string& name);

// ResolveRelativeTo, then confined: throws InputError(baseFile,
// OutsideInputRoot(what, name)) for a file outside the root.
std::string ResolveNamedFile(const std::string& baseFile, const std::string& name,
                             const std::string& what);

} // namespace repex
