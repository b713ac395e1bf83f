#include "export/text/text_file_device.h"

#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font_service.h"
#include "platform/font_substitution.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Width and height in screen pixels of "0" in a font.
TSize ZeroExtent(TFont font) {
    // Measured at screen resolution because the callers convert the result back with the
    // ScreenPixelsToMicrons functions.
    font.PixelsPerInch = ScreenPixelsPerInch();
    if (font.Size < 0) font.Size = -font.Size;
    FontService& fonts = FontService::Instance();
    return {fonts.TextWidth(font, "0"), fonts.Metrics(font).Height};
}

TFont CourierNew(int size) {
    TFont font;
    font.Name = "Courier New";
    font.Size = size;
    return font;
}

// A Wingdings text (a check box) holds glyph codes, not characters: each
// box code becomes the box character where the file's code page holds it
// (UTF-8 does), else "X" for a marked box and a blank for an empty one.
std::string WingdingsText(const std::string& text, int codePage) {
    std::string out;
    for (char32_t c : Utf8ToUtf32(text)) {
        const char32_t box = WingdingsStandIn(c);
        std::string shown;
        AppendUtf8(shown, box);
        if (box != c && !CanEncode(shown, codePage)) shown = box == U'\u2610' ? " " : "X";
        out += shown;
    }
    return out;
}

} // namespace

std::vector<TGridText> TppReportTextFileDevice::BuildTextList(const TppPage& page) {
    std::vector<TGridText> texts;
    // The first text's font decides the grid font; it travels with the
    // entry through the sort.
    for (int i = 0; i < page.DrawCommandCount(); ++i) {
        const auto* t = dynamic_cast<const TppDrawText*>(&page.DrawCommand(i));
        if (!t) {
            // A chart is its title and a line per category.
            int row = -1, lastTop = 0;
            for (const auto& cell : ChartDataTexts(page.DrawCommand(i), ChartValues::Printed)) {
                if (row < 0 || cell->Top != lastTop) ++row;
                lastTop = cell->Top;
                texts.push_back({cell->Top, cell->Left, cell->Width, cell->Text,
                                 cell->TextAlignment, false, -1, row, page.DrawCommand(i).Top});
            }
            continue;
        }
        if (t->WrappedText.empty()) {
            const bool symbols = IsWingdings(ToLowerAscii(Trim(t->Font.Name)));
            texts.push_back({t->Top, t->Left, t->Width,
                             symbols ? WingdingsText(t->Text, Settings().AnsiCodePage) : t->Text,
                             t->TextAlignment, t->AutoSize});
            continue;
        }
        const int h = ScreenPixelsToMicronsV(ZeroExtent(t->Font).Height);
        for (size_t k = 0; k < t->WrappedText.size(); ++k)
            texts.push_back({t->Top + static_cast<int>(k) * h, t->Left, t->Width,
                             WithoutWrapMarkers(t->WrappedText[k]), t->TextAlignment, false, i});
    }
    SortGridTexts(texts);
    return texts;
}

void TppReportTextFileDevice::CalcCharacterGrid(const TppPage& page, const TFont& firstFont) {
    int size = GridFontSize;
    if (AutoFontSize) {
        const int w8 = ZeroExtent(CourierNew(8)).Width;
        const int w10 = ZeroExtent(CourierNew(10)).Width;
        const int w = ZeroExtent(firstFont).Width;
        // Widths are compared, not point sizes: if the 8 and 10 point zeros are 7 and 8 pixels
        // wide, a first font with a 9 pixel zero gets 12.
        size = w <= w8 ? 8 : w <= w10 ? 10 : 12;
    }
    const TSize zero = ZeroExtent(CourierNew(size));
    if (GridFromFont) {
        CellWidth = ScreenPixelsToMicronsH(zero.Width);
        CellHeight = ScreenPixelsToMicronsV(zero.Height);
        if (CellWidth <= 0 || CellHeight <= 0)
            throw PrintError("Report Emulation Text File: the grid font of " +
                             std::to_string(size) + " points has no size.");
        // The division drops a partial cell at the edge: a width of 210000 with cells of 2117
        // gives 99 characters.
        CharsPerLine = page.PageDef.mmWidth / CellWidth;
        LinesPerPage = page.PageDef.mmHeight / CellHeight;
    } else {
        if (CharsPerLine <= 0 || LinesPerPage <= 0)
            throw PrintError("Report Emulation Text File: " + std::to_string(CharsPerLine) +
                             " characters per line and " + std::to_string(LinesPerPage) +
                             " lines per page do not make a grid.");
        CellWidth = page.PageDef.mmWidth / CharsPerLine;
        CellHeight = page.PageDef.mmHeight / LinesPerPage;
        // More characters than micrometres would round a cell down to 0, and RenderTextGrid
        // divides by both sizes.
        if (CellWidth <= 0 || CellHeight <= 0)
            throw PrintError("Report Emulation Text File: the page is too small for " +
                             std::to_string(CharsPerLine) + " by " + std::to_string(LinesPerPage) +
                             " characters.");
    }
}

void TppReportTextFileDevice::BeginJob() {
    TppFileDevice::BeginJob();
    // A fresh record for each job, so that losses of an earlier job are not reported again.
    loss_ = TCodePageLoss(Settings().AnsiCodePage,
                          "Export with --codepage 65001 for a UTF-8 text file");
}

void TppReportTextFileDevice::FinishJob() {
    loss_.Report(FileName());
    TppFileDevice::FinishJob();
}

void TppReportTextFileDevice::AcceptPage(TppPage& page) {
    TppFileDevice::AcceptPage(page);
    if (PageRequested() && !IsMessagePage()) WritePage(page);
}

void TppReportTextFileDevice::WritePage(const TppPage& page) {
    std::vector<TGridText> texts = BuildTextList(page);
    if (texts.empty()) return;
    // The font of the top-most, then left-most text.
    const TppDrawText* first = nullptr;
    std::string firstKey;
    for (int i = 0; i < page.DrawCommandCount(); ++i) {
        const auto* t = dynamic_cast<const TppDrawText*>(&page.DrawCommand(i));
        if (!t) continue;
        std::string key = TextGridKey({t->Top, t->Left, 0, {}, {}, false});
        if (!first || key < firstKey) {
            first = t;
            firstKey = key;
        }
    }
    // A page of charts alone takes the grid of the default font.
    CalcCharacterGrid(page, first ? first->Font : TFont{});
    for (TGridText& t : texts)
        if (t.ChartRow >= 0) t.Top = t.ChartTop + t.ChartRow * CellHeight;
    // The lines of a memo in a font smaller than the grid's would share rows.
    SeparateWrappedLines(texts, CellHeight);
    SortGridTexts(texts);
    for (const TGridText& t : texts)
        loss_.Check(t.Text);
    TTextGrid grid{CellWidth, CellHeight, CharsPerLine, LinesPerPage};
    const TDisplayCells cells(Settings().AnsiCodePage);
    Output().Write(ToAnsi(RenderTextGrid(texts, grid, page.LastPage, cells)));
}

} // namespace repex
