#include "export/text/text_grid.h"

#include <algorithm>
#include <cstdio>
#include <map>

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

namespace {

// The 0-based row of a top edge, rounding down for negative ones too.
int RowOf(int top, int cellHeight) {
    return top >= 0 ? top / cellHeight : -((-top + cellHeight - 1) / cellHeight);
}

} // namespace

void SeparateWrappedLines(std::vector<TGridText>& texts, int cellHeight) {
    if (cellHeight <= 0) return;
    std::map<int, int> lastRow; // group -> row of its previous line
    for (TGridText& t : texts) {
        if (t.Group < 0) continue;
        int row = RowOf(t.Top, cellHeight);
        auto it = lastRow.find(t.Group);
        if (it != lastRow.end() && row <= it->second) {
            row = it->second + 1;
            t.Top = row * cellHeight;
        }
        lastRow[t.Group] = row;
    }
}

namespace {

struct Cell {
    char32_t Ch = U' ';
    bool Placed = false; // a text's character (padding never is)
    bool Tail = false;   // the second cell of a wide character
};

class LineBuffer {
public:
    explicit LineBuffer(size_t width) : blank_(width) { Clear(); }
    void Clear() { cells_.assign(blank_, Cell{}); }
    size_t Size() const { return cells_.size(); }
    void Reach(size_t end) {
        if (cells_.size() < end) cells_.resize(end);
    }
    bool Free(size_t at, int width) const {
        for (size_t i = at; i < at + static_cast<size_t>(width); ++i)
            if (i < cells_.size() && cells_[i].Placed) return false;
        return true;
    }
    // Writes a character of `width` cells at `at`; a wide character it
    // breaks in half loses its other half.
    void Put(size_t at, char32_t c, int width) {
        const size_t end = at + static_cast<size_t>(width);
        Reach(end);
        if (cells_[at].Tail && at > 0) cells_[at - 1] = Cell{};
        if (end < cells_.size() && cells_[end].Tail) cells_[end] = Cell{};
        for (size_t i = at; i < end; ++i)
            cells_[i] = Cell{c, true, i > at};
    }
    // The line without trailing blanks (spaces and control characters).
    std::u32string Text() const {
        std::u32string s;
        for (const Cell& c : cells_)
            if (!c.Tail) s.push_back(c.Ch);
        size_t end = s.size();
        while (end > 0 && s[end - 1] <= U' ')
            --end;
        s.resize(end);
        return s;
    }

private:
    size_t blank_;
    std::vector<Cell> cells_;
};

// Places one text: its field of `w` cells from column c (a column beyond the
// line's end appends), the text inside the field by alignment and overwriting
// it, the rest of a longer text into the free cells after the field.
void PlaceField(LineBuffer& line, size_t c, const std::u32string& text, int w,
                TTextAlignment alignment, const TDisplayCells& cells) {
    c = std::min(c, line.Size());
    const size_t fieldEnd = c + static_cast<size_t>(std::max(w, 0));
    line.Reach(fieldEnd); // the padding lengthens the line, as a field did
    int textCells = 0;
    for (char32_t ch : text)
        textCells += cells.Of(ch);
    const int pad = std::max(w - textCells, 0);
    size_t at = c;
    if (alignment == TTextAlignment::taRightJustified)
        at += static_cast<size_t>(pad);
    else if (alignment == TTextAlignment::taCentered)
        at += static_cast<size_t>(pad / 2);
    for (char32_t ch : text) {
        const int cw = cells.Of(ch);
        const size_t end = at + static_cast<size_t>(cw);
        if (end > fieldEnd &&
            !line.Free(std::max(at, fieldEnd), static_cast<int>(end - std::max(at, fieldEnd))))
            break; // cut where another text begins
        line.Put(at, ch, cw);
        at = end;
    }
}

} // namespace

std::string RenderTextGrid(const std::vector<TGridText>& texts, const TTextGrid& grid,
                           bool lastPage, const TDisplayCells& cells) {
    std::string out;
    const int lines = grid.LinesPerPage;
    LineBuffer line(static_cast<size_t>(std::max(grid.CharsPerLine, 0)));
    auto emit = [&](int n) {
        out += Utf32ToUtf8(line.Text());
        if (!(lastPage && n == lines)) out += "\r\n";
        line.Clear();
    };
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
            if (t.AutoSize) w = std::max(w, cells.Of(t.Text));
            PlaceField(line, static_cast<size_t>(c), text, w, t.Alignment, cells);
            ++i;
        } else {
            emit(n);
            ++n;
        }
    }
    while (n <= lines) {
        emit(n);
        ++n;
    }
    return out;
}

} // namespace repex
