// The check that every word has ink: a word drawn and then covered by a
// fill (or shown in a face that lacks its glyphs) still extracts as text,
// but its box on the rendered page (pdftoppm) holds no pixel that stands
// out from the box's background. Works on any PDF, as word_boxes.h does.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/external_tool.h"
#include "support/temp_dir.h"
#include "support/word_boxes.h"

namespace repex::test {

// A grey page picture as pdftoppm writes it (binary PGM, 8 bits).
struct GreyPage {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Pixels;
    unsigned char At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

inline bool ReadGreyPage(const std::filesystem::path& file, GreyPage& page) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.Width >> page.Height >> maxValue;
    if (magic != "P5" || maxValue != 255 || page.Width <= 0 || page.Height <= 0) return false;
    in.get(); // the one white-space byte before the pixels
    page.Pixels.resize(size_t(page.Width) * size_t(page.Height));
    in.read(reinterpret_cast<char*>(page.Pixels.data()), std::streamsize(page.Pixels.size()));
    return bool(in);
}

// Whether the word's box on the page picture holds ink: at least a couple
// of pixels that differ clearly from the box's most common shade (its
// background, white or a fill). `scale` is pixels per point.
inline bool WordHasInk(const GreyPage& page, const WordBox& w, double scale) {
    int x0 = std::max(0, int(std::floor(w.XMin * scale)));
    int y0 = std::max(0, int(std::floor(w.YMin * scale)));
    int x1 = std::min(page.Width, int(std::ceil(w.XMax * scale)));
    int y1 = std::min(page.Height, int(std::ceil(w.YMax * scale)));
    if (x1 <= x0 || y1 <= y0) return true; // nothing to look at: not this check's fault
    std::array<int, 256> shades{};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ++shades[page.At(x, y)];
    int background = int(std::max_element(shades.begin(), shades.end()) - shades.begin());
    int inked = 0;
    for (int v = 0; v < 256; ++v)
        if (std::abs(v - background) >= 64) inked += shades[size_t(v)];
    return inked >= 2;
}

// Whether each word of `words` (poppler's boxes of `pdf`) has ink on its
// rendered page, at `resolution` pixels per inch; empty with the reason in
// `error` when pdftoppm fails.
inline std::vector<bool> WordsInked(const std::string& pdf, const std::vector<WordBox>& words,
                                    std::string& error, int resolution = 96) {
    std::vector<bool> inked(words.size(), true);
    if (words.empty()) return inked;
    TempDir dir;
    ToolResult r = RunTool("pdftoppm -gray -r " + std::to_string(resolution) + " " +
                           ShellQuote(pdf) + " " + ShellQuote((dir / "page").string()));
    if (r.Status != 0) {
        error = "pdftoppm failed on " + pdf + ": " + r.Output;
        return {};
    }
    // page-1.pgm, page-01.pgm ... : the number after the last "-".
    std::map<int, std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        std::string name = entry.path().stem().string();
        files[std::atoi(name.c_str() + name.rfind('-') + 1)] = entry.path();
    }
    const double scale = resolution / 72.0;
    GreyPage page;
    int loaded = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const WordBox& w = words[i];
        if (w.Page != loaded) {
            loaded = w.Page;
            if (!files.count(w.Page) || !ReadGreyPage(files[w.Page], page)) {
                error = "page " + std::to_string(w.Page) + " of " + pdf +
                        ": picture missing or unreadable";
                return {};
            }
        }
        inked[i] = WordHasInk(page, w, scale);
    }
    return inked;
}

// Every word of the PDF with no ink on its rendered page (a failure to read
// or render the file is one problem on page 0, naming the reason).
inline std::vector<WordProblem> WordsWithoutInk(const std::string& pdf, int resolution = 96) {
    std::string error;
    std::vector<WordBox> words = PdfWordBoxes(pdf, &error);
    std::vector<bool> inked;
    if (error.empty()) inked = WordsInked(pdf, words, error, resolution);
    if (!error.empty()) return {{0, {}, error}};
    std::vector<WordProblem> problems;
    for (size_t i = 0; i < words.size(); ++i)
        if (!inked[i]) problems.push_back({words[i].Page, {words[i]}, "has no ink"});
    return problems;
}

} // namespace repex::test
