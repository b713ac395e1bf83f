// Writes a report template back as the XML file the loader reads. What the
// model did not change since it was loaded is written as the file had it
// (each attribute's own text, attributes left out, comments), so loading and
// saving a template gives back the same document; what changed is written
// in the canonical form of docs/template-format.md.
#pragma once

#include <string>

#include "engine/template/report_template.h"

namespace repex {

// The template as XML text (UTF-8). File names of pictures and rich text are
// written relative to the folder of targetPath, where the file will be.
std::string TemplateXml(const ReportTemplate& t, const std::string& targetPath);

// Writes TemplateXml to path under a temporary name and renames it into
// place: an earlier file of that name stays whole until the new one is
// complete. Throws Error naming the file when it cannot be written.
void SaveReportTemplate(const ReportTemplate& t, const std::string& path);

} // namespace repex
