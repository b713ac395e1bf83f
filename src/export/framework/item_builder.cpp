/*
 * Builds the list of items that stands for one page: each draw command becomes an item with a
 * type, a box in micrometres and a content box, and the list is then put into rows. BuildItemList
 * drives the work through MakeItem, which classifies the command, corrects the box or font where
 * needed, clears the type of unwanted kinds and ends with MeasureItem. For charts wanted as texts,
 * ChartDataTexts makes new text commands that pass through the same MakeItem. Items point at the
 * page's commands, so the page must outlive the list, except where an item owns its text through
 * Normalized.
 */
#include "export/framework/item_builder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "device/draw_chart.h"
#include "export/framework/conversions.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/font_service.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Rows gather items whose tops lie within this distance of the row's first
// (highest) item.
constexpr int kRowTolerance = 2000;

// The cast relies on the item types following riNone in the same order as the export types, one
// place higher. Charts have no export type of their own and go with the images.
bool Exported(TReportItemType type, TReportExportItems items) {
    if (type == riNone) return true;
    if (type == riChart) return items.Contains(TReportExportType::reImage);
    return items.Contains(static_cast<TReportExportType>(type - 1));
}

// Shrinks the command's box to the strip the line covers at its named edge. A double line takes
// three widths: band, gap, band, as DrawLineItem paints it.
void MakeLineBox(TReportItem& item, const TppDrawLine& line) {
    int t = ScreenPixelsToMicronsV(line.Pen.Width == 0 ? 1 : line.Pen.Width) + 3;
    if (line.LineStyle == TppLineStyle::lsDouble) t *= 3;
    switch (line.LinePosition) {
    case TppLinePosition::lpTop:
        item.Height = t;
        break;
    case TppLinePosition::lpBottom:
        // Top must move before Height is overwritten. With Top 10000, Height 5000 and t 300 the
        // strip starts at 14700 and ends at 15000, the old bottom edge.
        item.Top = item.Top + item.Height - t;
        item.Height = t;
        break;
    case TppLinePosition::lpLeft:
        item.Width = t;
        break;
    case TppLinePosition::lpRight:
        item.Left = item.Left + item.Width - t;
        item.Width = t;
        break;
    }
}

// A text as the writers draw it: a positive font size, and the face name
// "WingDings" for a check mark. The page's own command stays as the engine
// made it; the item gets a changed copy only when one is needed.
void NormalizeText(TReportItem& item, const TppDrawText& text, bool checkMark) {
    // This comparison is exact while IsCheckMarkText ignores case and looks only at the start of
    // the name, so "Wingdings" and "Wingdings 2" are both renamed.
    bool rename = checkMark && text.Font.Name != "WingDings";
    if (!rename && text.Font.Size >= 0) return;
    auto copy = std::make_shared<TppDrawText>(text);
    if (rename) copy->Font.Name = "WingDings";
    copy->Font.Size = std::abs(copy->Font.Size);
    // DrawCommand is a plain pointer into the copy, and Normalized keeps that copy alive. Moving
    // the shared pointer does not move the text itself.
    item.DrawCommand = copy.get();
    item.Normalized = std::move(copy);
}

