#include "export/text/text_grid.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"

namespace repex {

std::string TextGridKey(const TGridText& text) {
    char key[32];
    std::snprintf(key, sizeof key, "%8d%8d", text.Top, text.Left);
    return key;
}

void SortGridTexts(std::vector<TGridText>& texts) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        keys.emplace_back(TextGridKey(texts[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TGridText> sorted;
    sorted.reserve(texts.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(texts[k.second]));
    texts = std::move(sorted);
}

std::u32string FitText(std::u32string_view text, int width, TTextAlignment alignment) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    if (text.size() >= w) return std::u32string(text.substr(0, w));
    const size_t pad = w - text.size();
    switch (alignment) {
    case TTextAlignment::taRightJustified:
        return std::u32string(pad, U' ') + std::u32string(text);
    case TTextAlignment::taCentered:
        return std::u32string(pad / 2, U' ') + std::u32string(text) +
               std::u32string(pad - pad / 2, U' ');
    default:
        return std::u32string(text) + std::u32string(pad, U' ');
    }
}

namespace {

// Writes the buffer without its trailing blanks (spaces and control
// characters), and the line break unless this is the report's very last line.
void EmitLine(std::string& out, const std::u32string& buffer, bool lastLine) {
    size_t end = buffer.size();
    while (end > 0 && buffer[end - 1] <= U' ')
        --end;
    out += Utf32ToUtf8(std::u32string_view(buffer).substr(0, end));
    if (!lastLine) out += "\r\n";
}

// The field overwrites the cells it covers from column index c; past the
// end it lengthens the line, and a column beyond the end appends.
void PlaceField(std::u32string& buffer, size_t c, const std::u32string& field) {
    if (c < buffer.size()) buffer.erase(c, std::min(field.size(), buffer.size() - c));
    buffer.insert(std::min(c, buffer.size()), field);
}

} // namespace

std::string RenderTextGrid(const std::vector<TGridText>& texts, const TTextGrid& grid,
                           bool lastPage) {
    std::string out;
    const int lines = grid.LinesPerPage;
    const std::u32string blank(static_cast<size_t>(std::max(grid.CharsPerLine, 0)), U' ');
    std::u32string buffer = blank;
    int n = 1;
    size_t i = 0;
    while (i < texts.size() && n <= lines) {
        const TGridText& t = texts[i];
        const int r = t.Top / grid.CellHeight + 1;
        if (r < n) {
            // Above the first line (a negative position): off the page, like
            // a text below the last line; it must not hold up the texts after it.
            ++i;
        } else if (r == n) {
            const int c = std::max(t.Left / grid.CellWidth, 0); // 0-based column
            std::u32string text = Utf8ToUtf32(t.Text);
            int w = t.Width / grid.CellWidth + 1;
            if (t.AutoSize && static_cast<int>(text.size()) >= w) w = static_cast<int>(text.size());
            PlaceField(buffer, static_cast<size_t>(c), FitText(text, w, t.Alignment));
            ++i;
        } else {
            EmitLine(out, buffer, lastPage && n == lines);
            ++n;
            buffer = blank;
        }
    }
    while (n <= lines) {
        EmitLine(out, buffer, lastPage && n == lines);
        ++n;
        buffer = blank;
    }
    return out;
}

} // namespace repex
