/*
 * Plans the fonts and texts of one page ahead of its content, then answers questions from that
 * plan. PlanPageContent walks the band twice: the first pass registers the items' fonts and lays
 * out bar codes and plain rich text, the second records one resource per text and the runs of
 * texts that need several fonts. TPDFPageFonts holds these answers, found by position or by font
 * and text, and throws a logic error when asked for something not planned. Its pointers to the
 * font records are taken last, once the page registers nothing more.
 */
#include "export/pdf/pdf_page_plan.h"

#include <cmath>
#include <stdexcept>

#include "device/draw_chart.h"
#include "export/framework/conversions.h"
#include "export/framework/rich_text_item.h"
#include "export/pdf/pdf_content.h"
#include "platform/codepage.h"
#include "platform/font_service.h"

namespace repex {

// The index runs on over text items, bar codes, charts and rich text alike, so a caller that skips
// one text gets a neighbour's resource for the rest of the page.
int TPDFPageFonts::Resource(size_t n) const {
    if (n >= resources_.size())
        throw std::logic_error("a PDF page's content shows a text its plan does not hold");
    return resources_[n];
}

// The NUL after each field keeps keys apart: without it, style 1 with charset 12 and style 11 with
// charset 2 would both read 112. The size is not in the key, so the same text at 9 and at 12
// points shares one entry.
std::string TPDFPageFonts::RunsKey(const TFont& font, std::string_view utf8) {
    // What TPDFFonts::Runs reads of the font: its name, style and character set.
    std::string key = font.Name;
    key += '\0';
    key += std::to_string(font.Style);
    key += '\0';
    key += std::to_string(font.Charset);
    key += '\0';
    key += utf8;
    return key;
}

void TPDFPageFonts::PlanRuns(TPDFFonts& fonts, const TFont& font, std::string_view utf8) {
    std::string key = RunsKey(font, utf8);
    if (runs_.find(key) != runs_.end()) return; // asked again, the same answer
    runs_.emplace(std::move(key), fonts.Runs(font, utf8));
}

// Finds only the exact string that was planned: a line cut differently, even by one character,
// throws. The reference stays valid while further runs are added, as a map does not move its
// entries.
const std::vector<TPDFFonts::TextRun>& TPDFPageFonts::Runs(const TFont& font,
                                                           std::string_view utf8) const {
    auto it = runs_.find(RunsKey(font, utf8));
    if (it == runs_.end())
        throw std::logic_error("a PDF page's content asks for the runs of a text not planned");
    return it->second;
}

// The position in table_ is the resource number. Records are pointed to, not copied, so they must
// stay at their addresses while the job registers more fonts.
void TPDFPageFonts::TakeTable(const TPDFFonts& fonts) {
    table_.clear();
    table_.reserve(fonts.Count());
    for (size_t i = 0; i < fonts.Count(); ++i)
        table_.push_back(&fonts.At(i));
}

const TFontInfo& TPDFPageFonts::Info(int resource) const {
    if (resource < 0 || size_t(resource) >= table_.size())
        throw std::logic_error("a PDF font resource " + std::to_string(resource) +
                               " is not in the page's table");
    return *table_[size_t(resource)];
}

std::string TPDFPageFonts::StringToken(int resource, std::string_view utf8) const {
    return FontStringToken(Info(resource), utf8);
}

long double TPDFPageFonts::TextWidthPoints(int resource, const TFont& font,
                                           std::string_view utf8) const {
    return FontTextWidthPoints(Info(resource), font, utf8);
}

long double TPDFPageFonts::TextWidth(int resource, const TFont& font, std::string_view utf8) const {
    if (resource != TPDFFonts::kMixedRuns) return TextWidthPoints(resource, font, utf8);
    long double sum = 0;
    for (const TPDFFonts::TextRun& run : Runs(font, utf8))
        sum += TextWidthPoints(run.Resource, font, run.Text);
    return sum;
}

bool TPDFPageFonts::SyntheticBold(int resource, const TFont& font) const {
    return resource >= 0 && FontSyntheticBold(Info(resource), font);
}

// Joins the glyph boxes along the line in thousandths of the em, then scales them to the font
// size. At size 12, a glyph from 50 to 600 with the pen at 500 covers 550 to 1100, which is 6.6 to
// 13.2 points.
std::optional<TPDFPageFonts::LineInk> TPDFPageFonts::InkOf(int resource, const TFont& font,
                                                           std::string_view utf8) const {
    // A reader draws a TrueType font's own glyphs (embedded, or the face the
    // name finds); a standard font's, a symbol font's and a slant it makes
    // up are its own.
    const TFontInfo& info = Info(resource);
    if (info.Composite || !info.IsTrueType) return std::nullopt;
    FontService& service = FontService::Instance();
    const FaceInfo& face = service.Face(font.Name, font.Style);
    if (face.SyntheticItalic || face.Symbol) return std::nullopt;
    TFont f1000;
    f1000.Name = font.Name;
    f1000.Style = font.Style;
    f1000.Charset = font.Charset;
    f1000.PixelsPerInch = 72;
    f1000.Size = 1000;
    LineInk ink;
    long double pen = 0; // thousandths of the em, as TextWidthPoints sums them
    bool any = false;
    auto add = [&](char32_t c) {
        const InkBox box = service.CharInk1000(f1000, c);
        if (!box.Known) return false;
        // A box with Right below Left has no ink: it leaves the bounds alone but still moves the
        // pen.
        if (box.Right >= box.Left) {
            const long double l = pen + box.Left, r = pen + box.Right;
            if (!any || l < ink.Left) ink.Left = l;
            if (!any || r > ink.Right) ink.Right = r;
            if (!any || box.Bottom < ink.Bottom) ink.Bottom = box.Bottom;
            if (!any || box.Top > ink.Top) ink.Top = box.Top;
            any = true;
        }
        pen += service.CharWidth1000(f1000, c);
        return true;
    };
    for (char32_t c : Utf8ToUtf32(utf8))
        if (!add(c)) return std::nullopt;
    // Text without ink gives an empty box, which differs from nullopt, where the ink cannot be
    // told.
    if (!any) return LineInk{};
    const long double scale = std::abs(font.Size) / 1000.0L;
    ink.Left *= scale, ink.Right *= scale, ink.Bottom *= scale, ink.Top *= scale;
    return ink;
}

namespace {

// Arial 9, the font of rich text written as plain text.
TFont RichTextFont() {
    TFont arial;
    arial.Name = "Arial";
    arial.Size = 9;
    return arial;
}

TFont BarCodeTextFont(const BarCodeGeometry& g, const BarCodeText& t) {
    TFont font = g.Font;
    // Rounds to a whole size, halves away from zero: 7.5 becomes 8.
    font.Size = static_cast<int>(std::lround(t.Size));
    return font;
}

} // namespace

// The fonts are registered in the order the page's content always asked for
// them: every item's in drawing order first, then those the content asks
// again (bar-code texts, rich text) and the runs of the texts that need
// several fonts, so the resources and the composite fonts' glyphs come out
// as they did when the content was written on the job's thread.
const std::vector<ChartText>& ChartTexts(const TReportItem& item) {
    // A static list, so that the reference returned for an item without a chart outlives the call.
    static const std::vector<ChartText> none;
    const auto* chart = item.As<TppDrawChart>();
    return chart && chart->Chart ? chart->Chart->Texts : none;
}

TFont ChartTextFont(const ChartText& text) {
    TFont font = text.Font;
    font.Size = std::abs(font.Size);
    return font;
}

TPDFPagePlan PlanPageContent(TPDFFonts& fonts, const TReportBand& band, int pageHeightPt,
                             bool richTextAsImage) {
    TPDFPagePlan plan;
    plan.PageHeightPt = pageHeightPt;
    plan.RichTextAsImage = richTextAsImage;
    // One entry per text item that holds a TppDrawText. The second pass takes them by counter, so
    // both passes must leave out the same items.
    std::vector<int> textResources;
    for (const TReportItem* item : band) {
        if (item->ItemType == riText) {
            const auto* text = item->As<TppDrawText>();
            if (!text) continue;
            std::string joined;
            textResources.push_back(fonts.RegisterText(text->Font, SourceTextOf(*text, joined)));
        } else if (item->ItemType == riBarCode) {
            const auto* barCode = item->As<TppDrawBarCode>();
            // A bar code item without its data still gets an empty geometry, which keeps BarCodes
            // in step with the items counted by nextBarCode.
            BarCodeGeometry g =
                barCode ? BarCodeVectorsInBox(barCode->Spec(), item->Width, item->Height)
                        : BarCodeGeometry{};
            for (const BarCodeText& t : g.Texts)
                fonts.RegisterText(BarCodeTextFont(g, t), t.Text);
            plan.BarCodes.push_back(std::move(g));
        } else if (item->ItemType == riChart) {
            for (const ChartText& t : ChartTexts(*item))
                fonts.RegisterText(ChartTextFont(t), t.Text);
        } else if (item->ItemType == riRichText) {
            fonts.RegisterFont(TFont{});
            if (!richTextAsImage) {
                // With the LFs gone only CRs part the lines: "a\r\nb" becomes "a\rb", which the
                // second pass splits at the CR.
                plan.RichTexts.push_back(ReplaceAllText(RichTextPlainText(*item), "\n", ""));
                TFont arial9;
                arial9.Size = 9;
                fonts.RegisterText(arial9, plan.RichTexts.back());
            }
        }
    }
    TPDFPageFonts& answers = plan.Fonts;
    size_t nextText = 0, nextBarCode = 0, nextRichText = 0;
    for (const TReportItem* item : band) {
        if (item->ItemType == riText && item->As<TppDrawText>()) {
            const auto& text = *item->As<TppDrawText>();
            const int resource = textResources[nextText++];
            answers.AddResource(resource);
            if (resource != TPDFFonts::kMixedRuns) continue;
            std::string joined;
            const std::string& source = SourceTextOf(text, joined);
            for (const std::string& line : SplitLines(source))
                answers.PlanRuns(fonts, text.Font, line);
            // The whole Text is planned besides its lines, as runs are found by the exact string
            // only.
            if ((text.Font.Style & fsUnderline) &&
                text.TextAlignment == TTextAlignment::taRightJustified)
                answers.PlanRuns(fonts, text.Font, text.Text);
        } else if (item->ItemType == riBarCode) {
            const BarCodeGeometry& g = plan.BarCodes[nextBarCode++];
            for (const BarCodeText& t : g.Texts) {
                const TFont font = BarCodeTextFont(g, t);
                const int resource = fonts.RegisterText(font, t.Text);
                answers.AddResource(resource);
                if (resource == TPDFFonts::kMixedRuns) answers.PlanRuns(fonts, font, t.Text);
            }
        } else if (item->ItemType == riChart) {
            for (const ChartText& t : ChartTexts(*item)) {
                const TFont font = ChartTextFont(t);
                const int resource = fonts.RegisterText(font, t.Text);
                answers.AddResource(resource);
                if (resource == TPDFFonts::kMixedRuns) answers.PlanRuns(fonts, font, t.Text);
            }
        } else if (item->ItemType == riRichText && !richTextAsImage) {
            const std::string& plain = plan.RichTexts[nextRichText++];
            const TFont arial = RichTextFont();
            const int resource = fonts.RegisterText(arial, plain);
            answers.AddResource(resource);
            if (resource != TPDFFonts::kMixedRuns) continue;
            size_t start = 0;
            // Goes one step past the end so that the last line is planned too: for "ab\rc", i = 2
            // plans "ab" and i = 4, the size, plans "c".
            for (size_t i = 0; i <= plain.size(); ++i)
                if (i == plain.size() || plain[i] == '\r') {
                    answers.PlanRuns(fonts, arial,
                                     std::string_view(plain).substr(start, i - start));
                    start = i + 1;
                }
        }
    }
    // Has to follow the last RegisterText and PlanRuns, which can add fonts: a resource registered
    // later would be outside table_ and make Info throw.
    answers.TakeTable(fonts);
    return plan;
}

} // namespace repex
