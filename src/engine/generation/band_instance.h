// A band as it prints for one record: each component with its content,
// measured, stretched and shifted, positions relative to the band's top.
// The page layout places it, cuts it at a page break when it flows, and
// turns it into draw commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/draw_chart.h"
#include "device/draw_command.h"
#include "engine/generation/rich_text_metrics.h"
#include "engine/template/report_template.h"

namespace repex {

struct PlacedComponent {
    const ComponentTemplate* Template = nullptr;
    // Top and height in 64 bits: a stretching memo or rich text of many
    // thousand pages is taller than 32 bits of micrometres hold (2 km); the
    // pieces a page break cuts fit a page again.
    int Left = 0, Width = 0;
    int64_t Top = 0, Height = 0;
    TppDataType DataType = TppDataType::dtNotKnown;
    // Text components: the whole text, and its lines for memos and wrapped
    // text; LineHeight includes the leading.
    std::string Text;
    std::vector<std::string> Lines;
    bool Wrapped = false;
    int LineHeight = 0;
    // A stretching memo or rich text may be cut at a page break; Cut marks
    // a piece that holds only some of the text's lines.
    bool Splittable = false;
    bool Cut = false;
    // Rich text: the range of characters this piece shows. The RTF is
    // shared by the pieces a page break cuts, so that each page does not
    // copy the whole text.
    std::shared_ptr<const std::string> Rtf;
    std::shared_ptr<const RichTextMetrics> RichText;
    int StartChar = 0, EndChar = 0;
    // Pictures and bar codes.
    std::shared_ptr<const TPicture> Picture;
    bool Checked = false;
    // A chart, laid out for the component's box.
    std::shared_ptr<const ChartDrawing> Chart;
    // A conditional style or the display format's colour, over the
    // component's own.
    std::optional<TColor> FontColor, Background;
    std::optional<TFontStyles> FontStyle;
    // What it is in the report's structure (band_structure.h), and the
    // column that orders it before its position when it is a table's cell.
    TppStructure Structure;
    int ReadingColumn = 0;
};

struct BandInstance {
    int64_t Height = 0;
    bool KeepTogether = false;
    std::vector<PlacedComponent> Items;
    // Flows across a page break: holds a stretching memo or rich text and
    // is not kept together.
    bool Splittable() const;
    bool HasFlowingItems() const;
};

} // namespace repex
