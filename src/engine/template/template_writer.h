// Writes a report template back as the XML file the loader reads. A save
// edits the file the template was loaded from in place (template_patcher.h),
// so what the designer did not change stays as the author wrote it; a
// template made in the designer, or one whose file cannot be edited safely,
// is written whole: what the model did not change as the file had it (each
// attribute's own text, attributes left out, comments), what changed in the
// canonical form of docs/template-format.md.
#pragma once

#include <string>

#include "engine/template/report_template.h"

namespace repex {

// The template as a whole XML document (UTF-8). File names of pictures and
// rich text are written relative to the folder of targetPath, where the
// file will be.
std::string TemplateXml(const ReportTemplate& t, const std::string& targetPath);

// The template's values alone, every element written as new and without
// comments: two templates that load to the same report give the same text.
std::string CanonicalTemplateXml(const ReportTemplate& t, const std::string& targetPath);

struct TemplateSaveResult {
    // Written whole instead of edited in place, and why (empty for a
    // template that was not loaded from a file: there was nothing to keep).
    bool Whole = false;
    std::string Why;
};

// Writes the template to path under a temporary name and renames it into
// place: an earlier file of that name stays whole until the new one is
// complete. The file is the loaded one with the changes edited in, checked
// by loading it back to the same template; where that cannot be done it is
// written whole, and the result says so. Throws Error naming the file when
// it cannot be written.
TemplateSaveResult SaveReportTemplate(const ReportTemplate& t, const std::string& path);

} // namespace repex
