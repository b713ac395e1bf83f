// Named sets of export settings for the host and the command line, and
// single settings by name ("pdf.FastCompression=true").
#pragma once

#include <string>
#include <vector>

namespace repex {

class TExportOptions;

// The preview window's stored settings applied over the component's
// construction values (RTF without rich text as image, HTML in one file
// with the report's name, graphics at 96 pixels per inch, ...).
void ApplyWindowSettings(TExportOptions& component);
// A fresh component with the window's settings, loaded: the global holder
// then holds what every export of the preview window uses.
void ApplyWindowPreset();
// The holder's initial values, as before any component exists.
void ApplyDefaultPreset();

// Sets one option of the global holder. Key: group "." name, matched
// ignoring letter case (groups html, xhtml, rtf, lotus, quattro, excel,
// graphic, pdf, dotmatrix). Values: true/false, numbers, pf1bit..pf32bit,
// cs10CPI.., ls6LPI/ls8LPI, item kinds ("all" or "text,image,line,shape,
// rtf,barcode,checkbox"), permissions ("print,modify,copy,annot" or "none"),
// font lists separated by ";". Throws Error naming the key or value.
void SetExportOption(const std::string& key, const std::string& value);
// The current value as text, in the same notation.
std::string GetExportOption(const std::string& key);
// Every key, in group order.
std::vector<std::string> ExportOptionKeys();
// Keys that hold secrets (PDF passwords): not to be echoed or taken from a
// command line.
bool IsSecretExportOption(const std::string& key);

} // namespace repex
