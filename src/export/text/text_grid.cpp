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

// One text of a row: its field of cells [Column, FieldEnd) and where its
// text starts inside it.
struct Field {
    size_t Column = 0, FieldEnd = 0, At = 0;
    std::u32string Text;
    size_t Cells = 0;       // the text's display cells
    bool RightOver = false; // a right-aligned text wider than its field
};

// Where each text of a row goes: its column (a column beyond the line's end
// appends; fields lengthen the line), its field of Width div CellWidth + 1
// cells, and its text aligned in the field.
std::vector<Field> PlanRow(const TGridText* texts, size_t count, const TTextGrid& grid,
                           size_t lineSize, const TDisplayCells& cells) {
    std::vector<Field> plan;
    plan.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const TGridText& t = texts[k];
        Field f;
        f.Text = Utf8ToUtf32(t.Text);
        int textCells = 0;
        for (char32_t ch : f.Text)
            textCells += cells.Of(ch);
        int w = t.Width / grid.CellWidth + 1;
        if (t.AutoSize) w = std::max(w, textCells);
        w = std::max(w, 0);
        f.Column = std::min(static_cast<size_t>(std::max(t.Left / grid.CellWidth, 0)), lineSize);
        f.FieldEnd = f.Column + static_cast<size_t>(w);
        lineSize = std::max(lineSize, f.FieldEnd);
        const size_t pad = static_cast<size_t>(std::max(w - textCells, 0));
        f.At = f.Column;
        if (t.Alignment == TTextAlignment::taRightJustified) {
            f.At += pad;
            f.RightOver = textCells > w;
        } else if (t.Alignment == TTextAlignment::taCentered)
            f.At += pad / 2;
        f.Cells = static_cast<size_t>(textCells);
        plan.push_back(std::move(f));
    }
    return plan;
}

// Writes the texts of a row into the line in their order. Inside its field a
// text overwrites what is there (its padding erases nothing); beyond the
// field it goes on only while the cells, and one blank after them, are free
// of every other text's characters, those placed and those still to come.
// A right-aligned text wider than its field first takes the free cells on
// its left (keeping one blank after the text before it), as the printer
// file does, so that an over-wide amount keeps its place at the right.
void PlaceRow(LineBuffer& line, std::vector<Field>& plan, const TDisplayCells& cells) {
    std::vector<int> owner; // the text whose field characters will cover a cell
    auto own = [&](size_t at) { return at < owner.size() ? owner[at] : -1; };
    auto claim = [&](size_t from, size_t to, size_t k) {
        if (owner.size() < to) owner.resize(to, -1);
        for (size_t i = from; i < to; ++i)
            owner[i] = static_cast<int>(k);
    };
    for (size_t k = 0; k < plan.size(); ++k) {
        size_t at = plan[k].At;
        for (char32_t ch : plan[k].Text) {
            const size_t end = at + static_cast<size_t>(cells.Of(ch));
            if (end > plan[k].FieldEnd) break;
            claim(at, end, k);
            at = end;
        }
    }
    for (size_t k = 0; k < plan.size(); ++k) {
        Field& f = plan[k];
        if (!f.RightOver) continue;
        auto open = [&](size_t at) { return own(at) < 0 || own(at) == static_cast<int>(k); };
        // It ends with its field, or a blank before the next text's
        // characters inside the field, and starts as far left as that asks
        // while the cells there are free.
        size_t end = f.Column;
        while (end < f.FieldEnd && open(end))
            ++end;
        if (end > f.Column && !open(end)) --end; // the next text begins there
        const size_t width = f.Cells;
        const size_t wanted = end - std::min(end, width);
        size_t start = f.Column;
        while (start > wanted && open(start - 1) && (start < 2 || open(start - 2)))
            --start;
        f.At = start;
        size_t stop = start + width;
        claim(start, stop, k);
        if (stop <= f.FieldEnd) continue;
        // Not room enough on its left: it runs on past its field, and the
        // texts after it that it would cover follow it after one blank.
        f.FieldEnd = stop;
        for (size_t j = k + 1; j < plan.size() && plan[j].At <= stop; ++j) {
            Field& next = plan[j];
            const size_t shift = stop + 1 - next.At;
            for (int& o : owner)
                if (o == static_cast<int>(j)) o = -1;
            next.Column += shift, next.At += shift, next.FieldEnd += shift;
            claim(next.At, std::min(next.At + next.Cells, next.FieldEnd), j);
            stop = next.At + next.Cells;
        }
    }
    for (size_t k = 0; k < plan.size(); ++k) {
        const Field& f = plan[k];
        line.Reach(f.FieldEnd); // the padding lengthens the line
        std::vector<bool> mine(line.Size(), false);
        size_t at = f.At;
        for (char32_t ch : f.Text) {
            const int cw = cells.Of(ch);
            const size_t end = at + static_cast<size_t>(cw);
            if (end > f.FieldEnd) {
                bool free = true;
                for (size_t i = std::max(at, f.FieldEnd); i <= end && free; ++i) {
                    const int o = own(i);
                    free = (o < 0 || o == static_cast<int>(k)) &&
                           (i >= mine.size() || mine[i] || line.Free(i, 1));
                }
                if (!free) break; // another text's characters follow
            }
            line.Put(at, ch, cw);
            if (mine.size() < end) mine.resize(end, false);
            for (size_t i = at; i < end; ++i)
                mine[i] = true;
            at = end;
        }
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
            // The texts of this row, placed together so that a long text
            // knows where the ones after it begin.
            size_t end = i + 1;
            while (end < texts.size() && texts[end].Top / grid.CellHeight + 1 == n)
                ++end;
            std::vector<Field> plan = PlanRow(&texts[i], end - i, grid, line.Size(), cells);
            PlaceRow(line, plan, cells);
            i = end;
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
