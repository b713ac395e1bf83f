// A file a document carries beside its pages: an attachment the template
// names, or the invoice XML of an e-invoice. The generator hands the files
// over with the report's first page; a writer that embeds files (the PDF
// writer, in a PDF/A-3b) embeds them, the others leave them.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace repex {

struct TppDocumentFile {
    std::string Name;                         // the file name shown, "factur-x.xml"
    std::string Data;                         // the file's bytes
    std::string MimeType;                     // "text/xml"
    std::string Relationship = "Unspecified"; // Source, Data, Alternative, Supplement, Unspecified
    std::string Description;                  // empty: none
    std::tm Modified{};                       // the file's time (the job's for generated files)
    // For the invoice XML of a Factur-X e-invoice: its conformance level as
    // the Factur-X metadata names it ("MINIMUM", "BASIC", "EN 16931");
    // empty for any other file.
    std::string FacturXLevel;
};

using TppDocumentFiles = std::vector<std::shared_ptr<const TppDocumentFile>>;

// "application/pdf" for a name ending ".pdf", ...; application/octet-stream
// for what the list does not know.
std::string MimeTypeForName(const std::string& name);

} // namespace repex
