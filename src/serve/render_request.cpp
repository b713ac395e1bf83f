#include "render_request.h"

#include <filesystem>
#include <set>

#include "export/framework/option_presets.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex::serve {

namespace fs = std::filesystem;

namespace {

// The fields that carry a file, as the command's flags name them, and the
// plain fields that carry a flag's value.
const std::set<std::string> kFileFields = {"template", "data", "detail", "aux", "file"};
const std::set<std::string> kValueFields = {"key", "codepage", "oem-codepage", "locale", "pages"};

std::string Stem(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::vector<std::string> OutputArguments(const RenderJob& job, const std::string& format,
                                         const std::string& output) {
    std::vector<std::string> args = job.Arguments;
    args.insert(args.end(), {"--format", format, "-o", output});
    return args;
}

RenderJob PrepareRenderJob(const std::vector<FormPart>& form, unsigned jobThreads,
                           RequestFolder& folder, const TemplateFolder* templates) {
    RenderJob job;
    std::vector<std::string>& args = job.Arguments;
    // Not quiet: the job's progress and its pages are read from its lines.
    args = {"export"};
    std::set<std::string> given;
    std::vector<std::string> options;
    bool named = false, files = false;
    for (const FormPart& part : form) {
        if (part.Name == "template" && part.FileName.empty()) {
            // A template of the service's folder, by name.
            if (!templates)
                throw Error("the form field template must be an uploaded file (a template by "
                            "name needs the service's template folder, --templates DIR)");
            if (!given.insert(part.Name).second)
                throw Error("the form field template is given twice");
            args.insert(args.end(), {"--template", templates->Find(part.Content)});
            folder.HideFolder(templates->Path());
            job.OutputStem = Stem(fs::path(part.Content).filename().string());
            named = true;
        } else if (kFileFields.count(part.Name)) {
            if (part.FileName.empty())
                throw Error("the form field " + part.Name + " must be an uploaded file");
            files = files || part.Name == "file";
            if (part.Name != "file" && !given.insert(part.Name).second)
                throw Error("the form field " + part.Name + " is given twice");
            // The template and the files it names (pictures, rich text) side
            // by side, as it names them; each data set in a folder of its
            // role, so a data file may have the template's name.
            const bool besideTemplate = part.Name == "template" || part.Name == "file";
            const std::string path =
                folder.WriteInput(besideTemplate ? "" : part.Name, part.FileName, part.Content);
            if (part.Name == "template") job.OutputStem = Stem(part.FileName);
            if (part.Name != "file") args.insert(args.end(), {"--" + part.Name, path});
        } else if (kValueFields.count(part.Name)) {
            if (!given.insert(part.Name).second)
                throw Error("the form field " + part.Name + " is given twice");
            args.push_back("--" + part.Name + "=" + part.Content);
        } else if (part.Name == "option") {
            options.push_back(part.Content);
        } else {
            throw Error("unknown form field " + QuotedExcerpt(part.Name) +
                        " (the fields are template, data, detail, aux, file, key, codepage, "
                        "oem-codepage, locale, pages and option)");
        }
    }
    if (!given.count("template"))
        throw Error("the form field template (the template file) is required");
    if (named && files)
        throw Error("the form field file is for an uploaded template: a template of the "
                    "template folder finds its pictures and rich-text files there");
    // Each value joined to its flag ("--key=VALUE"), so a value that looks
    // like a flag ("--input-root=/") stays a value.
    // A password goes to the job in a file of the request's folder, never on
    // its command line, where any user of the machine could read it.
    for (const std::string& option : options) {
        const size_t eq = option.find('=');
        const std::string key = eq == std::string::npos ? option : option.substr(0, eq);
        if (eq != std::string::npos && IsSecretExportOption(key))
            args.push_back("--option-file=" + key + "=" +
                           folder.WriteOption(option.substr(eq + 1)));
        else
            args.push_back("--option=" + option);
    }
    args.push_back("--jobs=" + std::to_string(jobThreads));
    args.insert(args.end(), {"--input-root", named ? templates->Path() : folder.Inputs()});
    return job;
}

} // namespace repex::serve