// A command with nothing to show (a clear pen, no height, an empty picture, no bar code data) gets
// no type here, yet still yields an item. The index ties the item back to its place among the
// page's commands.
std::unique_ptr<TReportItem> MakeItem(const TppDrawCommand& command, int index,
                                      TReportExportItems itemsToExport) {
    auto item = std::make_unique<TReportItem>();
    item->DrawCommand = &command;
    item->Top = command.Top;
    item->Left = command.Left;
    item->Width = command.Width;
    item->Height = command.Height;
    item->DrawIndex = index;

    if (auto* line = dynamic_cast<const TppDrawLine*>(&command)) {
        if (line->Pen.Style != TPenStyle::psClear) {
            item->ItemType = riLine;
            MakeLineBox(*item, *line);
        }
    } else if (auto* text = dynamic_cast<const TppDrawText*>(&command)) {
        bool checkMark = IsCheckMarkText(*text);
        item->ItemType = checkMark ? riCheckBox : riText;
        NormalizeText(*item, *text, checkMark);
    } else if (auto* rich = dynamic_cast<const TppDrawRichText*>(&command)) {
        if (rich->Height != 0) item->ItemType = riRichText;
    } else if (auto* image = dynamic_cast<const TppDrawImage*>(&command)) {
        if (image->PictureWidth() != 0) item->ItemType = riImage;
    } else if (auto* shape = dynamic_cast<const TppDrawShape*>(&command)) {
        if (shape->Pen.Style != TPenStyle::psClear || shape->Brush.Style != TBrushStyle::bsClear)
            item->ItemType = riShape;
    } else if (auto* chart = dynamic_cast<const TppDrawChart*>(&command)) {
        if (chart->Chart && chart->Width > 0 && chart->Height > 0) item->ItemType = riChart;
    } else if (auto* barCode = dynamic_cast<const TppDrawBarCode*>(&command)) {
        if (!barCode->Data.empty()) {
            // Must run before MeasureItem below, which copies the item's box into the content box.
            MeasureBarCode(*item);
            item->ItemType = riBarCode;
        }
    }

    // An unwanted kind loses its type but keeps its item. BuildItemList therefore adds no data
    // texts for a chart that was filtered out.
    if (!Exported(item->ItemType, itemsToExport)) item->ItemType = riNone;
    MeasureItem(*item);
    return item;
}

} // namespace

bool IsCheckMarkText(const TppDrawText& text) {
    if (!StartsWithIgnoringCase(text.Font.Name, "WINGDINGS")) return false;
    // Counts code points, not bytes: code 168 takes two bytes in UTF-8 but is still one character.
    std::u32string chars = Utf8ToUtf32(text.Text);
    if (chars.size() != 1) return false;
    // Symbol fonts may also reach us through the private-use area
    // (U+F000 + code), as their cmap maps them.
    char32_t c = chars[0] >= 0xF000 && chars[0] <= 0xF0FF ? chars[0] - 0xF000 : chars[0];
    return c == 168 || (c >= 251 && c <= 254);
}

char32_t CheckMarkUnicode(char32_t c) {
    // Folds the private-use area as IsCheckMarkText does: U+F0FC becomes 252 and so gives U+2714.
    if (c >= 0xF000 && c <= 0xF0FF) c -= 0xF000;
    switch (c) {
    case 168:
        return 0x2610;
    case 251:
        return 0x2717;
    case 252:
        return 0x2714;
    case 253:
        return 0x2612;
    case 254:
        return 0x2611;
    default:
        return 0;
    }
}

namespace {

// A value with every digit it holds (the shortest text that reads back as
// it), in the job's decimal separator: a worksheet cell of it is the value.
std::string ExactText(double v) {
    // The longest shortest-form double has 24 characters, so the conversion cannot run out of room
    // and its error code needs no check.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // With a comma as separator 0.5 becomes "0,5". A text with an exponent, such as 1.5e+300,
    // keeps its point.
    if (size_t dot = s.find('.'); dot != std::string::npos && s.find('e') == std::string::npos)
        s.replace(dot, 1, Settings().DecimalSeparator);
    return s;
}

} // namespace

