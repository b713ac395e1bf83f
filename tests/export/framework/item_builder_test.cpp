/*
 * Builds item lists from hand-made pages and checks how draw commands become export items: their
 * type, row, order, box and measured content. Each test fills a TppPage, passes it to
 * BuildItemList with a set of allowed kinds, and reads the resulting list. The items may point
 * back to the page's own commands, so the page has to live as long as the list. Several tests also
 * check that the page itself is left unchanged.
 */
#include "export/framework/item_builder.h"

#include <gtest/gtest.h>

#include "export/framework/conversions.h"
#include "platform/font_service.h"

namespace repex {
namespace {

// The page owns the command, and the reference stays usable after further commands are added.
// Tests rely on this to set fonts and alignment later.
TppDrawText& AddText(TppPage& page, int top, int left, const std::string& text = "x") {
    auto& t = page.Add<TppDrawText>();
    t.Top = top;
    t.Left = left;
    t.Width = 20000;
    t.Height = 4000;
    t.Text = text;
    return t;
}

std::vector<int> Rows(const TReportItemList& list) {
    std::vector<int> rows;
    for (const auto& i : list)
        rows.push_back(i->Row);
    return rows;
}

// With the first item at 1000 the row ends before 3000. An item at 2500 joins it but does not
// extend it, so 3500 starts row 1 although it is only 1000 below 2500.
TEST(BuildItemList, RowToleranceIsMeasuredFromTheRowsFirstItem) {
    struct Case {
        const char* name;
        std::vector<int> tops;
        std::vector<int> rows; // in final order
    } cases[] = {
        {"1000 and 2999 share a row", {1000, 2999}, {0, 0}},
        {"1000 and 3000 do not", {1000, 3000}, {0, 1}},
        {"2500 does not move the limit", {1000, 2500, 3500}, {0, 0, 1}},
        {"input order does not matter", {3500, 1000, 2500}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TppPage page;
        for (int top : c.tops)
            AddText(page, top, 0);
        TReportItemList list;
        BuildItemList(page, list, TReportExportItems::All());
        EXPECT_EQ(Rows(list), c.rows);
    }
}

// The three tops, 1000 to 1500, fall in one row, so only Left decides the order: 100, 5000, 9000.
// DrawIndex keeps the position in the page, counted from 0, which is what lets a writer restore
// the drawing order later.
TEST(BuildItemList, WithinARowItemsGoByLeftAndKeepTheirDrawIndex) {
    TppPage page;
    AddText(page, 1500, 9000);
    AddText(page, 1000, 5000);
    AddText(page, 1200, 100);
    TReportItemList list;
    BuildItemList(page, list, TReportExportItems::All());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->Left, 100);
    EXPECT_EQ(list[0]->DrawIndex, 2);
    EXPECT_EQ(list[1]->Left, 5000);
    EXPECT_EQ(list[2]->DrawIndex, 0);
}

TEST(BuildItemList, WingDingsCheckMarks) {
    struct Case {
        const char* font;
        const char* text;
        TReportItemType type;
    } cases[] = {
        {"Wingdings", "\xC2\xA8", riCheckBox},     // 168
        {"WINGDINGS", "\xC3\xBE", riCheckBox},     // 254
        {"Wingdings 2", "\xC3\xBB", riCheckBox},   // 251: the name only has to begin so
        {"Wingdings", "\xC3\xBA", riText},         // 250
        {"Wingdings", "\xC2\xA8\xC2\xA8", riText}, // two characters
        {"Arial", "\xC3\xBE", riText},
        {"Wingdings", "\xEF\x82\xA8", riCheckBox}, // U+F0A8, the symbol-font form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.text);
        TppPage page;
        auto& t = AddText(page, 0, 0, c.text);
        t.Font.Name = c.font;
        // A negative size forces a changed copy of the command for every case, including those
        // that stay text. The checks below then compare that copy with the untouched original.
        t.Font.Size = -12;
        TReportItemList list;
        BuildItemList(page, list, TReportExportItems::All());
        EXPECT_EQ(list[0]->ItemType, c.type);
        // The writers see a positive size, and check marks in "WingDings";
        // the page keeps the engine's font.
        const TppDrawText* shown = list[0]->As<TppDrawText>();
        // A null pointer here must end the test, since the next lines read through it.
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Font.Size, 12);
        EXPECT_EQ(shown->Font.Name, c.type == riCheckBox ? "WingDings" : c.font);
        EXPECT_EQ(shown->Text, c.text);
        EXPECT_EQ(t.Font.Size, -12);
        EXPECT_EQ(t.Font.Name, c.font);
    }
}

TEST(BuildItemList, ShowsThePagesOwnCommandWhenNothingChanges) {
    TppPage page;
    auto& t = AddText(page, 0, 0, "\xC2\xA8");
    // This spelling and a positive size are already what the writers expect, so no copy is needed
    // and the item points straight at the page's command.
    t.Font.Name = "WingDings";
    t.Font.Size = 10;
    TReportItemList list;
    BuildItemList(page, list, TReportExportItems::All());
    EXPECT_EQ(list[0]->DrawCommand, &t);
    EXPECT_EQ(list[0]->Normalized, nullptr);
    // A copy of the item (the window paints copies) shows the same text.
    t.Font.Size = -10;
    // Filling the same list again has to replace its items. If they were appended, list[0] would
    // still point to t and the last check would fail.
    BuildItemList(page, list, TReportExportItems::All());
    TReportItem copy = *list[0];
    EXPECT_EQ(copy.DrawCommand, list[0]->DrawCommand);
    EXPECT_NE(copy.DrawCommand, &t);
}

// The box lies inside the command's rectangle, against the named edge: a single bottom line starts
// at 15000 - 268 = 14732. A double line is three single thicknesses, 3 * 268 = 804. A pen width of
// 0 counts as 1, and a width of 2 is converted as a whole to 532, not 2 * 268.
TEST(BuildItemList, LinesBecomeThinBoxesAlongTheirEdge) {
    struct Case {
        TppLinePosition position;
        TppLineStyle style;
        int penWidth;
        int top, left, width, height;
    } cases[] = {
        {TppLinePosition::lpBottom, TppLineStyle::lsSingle, 1, 10000 + 5000 - 268, 2000, 30000,
         268},
        {TppLinePosition::lpBottom, TppLineStyle::lsDouble, 1, 10000 + 5000 - 804, 2000, 30000,
         804},
        {TppLinePosition::lpTop, TppLineStyle::lsSingle, 0, 10000, 2000, 30000, 268},
        {TppLinePosition::lpLeft, TppLineStyle::lsSingle, 2, 10000, 2000, 532, 5000},
        {TppLinePosition::lpRight, TppLineStyle::lsSingle, 1, 10000, 2000 + 30000 - 268, 268, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        TppPage page;
        auto& line = page.Add<TppDrawLine>();
        line.Top = 10000;
        line.Left = 2000;
        line.Width = 30000;
        line.Height = 5000;
        line.Pen.Width = c.penWidth;
        line.LinePosition = c.position;
        line.LineStyle = c.style;
        TReportItemList list;
        BuildItemList(page, list, TReportExportItems::All());
        const TReportItem& i = *list[0];
        EXPECT_EQ(i.ItemType, riLine);
        EXPECT_EQ(i.Top, c.top);
        EXPECT_EQ(i.Left, c.left);
        EXPECT_EQ(i.Width, c.width);
        EXPECT_EQ(i.Height, c.height);
    }
}

// The tops are 5000 apart, so each command gets its own row and the list keeps the order of
// adding. A shape is dropped only when both pen and brush are clear; the second one still has its
// brush and stays a shape.
TEST(BuildItemList, ClassificationAndFiltering) {
    TppPage page;
    auto& clearShape = page.Add<TppDrawShape>();
    clearShape.Pen.Style = TPenStyle::psClear;
    clearShape.Brush.Style = TBrushStyle::bsClear;
    auto& filledShape = page.Add<TppDrawShape>();
    filledShape.Pen.Style = TPenStyle::psClear;
    filledShape.Top = 5000;
    auto& clearLine = page.Add<TppDrawLine>();
    clearLine.Pen.Style = TPenStyle::psClear;
    clearLine.Top = 10000;
    auto& emptyImage = page.Add<TppDrawImage>();
    emptyImage.Top = 15000;
    auto& flatRich = page.Add<TppDrawRichText>();
    flatRich.Top = 20000;
    flatRich.Height = 0;
    auto& noData = page.Add<TppDrawBarCode>();
    noData.Top = 25000;
    page.Add<TppDrawCommand>().Top = 30000;

    TReportItemList all;
    BuildItemList(page, all, TReportExportItems::All());
    std::vector<TReportItemType> types;
    for (const auto& i : all)
        types.push_back(i->ItemType);
    EXPECT_EQ(types, (std::vector<TReportItemType>{riNone, riShape, riNone, riNone, riNone, riNone,
                                                   riNone}));

    // Filtered kinds stay in the list as riNone, and still make bands.
    TReportExportItems noShapes = TReportExportItems::All();
    // Writers must therefore skip riNone items themselves and cannot take the list's size as the
    // number of visible items.
    noShapes.Exclude(TReportExportType::reShape);
    TReportItemList filtered;
    BuildItemList(page, filtered, noShapes);
    ASSERT_EQ(filtered.size(), 7u);
    EXPECT_EQ(filtered[1]->ItemType, riNone);
}

// The box runs from 10000 to 30000. Auto-sizing shrinks it to the text width w and moves Left to
// 30000 - w. The centred text keeps its box, and only its content moves, to w / 2 left of the
// middle at 20000.
TEST(MeasureItem, AutoSizedRightAlignedTextKeepsItsRightEdge) {
    TppPage page;
    auto& t = AddText(page, 1000, 10000, "Total amount");
    t.Font.Name = "Arial";
    t.Font.Size = 10;
    t.AutoSize = true;
    t.TextAlignment = TTextAlignment::taRightJustified;
    auto& centred = AddText(page, 9000, 10000, "Total amount");
    centred.Font = t.Font;
    centred.TextAlignment = TTextAlignment::taCentered;

    TReportItemList list;
    BuildItemList(page, list, TReportExportItems::All());
    TFont screenFont = t.Font;
    int w = ScreenPixelsToMicronsH(FontService::Instance().TextWidth(screenFont, "Total amount"));
    // A width of zero would let the position checks below pass without showing anything.
    ASSERT_GT(w, 0);
    const TReportItem& right = *list[0];
    EXPECT_EQ(right.Width, w);
    EXPECT_EQ(right.Left, 10000 + 20000 - w);
    EXPECT_EQ(right.ContentLeft, right.Left);
    const TReportItem& centre = *list[1];
    EXPECT_EQ(centre.Width, 20000); // not auto-sized: the box stays
    EXPECT_EQ(centre.ContentLeft, 10000 + 10000 - w / 2);
    EXPECT_EQ(centre.ContentWidth, w);
}

// AutoSize is set as well, to show that IsMemo wins: the content size is the full box from AddText
// and not the measured text.
TEST(MeasureItem, MemosKeepTheirBox) {
    TppPage page;
    auto& memo = AddText(page, 0, 500, "a long memo text");
    memo.IsMemo = true;
    memo.AutoSize = true;
    TReportItemList list;
    BuildItemList(page, list, TReportExportItems::All());
    EXPECT_EQ(list[0]->ContentWidth, 20000);
    EXPECT_EQ(list[0]->ContentHeight, 4000);
}

} // namespace
} // namespace repex
