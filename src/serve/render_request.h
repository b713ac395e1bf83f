// A render request's form turned into the `repex export` arguments of its
// job: the uploaded files written into the request's folder, the form fields
// as the command's flags, the input root set to the folder of the upload.
// The template and the `file` parts (the pictures and rich-text files it
// names) go side by side in in/; the data sets into in/data/, in/detail/ and
// in/aux/, so messages name them "data/bills.xml".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "request_folder.h"
#include "template_folder.h"

namespace repex::serve {

struct FormPart {
    std::string Name;     // the form field: "template", "data", "option" ...
    std::string FileName; // as uploaded; empty for a plain field
    std::string Content;
};

struct RenderJob {
    // After the program's name, up to the format and the output: the same
    // inputs can be written in any format (OutputArguments).
    std::vector<std::string> Arguments;
    std::string OutputStem; // "bills": the template's name without its extension
};

// The job's arguments with the format and the output file added.
std::vector<std::string> OutputArguments(const RenderJob& job, const std::string& format,
                                         const std::string& output);

// Throws Error for a form that makes no job (no template, an unknown field,
// a file name that is no plain name), with the message the caller gets.
// With `templates`, the template may be a plain field naming one of its
// templates instead of an upload; the job's input root is then that folder.
RenderJob PrepareRenderJob(const std::vector<FormPart>& form, unsigned jobThreads,
                           RequestFolder& folder, const TemplateFolder* templates = nullptr);

} // namespace repex::serve
