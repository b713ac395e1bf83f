// The files of one request: a folder of its own under $TMPDIR (mode 0700)
// holding the upload (in/, the job's input root), the option values that
// are secrets (opt/), the result (out/) and the job's temporary files (tmp/); removed with all in
// it when the request is done, answered or failed.
#pragma once

#include <string>
#include <string_view>

namespace repex::serve {

class RequestFolder {
public:
    // Throws Error naming the temporary folder when none can be made.
    RequestFolder();
    ~RequestFolder();
    RequestFolder(const RequestFolder&) = delete;
    RequestFolder& operator=(const RequestFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string Inputs() const { return path_ + "/in"; }
    std::string Outputs() const { return path_ + "/out"; }
    // The jobs' TMPDIR: their spool and scratch files go with the folder.
    std::string Temporary() const { return path_ + "/tmp"; }
    // A new empty folder for one more result of the same inputs (a viewer's
    // page pictures, a download in another format). Throws Error.
    std::string NewOutputs();

    // Writes an uploaded file into in/ (or into in/<folder>/, made when
    // needed) under its own name and returns the path; throws Error for a
    // name that is no plain file name (a folder part, "..", a name starting
    // with a dot, control characters) or one given twice.
    std::string WriteInput(const std::string& folder, const std::string& name,
                           std::string_view bytes);
    // Writes a value into opt/ (a secret never goes on a command line) and
    // returns the path.
    std::string WriteOption(std::string_view value);

    // A message with this folder's paths taken out: "in/bills.xml" is
    // "bills.xml" as the caller uploaded it, the folders are named by role.
    // A job whose template comes from the service's template folder: its
    // paths are cut out of messages too, the templates named as requested.
    std::string Hide(std::string message) const;
    void HideFolder(const std::string& templates) { templates_ = templates; }

private:
    std::string path_, templates_;
    int options_ = 0, outputs_ = 0;
};

// Whether `name` can be an uploaded file's name in in/.
bool IsPlainFileName(const std::string& name);

} // namespace repex::serve
