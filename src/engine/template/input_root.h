// The files a template or a job's configuration names, found and confined:
// a relative name is relative to the file that names it, and with an input
// root set every such file (the pictures and rich-text files of a template,
// the template and data files of an rpttemp.ini) must resolve, symbolic
// links followed, inside that one folder. A template from someone else then
// reads nothing else the process may read, and its messages do not tell
// whether a file outside exists.
//
// Off (empty) by default: the command's templates are the user's own
// (--input-root DIR sets it). A host that serves other people's templates
// sets it before the jobs run.
#pragma once

#include <string>

namespace repex {

// Sets the root of the process's jobs; "" turns it off. Set it before jobs
// run, not while they do. Throws InputError naming the folder when it is
// not a folder.
void SetInputRoot(const std::string& folder);
// The root, its links resolved; "" when off.
const std::string& InputRoot();

// `name` as `baseFile` names it: relative names are relative to baseFile's
// folder, absolute ones stay. No confinement.
std::string ResolveRelativeTo(const std::string& baseFile, const std::string& name);

// Whether `path` resolves (links followed, missing parts taken as named)
// inside the input root; true when no root is set.
bool InsideInputRoot(const std::string& path);

// "the picture file "../x.bmp" is outside the input root /srv/in": the same
// words whether or not the file exists. `what` names the file's role.
std::string OutsideInputRoot(const std::string& what, const std::string& name);

// ResolveRelativeTo, then confined: throws InputError(baseFile,
// OutsideInputRoot(what, name)) for a file outside the root.
std::string ResolveNamedFile(const std::string& baseFile, const std::string& name,
                             const std::string& what);

} // namespace repex
