/*
 * Works out what each printed component is to a reader and which table, row and cell it belongs
 * to. SectionColumns derives a section's columns from the templates; AssignStructure then uses
 * them to tag a band's items, drawing numbers from the counter in GenerationState. Column headings
 * in the page header cannot be placed at once, because their table may come later on the page, so
 * AssignPageHeaderStructure leaves them waiting. ResolvePageHeadings settles them once the page's
 * commands exist and carry their reading order, and ends by letting HeadLaterTables link the
 * page's other tables to the same headings.
 */
#include "engine/generation/band_structure.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

#include "engine/data/display_format.h"
#include "engine/generation/report_expressions.h"

namespace repex {

namespace {

using Kind = TppStructureNode::TKind;

bool IsText(const ComponentTemplate& c) {
    return c.PrintsText() || c.Kind == ComponentKind::RichText ||
           c.Kind == ComponentKind::DBRichText;
}

bool IsFigure(const ComponentTemplate& c) {
    switch (c.Kind) {
    case ComponentKind::Image:
    case ComponentKind::DBImage:
    case ComponentKind::BarCode:
    case ComponentKind::DBBarCode:
    case ComponentKind::CheckBox:
    case ComponentKind::DBCheckBox:
    case ComponentKind::Chart:
        return true;
    default:
        return false;
    }
}

// The labels of a band that stand side by side on one line (the line with
// the most of them) and over at least two of the detail's texts: the
// column headings. Empty when there are fewer than two.
std::vector<const ComponentTemplate*>
HeadingRow(const BandTemplate& band, const std::vector<const ComponentTemplate*>& detail) {
    // Labels share a line only when their Top is exactly equal. The map runs from the top down and
    // the comparison below is strict, so of two lines with equally many labels the upper one wins.
    std::map<int, std::vector<const ComponentTemplate*>> lines;
    for (const ComponentTemplate& c : band.Components)
        if (c.Kind == ComponentKind::Label && c.Visible) lines[c.Top].push_back(&c);
    std::vector<const ComponentTemplate*> best;
    for (auto& [top, labels] : lines)
        if (labels.size() > best.size()) best = labels;
    // Edges that only touch do not overlap: for 0..100 and 100..200 the smaller right edge, 100,
    // is not greater than the larger left edge, 100.
    auto overlaps = [](const ComponentTemplate& a, const ComponentTemplate& b) {
        return std::min(a.Left + a.Width, b.Left + b.Width) > std::max(a.Left, b.Left);
    };
    int over = 0;
    for (const ComponentTemplate* label : best)
        if (std::any_of(detail.begin(), detail.end(),
                        [&](const ComponentTemplate* d) { return overlaps(*label, *d); }))
            ++over;
    if (best.size() < 2 || over < 2) return {};
    // SectionColumns builds the spans in this order, so a heading's index is also its column
    // index.
    std::sort(best.begin(), best.end(), [](const ComponentTemplate* a, const ComponentTemplate* b) {
        return a->Left < b->Left;
    });
    return best;
}

std::string FigureText(const PlacedComponent& p, GenerationState& state) {
    const ComponentTemplate& c = *p.Template;
    // An alternative text that starts with '=' is an expression, evaluated for the current record.
    // Without a prepared expression or an evaluator it falls through and is returned as written.
    if (!c.AltText.empty() && c.AltText[0] == '=') {
        auto it = state.ComponentExprs.find(&c);
        if (it != state.ComponentExprs.end() && it->second.AltText && state.Expressions) {
            const Expression& x = *it->second.AltText;
            ExprValue v =
                state.Expressions->Evaluate(x, c.Line, "component \"" + c.Name + "\": altText");
            return FormatValueStyled(FieldValueOf(v), FieldTypeOf(x.Type()), "").Text;
        }
    }
    if (!c.AltText.empty()) return c.AltText;
    switch (c.Kind) {
    case ComponentKind::BarCode:
    case ComponentKind::DBBarCode:
        return p.Text;
    case ComponentKind::CheckBox:
    case ComponentKind::DBCheckBox:
        return p.Checked ? "checked" : "not checked";
    case ComponentKind::Chart:
        return c.Chart.Title.empty() ? c.Name : c.Chart.Title;
    default:
        return c.Name;
    }
}

// One paragraph per line of texts: texts that start at the same height.
void AssignParagraphs(std::vector<PlacedComponent*>& texts, const StructurePath& path,
                      TppStructureRole role, int level, GenerationState& state) {
    // A number is drawn once for each distinct Top: texts at 0, 0 and 5000 get n, n and n+1. The
    // map lives for one call, so texts passed in separate calls do not share a number, even at the
    // same height.
    std::map<int64_t, uint32_t> lines;
    for (PlacedComponent* p : texts) {
        auto [it, added] = lines.try_emplace(p->Top, 0);
        if (added) it->second = NextStructureNumber(state);
        p->Structure.Role = role;
        p->Structure.Level = static_cast<uint8_t>(level);
        p->Structure.Number = it->second;
        p->Structure.Path = path;
    }
}

} // namespace

// Compares the box with each span; overlap is negative when they lie apart. With spans 0..100 and
// 100..300, a box at 80 of width 100 overlaps them by 20 and 80 and falls in column 1. Distance
// decides only while no span has overlapped, and the earlier span keeps a tie. Without spans the
// result is 0.
int TableColumns::ColumnOf(int left, int width) const {
    int best = 0;
    long long bestOverlap = 0, bestDistance = std::numeric_limits<long long>::max();
    // Twice the centre, compared with l + r, which is twice the span's centre; this avoids
    // rounding a half.
    const long long centre = 2LL * left + width;
    for (size_t i = 0; i < Spans.size(); ++i) {
        const auto [l, r] = Spans[i];
        const long long overlap = std::min<long long>(left + width, r) - std::max(left, l);
        const long long distance = std::llabs(centre - (static_cast<long long>(l) + r));
        if (overlap > bestOverlap ||
            (bestOverlap <= 0 && overlap <= 0 && distance < bestDistance)) {
            best = static_cast<int>(i);
            // Never drops below zero. Were a gap of -220 stored, a later gap of -20 would count as
            // a better overlap and bypass the distance test.
            bestOverlap = std::max(overlap, bestOverlap);
            bestDistance = distance;
        }
    }
    return best;
}

// Compares addresses, not names, so `c` must be the very template component that SectionColumns
// saw.
int TableColumns::HeadingColumn(const ComponentTemplate* c) const {
    auto it = std::find(Headings.begin(), Headings.end(), c);
    return it == Headings.end() ? -1 : static_cast<int>(it - Headings.begin());
}

// Tries the innermost group header, then the page header, then the title, and takes the first that
// yields a heading row. The result points into the templates passed in, so they must outlive it.
TableColumns SectionColumns(const ReportSection& section, const BandTemplate* pageHeader) {
    TableColumns columns;
    std::vector<const ComponentTemplate*> detail;
    for (const ComponentTemplate& c : section.Detail.Components)
        if (c.Visible && c.PrintsText()) detail.push_back(&c);
    if (!section.Detail.Present || detail.size() < 2) return columns;
    std::vector<const BandTemplate*> candidates;
    if (!section.Groups.empty()) candidates.push_back(&section.Groups.back().Header);
    if (pageHeader) candidates.push_back(pageHeader);
    candidates.push_back(&section.Title);
    for (const BandTemplate* band : candidates) {
        if (!band->Present) continue;
        std::vector<const ComponentTemplate*> row = HeadingRow(*band, detail);
        if (row.empty()) continue;
        columns.HeadingBand = band;
        columns.Headings = row;
        for (const ComponentTemplate* h : row)
            columns.Spans.emplace_back(h->Left, h->Left + h->Width);
        // Spans that overlap end where the next begins.
        for (size_t i = 0; i + 1 < columns.Spans.size(); ++i)
            columns.Spans[i].second = std::min(columns.Spans[i].second, columns.Spans[i + 1].first);
        return columns;
    }
    // No headings: the detail's texts set the columns out, texts that
    // overlap sharing one.
    std::sort(
        detail.begin(), detail.end(),
        [](const ComponentTemplate* a, const ComponentTemplate* b) { return a->Left < b->Left; });
    for (const ComponentTemplate* c : detail) {
        // Sorting by Left makes it enough to look at the last span: boxes 0..100, 80..200 and
        // 250..300 give the spans 0..200 and 250..300.
        if (!columns.Spans.empty() && c->Left < columns.Spans.back().second)
            columns.Spans.back().second = std::max(columns.Spans.back().second, c->Left + c->Width);
        else
            columns.Spans.emplace_back(c->Left, c->Left + c->Width);
    }
    // One span means the texts lie over each other rather than side by side; clearing it makes
    // IsTable false.
    if (columns.Spans.size() < 2) columns.Spans.clear();
    return columns;
}

// Copies the base instead of appending to it, since other components may share that path.
StructurePath ExtendPath(const StructurePath& base, TppStructureNode node) {
    auto path = std::make_shared<TppStructurePath>();
    if (base) *path = *base;
    path->push_back(node);
    return path;
}

uint32_t NextStructureNumber(GenerationState& state) {
    return ++state.StructureNumber;
}

// Components of the same column get the same path and so share one cell. A column not used takes
// no number: with cells 0 and 2, slot 1 stays null. `column` must not be negative, and the
// reference holds only until a later call grows the vector, so callers copy it.
const StructurePath& TableRow::Cell(int column, GenerationState& state) {
    if (cells_.size() <= static_cast<size_t>(column)) cells_.resize(column + 1);
    StructurePath& cell = cells_[column];
    if (!cell) {
        const uint32_t number = NextStructureNumber(state);
        cell = ExtendPath(
            row_, {cellKind_, number, 1, static_cast<uint16_t>(column), named_ ? number : 0});
    }
    return cell;
}

// The loop settles pagination, column headings, table cells, figures and decoration on the spot.
// Texts outside a table row are only collected, because their role depends on the whole band: the
// largest font size, or which texts start at the same height.
void AssignStructure(BandInstance& band, const BandStructure& how, GenerationState& state) {
    std::vector<PlacedComponent*> texts;
    int largest = 0;
    for (PlacedComponent& p : band.Items) {
        const ComponentTemplate& c = *p.Template;
        TppStructure& s = p.Structure;
        s.Path = how.Path;
        if (how.Reading == BandReading::Pagination) {
            s.Role = TppStructureRole::Pagination;
            continue;
        }
        // A Row reading without a row or columns is treated as ordinary text and ends up as
        // paragraphs.
        const bool row = how.Reading == BandReading::Row && how.Row && how.Columns;
        int heading = -1;
        // Tested before the kind of component, so that a column heading does not also become part
        // of the group's heading or the title's paragraphs.
        if (!row && how.Row && !how.Row->Empty() && how.Columns)
            heading = how.Columns->HeadingColumn(&c);
        if (heading >= 0) {
            // A column heading: the header row's cell of its column.
            s.Role = TppStructureRole::Content;
            s.Path = how.Row->Cell(heading, state);
            p.ReadingColumn = heading;
            continue;
        }
        // Lines and shapes get no cell; they keep the band's path and reading column 0.
        if (row && (IsText(c) || IsFigure(c))) {
            p.ReadingColumn = how.Columns->ColumnOf(p.Left, p.Width);
            s.Path = how.Row->Cell(p.ReadingColumn, state);
        }
        if (IsFigure(c)) {
            s.Role = TppStructureRole::Figure;
            // A figure has a number of its own even inside a cell, while a text in a cell is plain
            // content of that cell.
            s.Number = NextStructureNumber(state);
            s.AltText = FigureText(p, state);
        } else if (IsText(c)) {
            if (row) {
                s.Role = TppStructureRole::Content;
            } else {
                texts.push_back(&p);
                // Sizes are ranked by magnitude, so -14 counts as larger than 10. Rich text has no
                // part in this and always goes to the paragraphs.
                if (c.PrintsText()) largest = std::max(largest, std::abs(c.Style.Font.Size));
            }
        } else {
            s.Role = TppStructureRole::Artifact;
        }
    }
    if (how.Reading == BandReading::Heading) {
        // The group header's texts read as one heading.
        const uint32_t number = texts.empty() ? 0 : NextStructureNumber(state);
        for (PlacedComponent* p : texts) {
            p->Structure.Role = TppStructureRole::Heading;
            // Heading levels stay within 1 to 6: a group at level 8 reads as level 6.
            p->Structure.Level = static_cast<uint8_t>(std::clamp(how.Level, 1, 6));
            p->Structure.Number = number;
        }
        return;
    }
    if (how.Reading == BandReading::Title) {
        // Every text of the largest size is a heading, and those at different heights become
        // separate ones. A smaller text beside a heading is still a paragraph of its own.
        std::vector<PlacedComponent*> title, rest;
        for (PlacedComponent* p : texts)
            (p->Template->PrintsText() && std::abs(p->Template->Style.Font.Size) == largest ? title
                                                                                            : rest)
                .push_back(p);
        AssignParagraphs(title, how.Path, TppStructureRole::Heading, 1, state);
        AssignParagraphs(rest, how.Path, TppStructureRole::Paragraph, 0, state);
        return;
    }
    // After a working table row `texts` is empty and this does nothing.
    AssignParagraphs(texts, how.Path, TppStructureRole::Paragraph, 0, state);
}

// Replaces the whole structure, so no earlier number, path or alternative text survives.
void AssignPagination(BandInstance& band) {
    for (PlacedComponent& p : band.Items)
        p.Structure = {TppStructureRole::Pagination, 0, 0, 0, nullptr, {}};
}

void AssignPageHeaderStructure(BandInstance& band, const TableColumns* columns) {
    AssignPagination(band);
    if (!columns || !columns->IsTable()) return;
    for (PlacedComponent& p : band.Items) {
        const int column = columns->HeadingColumn(p.Template);
        if (column < 0) continue;
        // Waiting: content with no path yet, its column in Number.
        p.Structure.Role = TppStructureRole::Content;
        // ResolvePageHeadings reads the column back from here, then clears it. It must be given
        // the same columns for the index to fit.
        p.Structure.Number = static_cast<uint32_t>(column);
        p.Structure.Path = nullptr;
        p.ReadingColumn = column;
    }
}

namespace {

// The first table node of a path, or -1.
int FirstTable(const TppStructurePath& path) {
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i].Kind == Kind::Table) return static_cast<int>(i);
    return -1;
}

} // namespace

