// Draw commands: what the report engine puts on a generated page, positioned
// in micrometres from the page's top-left corner. Writers read them through
// page items; nothing here knows any writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/barcode.h"
#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/font.h"
#include "platform/picture.h"
#include "platform/shared_text.h"

namespace repex {

// What a printed value was before it became text; the spreadsheet writers
// keep numbers as numbers by it.
enum class TppDataType : uint8_t {
    dtNotKnown,
    dtString,
    dtChar,
    dtMemo,
    dtInteger,
    dtLongint,
    dtLargeInt,
    dtSingle,
    dtDouble,
    dtExtended,
    dtCurrency,
    dtBoolean,
    dtDate,
    dtTime,
    dtDateTime,
    dtBLOB,
    dtGraphic,
    dtGUID,
    dtVariant
};

enum class TTextAlignment : uint8_t {
    taLeftJustified,
    taRightJustified,
    taCentered,
    taFullJustified
};
enum class TppLinePosition : uint8_t { lpTop, lpBottom, lpLeft, lpRight };
enum class TppLineStyle : uint8_t { lsSingle, lsDouble };
enum class TShapeType : uint8_t {
    stRectangle,
    stSquare,
    stRoundRect,
    stRoundSquare,
    stEllipse,
    stCircle
};

// The page band a command comes from: the page header and footer repeat on
// every page, and a worksheet may want them once or not at all.
enum class TppPageBand : uint8_t { Body, Header, Footer };

// What a drawn thing is to a reader who does not see the page (a screen
// reader, a tagged PDF's structure tree), set by generation from the bands;
// writers that write no structure ignore it. Containers are the path's
// nodes; the role says what the command itself is within the innermost.
enum class TppStructureRole : uint8_t {
    None,       // nothing known (not from generation): a writer takes it as a paragraph
    Artifact,   // a line, a shape, a decoration: no content
    Pagination, // page header and footer, headers printed again on a new page
    Heading,    // of `Level`
    Paragraph,
    Figure, // a picture, a bar code or a check box, with its alternative text
    Content // the text of the path's innermost node itself (a table cell)
};

// A container of the structure: a section (a group), a table, a row of a
// table, a cell of a row (a header cell's scope is its column).
struct TppStructureNode {
    enum class TKind : uint8_t { Section, Table, Row, HeaderCell, Cell };
    TKind Kind = TKind::Section;
    uint32_t Number = 0; // unique in the report: the same number, the same element
    // Cells: the columns they span; rows: the table's columns, so that a
    // row whose record leaves a column empty still has a cell for it.
    uint16_t ColumnSpan = 1;
    uint16_t Column = 0; // cells: the first column
    // Cells: the header cell (its Number) that heads the column from
    // elsewhere on the page, for a table below the one whose header row it
    // is (column headings in the page header); 0 when none.
    uint32_t Headers = 0;
    bool operator==(const TppStructureNode&) const = default;
};
// From the outermost container in; shared by the commands of one container.
using TppStructurePath = std::vector<TppStructureNode>;

struct TppStructure {
    TppStructureRole Role = TppStructureRole::None;
    uint8_t Level = 0;   // headings: 1 to 6
    uint32_t Number = 0; // headings, paragraphs, figures: commands with one number are one element
    // The position in the page's reading order (top to bottom, then left
    // to right; a table row cell by cell), which may differ from drawing order.
    uint32_t Order = 0;
    std::shared_ptr<const TppStructurePath> Path; // null: at the top of the document
    std::string AltText;                          // figures
};

class TppDrawCommand {
public:
    virtual ~TppDrawCommand() = default;
    int Left = 0, Top = 0, Width = 0, Height = 0; // micrometres
    TppDataType DataType = TppDataType::dtNotKnown;
    TppPageBand PageBand = TppPageBand::Body;
    // The template component that drew it ("DBMemo2"), for a writer's
    // warning about it; empty when the command came from elsewhere.
    std::string Component;
    TppStructure Structure;
};

class TppDrawText : public TppDrawCommand {
public:
    std::string Text; // UTF-8
    TFont Font;
    TColor Color = clWhite; // background, when not Transparent
    bool Transparent = true;
    TTextAlignment TextAlignment = TTextAlignment::taLeftJustified;
    bool AutoSize = false;
    bool IsMemo = false;
    bool WordWrap = false;
    // The lines of a memo or word-wrapped text as laid out by the engine
    // (may hold the "$" U+00B6 marker pair, which writers delete).
    std::vector<std::string> WrappedText;
    int Leading = 0; // extra line spacing, micrometres
    // The component's display format ("#,0.00", "0' invoices'"), empty when
    // none: worksheets read a number out of a text with its literals.
    std::string DisplayFormat;
};

class TppDrawLine : public TppDrawCommand {
public:
    TPen Pen;
    float Weight = 0.75f; // thickness in points
    TppLinePosition LinePosition = TppLinePosition::lpTop;
    TppLineStyle LineStyle = TppLineStyle::lsSingle;
};

class TppDrawShape : public TppDrawCommand {
public:
    TPen Pen;
    TBrush Brush;
    TShapeType ShapeType = TShapeType::stRectangle;
    int XCornerRound = 0, YCornerRound = 0; // micrometres
};

class TppDrawImage : public TppDrawCommand {
public:
    std::shared_ptr<const TPicture> Picture; // shared by every page that shows it
    bool Stretch = false;
    bool MaintainAspectRatio = true;
    bool Center = false;
    bool Transparent = false;
    int PictureWidth() const { return Picture ? Picture->Width() : 0; }
};

class TppDrawRichText : public TppDrawCommand {
public:
    SharedText RichTextStream; // the RTF bytes of the whole component, shared by its pages
    int StartCharPos = 0;      // character range shown on this page
    int EndCharPos = 0;
    TColor Color = clWhite;
    bool Transparent = true;
};

class TppDrawBarCode : public TppDrawCommand {
public:
    std::string Data;
    bool AutoSize = false;
    TBarCodeOrientation Orientation = TBarCodeOrientation::orLeftToRight;
    TColor BarColor = clBlack;
    TColor Color = clWhite;
    TFont Font;
    TBarCodeType BarCodeType = TBarCodeType::bcCode39;
    bool PrintHumanReadable = true;
    bool CalcCheckDigit = true;
    int ModuleWidth = 254; // micrometres
    double WideBarRatio = 2.5;
    // Everything the bar-code renderer needs, with the bars as long as the
    // command is high (wide, for the vertical orientations).
    BarCodeSpec Spec() const;
};

} // namespace repex
