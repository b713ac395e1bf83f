// What zbarimg reads from pictures of pages, and the bar codes the sample
// report prints, for the checks that every bar code of a rendering scans.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/external_tool.h"

namespace repex::test {

// The symbols zbarimg decodes from the pictures ("CODE-128:B2026000001"),
// each once.
inline std::set<std::string> ScanBarCodes(const std::vector<std::filesystem::path>& pictures) {
    std::set<std::string> read;
    // A few pictures a run keep the command line short.
    for (size_t from = 0; from < pictures.size(); from += 16) {
        std::string command = "zbarimg -q";
        for (size_t i = from; i < pictures.size() && i < from + 16; ++i)
            command += " " + ShellQuote(pictures[i].string());
        const std::string out = RunTool(command, /*keepStderr=*/false).Output;
        for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
            read.insert(out.substr(at, nl - at));
    }
    return read;
}

// The files of `dir` whose names end in `suffix` (".bmp", ".PNG"), sorted.
inline std::vector<std::filesystem::path> FilesEndingIn(const std::filesystem::path& dir,
                                                        const std::string& suffix) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= suffix.size() && name.ends_with(suffix)) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The bill numbers of samples/bills as zbarimg names them: one Code 128 for
// each of its 250 bills, B2026000001 to B2026000250.
inline std::set<std::string> SampleBillCodes() {
    std::set<std::string> codes;
    for (int i = 1; i <= 250; ++i) {
        char code[32];
        std::snprintf(code, sizeof code, "CODE-128:B2026%06d", i);
        codes.insert(code);
    }
    return codes;
}

} // namespace repex::test