// `headed` must end with the node of the headed table, and that table's header cells must already
// have their paths, since their numbers are collected first.
void HeadLaterTables(TppPage& page, const TppStructurePath& headed,
                     const std::vector<TppStructure*>& order) {
    // The header cell of each column, from the header row just made.
    const size_t at = headed.size() - 1; // the headed table's node
    std::map<uint16_t, uint32_t> heads;
    // A header cell lies two levels below its table, after the row, hence the length of at + 3.
    for (const TppStructure* s : order)
        if (s->Path && s->Path->size() == at + 3 && s->Path->back().Kind == Kind::HeaderCell &&
            (*s->Path)[at] == headed[at])
            heads[s->Path->back().Column] = s->Path->back().Number;
    std::map<uint32_t, StructurePath> cells; // by cell number: the path with its header
    for (int i = 0; i < page.DrawCommandCount(); ++i) {
        TppStructure& s = page.DrawCommand(i).Structure;
        if (!s.Path) continue;
        const int t = FirstTable(*s.Path);
        // Passes over the headed table itself and paths too short to hold a row and a cell below
        // the table.
        if (t < 0 || (*s.Path)[t] == headed[at] || s.Path->size() < size_t(t) + 3) continue;
        const TppStructureNode& cell = (*s.Path)[t + 2];
        // Cells that span several columns or already name a header stay as they are.
        if (cell.Kind != Kind::Cell || cell.ColumnSpan != 1 || cell.Headers) continue;
        auto head = heads.find(cell.Column);
        if (head == heads.end()) continue;
        // The original path is shared and constant, so a changed copy is made once per cell number
        // and reused; components of one cell go on sharing one path.
        StructurePath& path = cells[cell.Number];
        if (!path) {
            auto copy = std::make_shared<TppStructurePath>(*s.Path);
            (*copy)[t + 2].Headers = head->second;
            path = std::move(copy);
        }
        s.Path = path;
    }
}

