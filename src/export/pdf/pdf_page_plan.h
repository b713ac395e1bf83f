// What a page's content stream needs besides the page's items, asked of the
// job's tables on the job's thread before the stream is written: the font
// resource of every text in the order the content shows them, the runs of
// the texts that need several fonts, the image XObjects it places and the
// bar codes' layout. With it a page's content is a function of the page
// alone, written on a worker thread (pdf_content.h) while the job registers
// the next page's fonts, and the same bytes whichever thread writes it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/framework/report_item.h"
#include "export/pdf/pdf_fonts.h"
#include "platform/barcode.h"

namespace repex {

// The font table's answers for one page. The fonts it names were registered
// before it was made and their records never change in the ways it reads,
// so it may be read on any thread while the table grows.
class TPDFPageFonts {
public:
    // The resource of the n-th text the content shows (texts, bar-code
    // texts, rich text as text, in drawing order), or kMixedRuns.
    int Resource(size_t n) const;
    // The runs of a text that needs more than one font, as TPDFFonts::Runs
    // gave them when the page was planned (a text not planned is a logic
    // error).
    const std::vector<TPDFFonts::TextRun>& Runs(const TFont& font, std::string_view utf8) const;
    std::string StringToken(int resource, std::string_view utf8) const;
    long double TextWidthPoints(int resource, const TFont& font, std::string_view utf8) const;
    // Width in points of a text in a resource, kMixedRuns included.
    long double TextWidth(int resource, const TFont& font, std::string_view utf8) const;
    bool SyntheticBold(int resource, const TFont& font) const;
    // The ink of a one-line text in a simple font, in points from its pen
    // start on the baseline (y upwards), from its glyphs' outlines; none
    // when it cannot be told (a composite font, a glyph from another face).
    struct LineInk {
        long double Left = 0, Right = -1, Bottom = 0, Top = -1;
        bool Empty() const { return Right < Left; }
    };
    std::optional<LineInk> InkOf(int resource, const TFont& font, std::string_view utf8) const;

    // Planning, on the job's thread.
    void AddResource(int resource) { resources_.push_back(resource); }
    // Asks the table for the runs of a text once (registering their fonts).
    void PlanRuns(TPDFFonts& fonts, const TFont& font, std::string_view utf8);
    // Takes the records of every font registered so far.
    void TakeTable(const TPDFFonts& fonts);

private:
    static std::string RunsKey(const TFont& font, std::string_view utf8);
    const TFontInfo& Info(int resource) const;

    std::vector<const TFontInfo*> table_; // owned by the job's TPDFFonts
    std::vector<int> resources_;
    std::map<std::string, std::vector<TPDFFonts::TextRun>, std::less<>> runs_;
};

struct TPDFPagePlan {
    int PageHeightPt = 0;
    bool RichTextAsImage = false;
    // The object of each image-like item in drawing order (0: the item shows
    // nothing).
    std::vector<int> Images;
    // The vector form of each bar code in drawing order.
    std::vector<BarCodeGeometry> BarCodes;
    // The plain text of each rich text written as text, in drawing order,
    // its LFs removed.
    std::vector<std::string> RichTexts;
    TPDFPageFonts Fonts;
    // A tagged page: the operator that opens each item's marked content
    // ("/P <</MCID 3>> BDC", "/Artifact BMC"), by its index in drawing
    // order; empty when the file is untagged.
    std::vector<std::string> Marks;
};

struct ChartText;
// A chart item's texts (none for another item), and the font the content
// shows one in.
const std::vector<ChartText>& ChartTexts(const TReportItem& item);
TFont ChartTextFont(const ChartText& text);

// Registers the fonts of a band sorted into drawing order and plans its
// content: everything but the images, which the caller adds once it has
// written them.
TPDFPagePlan PlanPageContent(TPDFFonts& fonts, const TReportBand& band, int pageHeightPt,
                             bool richTextAsImage);

} // namespace repex