// Lays the data out as a grid with its origin at the chart's top left corner, one column for the
// categories and one for each series. A command that is no chart, or has no chart object, gives an
// empty list.
std::vector<std::shared_ptr<const TppDrawText>> ChartDataTexts(const TppDrawCommand& command,
                                                               ChartValues values) {
    std::vector<std::shared_ptr<const TppDrawText>> texts;
    const auto* chart = dynamic_cast<const TppDrawChart*>(&command);
    if (!chart || !chart->Chart) return texts;
    const ChartData& d = chart->Chart->Data;
    // The last of the chart's own texts lends its font to the whole grid; a chart without texts
    // uses the default font. Style and sign of the size are reset so that headings alone are bold.
    TFont font = chart->Chart->Texts.empty() ? TFont{} : chart->Chart->Texts.back().Font;
    font.Style = 0;
    font.Size = std::abs(font.Size);
    font.PixelsPerInch = ScreenPixelsPerInch();
    // At least a line of Arial 10 apart, as the texts of bands are: rows of
    // the text file's grid then never fall together.
    TFont ten;
    ten.PixelsPerInch = ScreenPixelsPerInch();
    FontService& service = FontService::Instance();
    const int line =
        ScreenPixelsToMicronsV(std::max(service.Metrics(font).Height, service.Metrics(ten).Height));
    const int columns = static_cast<int>(d.Series.size()) + 1;
    // A chart 90000 wide with two series gets three columns of 30000. The lower limit of 1 keeps
    // the width positive when the chart is narrower than its column count.
    const int width = std::max(1, chart->Width / columns);
    int top = chart->Top;
    // Reads top by reference, so a text lands in whichever row the code below has reached. An
    // empty text adds nothing, but its column stays free and its neighbours do not shift.
    auto add = [&](int column, std::string text, bool number, bool bold) {
        if (text.empty()) return;
        auto t = std::make_shared<TppDrawText>();
        t->Left = chart->Left + column * width;
        t->Top = top;
        t->Width = width;
        t->Height = line;
        t->Text = std::move(text);
        t->Font = font;
        if (bold) t->Font.Style = fsBold;
        t->Component = chart->Component;
        t->PageBand = chart->PageBand;
        t->DataType = number ? TppDataType::dtDouble : TppDataType::dtString;
        if (number) {
            t->TextAlignment = TTextAlignment::taRightJustified;
            // The display format goes only with printed values; exact ones keep the default format
            // of the new text.
            if (values == ChartValues::Printed) t->DisplayFormat = d.DisplayFormat;
        }
        texts.push_back(std::move(t));
    };
    if (!d.Title.empty()) {
        add(0, d.Title, false, true);
        top += line;
    }
    // A scatter chart without a category title still needs a heading over its first column, hence
    // "x".
    add(0, d.Kind == ChartKind::Scatter && d.CategoryTitle.empty() ? "x" : d.CategoryTitle, false,
        true);
    for (size_t s = 0; s < d.Series.size(); ++s)
        add(static_cast<int>(s) + 1, d.Series[s].Name, false, true);
    top += line;
    const bool exact = values == ChartValues::Exact;
    // The categories set the number of rows. A series that is shorter, or has no value at a place,
    // leaves a gap there while the row still advances.
    for (size_t i = 0; i < d.Categories.size(); ++i, top += line) {
        const bool x =
            d.Kind == ChartKind::Scatter && !d.Series.empty() && i < d.Series[0].X.size();
        // In a scatter chart the first column holds numbers, taken from the first series' X when
        // exact and from the category text when printed. In other charts it is plain text.
        add(0, x && exact ? ExactText(d.Series[0].X[i]) : d.Categories[i], x, false);
        for (size_t s = 0; s < d.Series.size(); ++s) {
            const ChartSeriesData& series = d.Series[s];
            if (exact && i < series.Values.size() && series.Values[i])
                add(static_cast<int>(s) + 1, ExactText(*series.Values[i]), true, false);
            else if (!exact && i < series.Texts.size())
                add(static_cast<int>(s) + 1, series.Texts[i], true, false);
        }
    }
    return texts;
}

