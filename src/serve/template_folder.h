// The folder of templates a request may name (`repex serve --templates
// DIR`): a request gives `template=NAME` as a plain form field and the job
// loads DIR/NAME, with DIR as its input root, so the template's pictures
// and rich-text files come from the folder too. A name is opened beneath
// the folder by the kernel's confined open before the job is started: an
// absolute name, a ".." or a link that leads out of the folder is refused,
// and no message names the folder's own path.
#pragma once

#include <string>

namespace repex::serve {

class TemplateFolder {
public:
    // Throws Error naming `folder` when it is no folder.
    explicit TemplateFolder(const std::string& folder);

    // The folder, its links resolved.
    const std::string& Path() const { return path_; }

    // The path of the template `name` (a file beneath the folder, in a
    // subfolder of it or not); throws Error saying what is wrong with the
    // name, in the caller's words.
    std::string Find(const std::string& name) const;

private:
    std::string path_;
};

} // namespace repex::serve
