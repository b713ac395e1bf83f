// The reading structure of the bands a report prints: what each printed
// component is to a reader who does not see the page (draw_command.h's
// TppStructure). The title's largest text is the first heading and a group
// header a heading one level down per group; a detail band with several
// columns is a row of a table per group, its cells the columns the column
// headings (labels side by side in the group header, the page header or a
// sub-report's title) set out, the headings the table's header cells;
// other texts are paragraphs, one per line of texts; pictures, bar codes
// and check boxes are figures with their alternative text; lines and
// shapes are decoration, the page header and footer pagination. The
// generator says which band it places; this file says what its
// components are.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/generation/band_instance.h"
#include "engine/generation/generation_state.h"

namespace repex {

// The columns of a section's table: the horizontal span of each, left to
// right, and the band whose labels head them (null: the detail's own texts
// set them out and the table has no header row).
struct TableColumns {
    std::vector<std::pair<int, int>> Spans; // left, right (micrometres)
    const BandTemplate* HeadingBand = nullptr;
    std::vector<const ComponentTemplate*> Headings; // one per span, left to right
    bool IsTable() const { return Spans.size() >= 2; }
    // The column a component of the box falls in: the one it overlaps most,
    // else the nearest.
    int ColumnOf(int left, int width) const;
    // The index of a heading component, -1 when it is none.
    int HeadingColumn(const ComponentTemplate* c) const;
};

// The columns of a section's detail band; no spans when it is no table
// (fewer than two texts side by side). `main`: the report's own section,
// whose page header may hold the column headings.
TableColumns SectionColumns(const ReportSection& section, const BandTemplate* pageHeader);

using StructurePath = std::shared_ptr<const TppStructurePath>;

// A new path: `base` with `node` appended (base may be null).
StructurePath ExtendPath(const StructurePath& base, TppStructureNode node);
// A new structure number.
uint32_t NextStructureNumber(GenerationState& state);

// A row of a table: its path, and each column's cell made when first used.
class TableRow {
public:
    TableRow() = default;
    // `named`: header cells that cells of other tables refer to; their
    // Headers is their own number (TppStructureNode::Headers).
    TableRow(StructurePath row, TppStructureNode::TKind cellKind, bool named = false)
        : row_(std::move(row)), cellKind_(cellKind), named_(named) {}
    const StructurePath& Cell(int column, GenerationState& state);
    bool Empty() const { return !row_; }

private:
    StructurePath row_;
    TppStructureNode::TKind cellKind_ = TppStructureNode::TKind::Cell;
    bool named_ = false;
    std::vector<StructurePath> cells_;
};

// How the components of a band instance read.
enum class BandReading : uint8_t {
    Pagination, // page footer, a header printed again: nothing of it is content
    Title,      // the largest text a heading of level 1, the rest paragraphs
    Heading,    // a group header: its texts one heading (of `Level`)
    Paragraphs, // one paragraph per line of texts
    Row         // a table row: each component in its column's cell
};

struct BandStructure {
    BandReading Reading = BandReading::Paragraphs;
    StructurePath Path; // where the band's elements go (a group's section)
    int Level = 1;      // Heading
    const TableColumns* Columns = nullptr;
    // Row: the detail row; Heading and Title: the header row that takes
    // the column headings (Empty: they read as the band's other texts).
    TableRow* Row = nullptr;
};

// Sets the structure of every component of `band`.
void AssignStructure(BandInstance& band, const BandStructure& how, GenerationState& state);

// Every component pagination (the page footer, headers printed again).
void AssignPagination(BandInstance& band);

// The page header: its column headings (of `columns`, when the page header
// holds them) wait as cells of the header row of the page's first table
// (ResolvePageHeadings); the rest is pagination.
void AssignPageHeaderStructure(BandInstance& band, const TableColumns* columns);
// Gives the page header's waiting headings to the first table that has a
// row on the page (a header row of its own on every page the table is on),
// or makes them pagination when the page holds no table row.
void ResolvePageHeadings(TppPage& page, const TableColumns* headings, GenerationState& state);
// The cells of the page's other tables below the headed one name the header
// cell of their column (TppStructureNode::Headers): the page header's
// headings head them too.
void HeadLaterTables(TppPage& page, const TppStructurePath& headed,
                     const std::vector<TppStructure*>& order);

} // namespace repex