// Call this when the page's commands are complete and numbered. The first pass finds the table
// element that reads earliest and whether any heading waits; if none does, the page is left
// untouched.
void ResolvePageHeadings(TppPage& page, const TableColumns* headings, GenerationState& state) {
    const auto columns = static_cast<uint16_t>(headings ? headings->Spans.size() : 0);
    auto waiting = [](const TppStructure& s) {
        return s.Role == TppStructureRole::Content && !s.Path;
    };
    const TppStructure* first = nullptr;
    bool any = false;
    for (int i = 0; i < page.DrawCommandCount(); ++i) {
        const TppStructure& s = page.DrawCommand(i).Structure;
        if (waiting(s)) {
            any = true;
            continue;
        }
        // Goes by reading order, not command order: of table elements with orders 7 and 3, the one
        // with 3 is kept.
        if (!s.Path || (first && first->Order <= s.Order)) continue;
        if (std::any_of(s.Path->begin(), s.Path->end(),
                        [](const TppStructureNode& n) { return n.Kind == Kind::Table; }))
            first = &s;
    }
    if (!any) return;
    StructurePath table;
    if (first) {
        auto end = std::find_if(first->Path->begin(), first->Path->end(),
                                [](const TppStructureNode& n) { return n.Kind == Kind::Table; });
        // Cut just after the table node, so the new header row becomes a sibling of the table's
        // rows and HeadLaterTables finds the table at the end.
        table = std::make_shared<TppStructurePath>(first->Path->begin(), end + 1);
    }
    TableRow header;
    if (table)
        header = TableRow(ExtendPath(table, {Kind::Row, NextStructureNumber(state), columns, 0}),
                          Kind::HeaderCell, /*named=*/true);
    // The headings read just before the table's first row: the reading
    // order is taken again with them moved there.
    std::vector<TppStructure*> order;
    for (int i = 0; i < page.DrawCommandCount(); ++i)
        order.push_back(&page.DrawCommand(i).Structure);
    // Waiting headings borrow the order of the first table element and win the tie against it.
    // Headings at 0 and 1, a text at 2 and the first row at 3 sort as text, headings, row. Orders
    // are rewritten only after the sort, because the comparison reads them.
    std::stable_sort(order.begin(), order.end(), [&](const TppStructure* a, const TppStructure* b) {
        const bool aFirst = table && waiting(*a), bFirst = table && waiting(*b);
        const uint32_t aOrder = aFirst ? first->Order : a->Order,
                       bOrder = bFirst ? first->Order : b->Order;
        return aOrder != bOrder ? aOrder < bOrder : aFirst > bFirst;
    });
    for (size_t i = 0; i < order.size(); ++i) {
        TppStructure& s = *order[i];
        s.Order = static_cast<uint32_t>(i);
        if (!waiting(s)) continue;
        // With no table to head, the column index is cleared from Number and the label becomes
        // pagination like the rest of the page header.
        if (!table) {
            s.Role = TppStructureRole::Pagination;
            s.Number = 0;
            continue;
        }
        s.Path = header.Cell(static_cast<int>(s.Number), state);
        s.Number = 0;
    }
    // Must follow the loop, which creates the header cells whose numbers are needed here.
    if (table) HeadLaterTables(page, *table, order);
}

} // namespace repex
