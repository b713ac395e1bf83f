// The clause-by-clause reading of a PDF/A file (tests/support/pdfa_clauses.py,
// on pikepdf and fontTools) and of a tagged file's structure
// (tagged_clauses.py): whether they can run here, and their verdicts.
#pragma once

#include <string>

#include "support/external_tool.h"

namespace repex::test {

inline bool HavePikepdf() {
    return HaveTool("/usr/bin/python3") &&
           RunTool("/usr/bin/python3 -c 'import pikepdf, fontTools'").Status == 0;
}

// Status 0 and a last line "PASS n clauses" when every clause holds; else
// one "FAIL <clause>: ..." line per failure.
inline ToolResult PDFAClauses(const std::string& path, int part) {
    return RunTool("/usr/bin/python3 " +
                   ShellQuote(std::string(REPEX_SOURCE_DIR) + "/tests/support/pdfa_clauses.py") +
                   " " + ShellQuote(path) + " " + std::to_string(part));
}

// The logical structure of a tagged file (tests/support/tagged_clauses.py):
// PDF/A level A and, with `ua`, PDF/UA-1. The same verdict lines.
inline ToolResult TaggedClauses(const std::string& path, bool ua) {
    return RunTool("/usr/bin/python3 " +
                   ShellQuote(std::string(REPEX_SOURCE_DIR) + "/tests/support/tagged_clauses.py") +
                   " " + ShellQuote(path) + (ua ? " ua" : ""));
}

} // namespace repex::test

#define REQUIRE_PIKEPDF()                                                                          \
    if (!::repex::test::HavePikepdf())                                                             \
    GTEST_SKIP() << "python3-pikepdf and python3-fonttools are not installed"
