// The words of a PDF as a reader sees them: poppler's word boxes
// (pdftotext -bbox), and the check that no word prints over another word,
// which finds a whole class of layout faults at once (a line break written
// twice, a memo running into the next row, a footer over the last record).
// Any PDF will do: our own, LibreOffice's of our RTF and worksheets,
// Chromium's of our HTML.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/external_tool.h"

namespace repex::test {

// One word on a page, in points from the page's top left corner.
struct WordBox {
    int Page = 0; // 1-based
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    double Width() const { return XMax - XMin; }
    double Height() const { return YMax - YMin; }
};

// What a check found wrong on a page: the words concerned, with their boxes.
struct WordProblem {
    int Page = 0;
    std::vector<WordBox> Words;
    std::string What; // "prints over", "has no ink" ...
};

// Every word of the PDF (empty when pdftotext cannot read it, with the
// reason in `error` when given).
inline std::vector<WordBox> PdfWordBoxes(const std::string& pdf, std::string* error = nullptr) {
    std::vector<WordBox> words;
    ToolResult r = RunTool("pdftotext -bbox " + ShellQuote(pdf) + " -", /*keepStderr=*/false);
    if (r.Status != 0) {
        if (error) *error = "pdftotext failed on " + pdf + ": " + r.Output;
        return words;
    }
    auto unescape = [](std::string s) {
        const std::pair<const char*, const char*> kEntities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        for (const auto& [from, to] : kEntities)
            for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += 1)
                s.replace(at, std::string(from).size(), to);
        return s;
    };
    static const std::regex kWord(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    int page = 0;
    size_t at = 0;
    const std::string& out = r.Output;
    while (at < out.size()) {
        size_t nextPage = out.find("<page ", at);
        size_t nextWord = out.find("<word ", at);
        if (nextWord == std::string::npos) break;
        if (nextPage != std::string::npos && nextPage < nextWord) {
            ++page;
            at = nextPage + 6;
            continue;
        }
        size_t end = out.find("</word>", nextWord);
        if (end == std::string::npos) break;
        std::smatch m;
        std::string one = out.substr(nextWord, end + 7 - nextWord);
        if (std::regex_match(one, m, kWord))
            words.push_back({page, unescape(m[5]), std::atof(m[1].str().c_str()),
                             std::atof(m[2].str().c_str()), std::atof(m[3].str().c_str()),
                             std::atof(m[4].str().c_str())});
        at = end + 7;
    }
    return words;
}

// "page 3: "S0128" [40.1 120.0 70.3 129.0] prints over "Note" [...]".
inline std::string DescribeProblem(const WordProblem& p) {
    std::string s = "page " + std::to_string(p.Page) + ":";
    for (size_t i = 0; i < p.Words.size(); ++i) {
        const WordBox& w = p.Words[i];
        char box[96];
        std::snprintf(box, sizeof box, " [%.1f %.1f %.1f %.1f]", w.XMin, w.YMin, w.XMax, w.YMax);
        if (i == 1) s += " " + p.What;
        s += " \"" + w.Text + "\"" + box;
    }
    if (p.Words.size() < 2) s += " " + p.What;
    return s;
}

// The first `limit` problems, one a line, for a test's failure message.
inline std::string DescribeProblems(const std::vector<WordProblem>& problems, size_t limit = 20) {
    std::string s = std::to_string(problems.size()) + " problem(s)";
    for (size_t i = 0; i < problems.size() && i < limit; ++i)
        s += "\n  " + DescribeProblem(problems[i]);
    return s;
}

// Two words print over each other when they share a good part of the
// narrower one's width (a quarter) and the middle three fifths of their
// heights meet. Readers make a word's box as tall as the face's ascent and
// descent, which can exceed the distance of a memo's lines, so the boxes of
// neighbouring lines may touch and overlap a little; their middles do not.
inline bool WordsOverlap(const WordBox& a, const WordBox& b) {
    double w = std::min(a.XMax, b.XMax) - std::max(a.XMin, b.XMin);
    if (w <= 0 || w < 0.25 * std::min(a.Width(), b.Width())) return false;
    auto top = [](const WordBox& x) { return x.YMin + 0.2 * x.Height(); };
    auto bottom = [](const WordBox& x) { return x.YMax - 0.2 * x.Height(); };
    return std::min(bottom(a), bottom(b)) > std::max(top(a), top(b));
}

// Every pair of the words (in page order) that print over each other.
inline std::vector<WordProblem> OverlappingWordsOf(const std::vector<WordBox>& words) {
    std::vector<WordProblem> problems;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size() && words[j].Page == words[i].Page; ++j)
            if (WordsOverlap(words[i], words[j]))
                problems.push_back({words[i].Page, {words[i], words[j]}, "prints over"});
    return problems;
}

// Every pair of words of the PDF that print over each other (a failure to
// read the file is one problem on page 0, naming the reason).
inline std::vector<WordProblem> OverlappingWords(const std::string& pdf) {
    std::string error;
    std::vector<WordBox> words = PdfWordBoxes(pdf, &error);
    if (!error.empty()) return {{0, {}, error}};
    return OverlappingWordsOf(words);
}

} // namespace repex::test
