// Saves a template by editing the text it was loaded from: a changed
// attribute's value is replaced where it stands, a new one is added after
// the element's last, a new element is written on a line of its own with
// the indentation of its siblings, and a deleted one goes with its line.
// Everything else (attribute order, quotes, entities, comments, blank
// lines, indentation, the XML declaration, the encoding) stays as the
// author wrote it, so a template under version control shows a diff of
// what was changed and no more.
#pragma once

#include <optional>
#include <string>

#include "engine/template/report_template.h"

namespace repex {

struct TemplatePatch {
    std::optional<std::string> Bytes; // the file as it is to be written
    std::string Problem;              // why there are none
};

// The template's file with what changed since it was loaded edited in.
// File names are written relative to the folder of targetPath. No bytes
// (and the reason) for a template that was not loaded from a file, or whose
// text does not allow an edit in place; the caller then writes it whole.
TemplatePatch PatchTemplateText(const ReportTemplate& t, const std::string& targetPath);

} // namespace repex
