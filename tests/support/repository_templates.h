// Every template the repository holds, for tests that load and save them
// all: each report under samples/, the fuzzing seeds, and each whole report
// the documentation shows (an ```xml block whose document is a <report>).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/whole_file.h"
#include "support/temp_dir.h"

namespace repex::test {

// Copies them into dir beside the sample's picture and rich text, which
// they name, and returns their paths there.
inline std::vector<std::string> RepositoryTemplates(const TempDir& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    const fs::path root = REPEX_SOURCE_DIR;
    auto add = [&](const std::string& name, const std::string& xml) {
        pugi::xml_document d;
        if (d.load_string(xml.c_str()) && std::string(d.document_element().name()) == "report")
            files.push_back(dir.Write(name, xml));
    };
    for (auto& e : fs::recursive_directory_iterator(root / "samples"))
        if (e.path().extension() == ".xml") {
            std::string name = e.path().lexically_relative(root).string();
            std::replace(name.begin(), name.end(), '/', '-');
            add(name, ReadWholeFile(e.path().string()));
        }
    for (auto& e : fs::directory_iterator(root / "fuzz/corpus/template_loader"))
        add("fuzz-" + e.path().filename().string(), ReadWholeFile(e.path().string()));
    for (auto& e : fs::directory_iterator(root / "docs")) {
        if (e.path().extension() != ".md") continue;
        const std::string doc = ReadWholeFile(e.path().string());
        int n = 0;
        for (size_t at = doc.find("```xml\n"); at != std::string::npos;
             at = doc.find("```xml\n", at)) {
            at += 7;
            const size_t end = doc.find("```", at);
            add("docs-" + e.path().stem().string() + "-" + std::to_string(++n) + ".xml",
                doc.substr(at, end - at));
            at = end;
        }
    }
    // And the shortest forms, where every value is a default: a report
    // named on <report> alone needs no <page>.
    add("short-named.xml", R"(<report documentName="Named"><detail height="5"/></report>)");
    add("short-empty.xml", "<report><title/></report>");
    for (const char* file : {"logo.png", "note.rtf"})
        fs::copy_file(root / "samples/bills" / file, dir / file);
    return files;
}

} // namespace repex::test