void BuildItemList(const TppPage& page, TReportItemList& list, TReportExportItems itemsToExport,
                   std::optional<ChartValues> chartsAsTexts) {
    list.clear();
    list.reserve(page.DrawCommandCount());
    for (int i = 0; i < page.DrawCommandCount(); ++i) {
        list.push_back(MakeItem(page.DrawCommand(i), i, itemsToExport));
        // The chart's own item stays in the list; its texts are added beside it.
        if (!chartsAsTexts || list.back()->ItemType != riChart) continue;
        for (auto& text : ChartDataTexts(page.DrawCommand(i), *chartsAsTexts)) {
            auto item = MakeItem(*text, i, itemsToExport);
            // The item points into this text, whose only other owner is the vector that goes away
            // after the loop, so the item must take it over.
            item->Normalized = std::move(text);
            list.push_back(std::move(item));
        }
    }

    // Comparing positions as numbers gives the order that keys of
    // zero-padded decimal text give for every position they can hold, and
    // stays right for positions they cannot (negative ones).
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a->Top != b->Top ? a->Top < b->Top : a->Left < b->Left;
    });
    int row = 0;
    for (size_t i = 0; i < list.size();) {
        // The limit counts from the row's first item, not from the previous one: tops 0, 1500 and
        // 2500 give rows 0, 0 and 1. The list must already be sorted by Top. The wider type avoids
        // overflow near the largest int, so the inner loop takes at least one item each time.
        long long limit = static_cast<long long>(list[i]->Top) + kRowTolerance;
        while (i < list.size() && list[i]->Top < limit)
            list[i++]->Row = row;
        ++row;
    }
    // Being stable, this sort leaves items with equal Row and Left in order of Top, and then in
    // the order they were added.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a->Row != b->Row ? a->Row < b->Row : a->Left < b->Left;
    });
}

// Items other than texts get a content box equal to their item box. For texts the content box is
// where the words really lie, which may reach outside the item box when the text is wider.
void MeasureItem(TReportItem& item) {
    item.ContentLeft = item.Left;
    item.ContentWidth = item.Width;
    item.ContentHeight = item.Height;
    auto* text = item.As<TppDrawText>();
    if (!text) return;

    int w = item.Width;
    int h = item.Height;
    // A word-wrapped text fills its box line by line, as a memo does: its
    // whole text measured as one line would reach far beyond the box.
    if (!text->IsMemo && !text->WordWrap) {
        TFont font = text->Font;
        font.PixelsPerInch = ScreenPixelsPerInch();
        FontService& fonts = FontService::Instance();
        w = ScreenPixelsToMicronsH(fonts.TextWidth(font, text->Text));
        h = ScreenPixelsToMicronsV(fonts.Metrics(font).Height);
    }
    int x = item.Left;
    // Uses the box as it was before AutoSize changes it. With Left 1000, Width 5000 and w 2000,
    // right alignment gives x 4000 and centring gives 2500.
    if (text->TextAlignment == TTextAlignment::taRightJustified)
        x = item.Left + item.Width - w;
    else if (text->TextAlignment == TTextAlignment::taCentered)
        x = item.Left + item.Width / 2 - w / 2;
    // An auto-sized one-line text shrinks or grows to its measured size. For a memo or wrapped
    // text w and h are still those of the box, so nothing changes.
    if (text->AutoSize) {
        item.Left = x;
        item.Width = w;
        item.Height = h;
    }
    item.ContentLeft = x;
    item.ContentWidth = w;
    item.ContentHeight = h;
}

void MeasureBarCode(TReportItem& item) {
    auto* barCode = item.As<TppDrawBarCode>();
    if (!barCode || !barCode->AutoSize) return;
    BarCodeSize size = repex::MeasureBarCode(barCode->Spec(), ScreenPixelsPerInch());
    // A bar code that stands upright runs its length down the page, so length and height trade
    // places.
    if (IsVertical(barCode->Orientation)) {
        item.Width = ScreenPixelsToMicronsH(size.Height);
        item.Height = ScreenPixelsToMicronsV(size.Length);
    } else {
        item.Width = ScreenPixelsToMicronsH(size.Length);
        item.Height = ScreenPixelsToMicronsV(size.Height);
    }
}

} // namespace repex
