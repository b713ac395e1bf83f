// Helpers of the engine tests: a device that records what it is handed, a
// fixed-pitch text measure that pins layouts down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/draw_chart.h"
#include "device/page.h"
#include "engine/generation/text_measurer.h"

namespace repex::test {

// Every character is 2 mm wide and every line 5 mm high.
class FixedMeasurer : public TextMeasurer {
public:
    // Lengths are in thousandths of a millimetre, so a character adds 2000. UTF-8 continuation
    // bytes (10xxxxxx) are skipped, which counts code points rather than bytes: "Mü" is three
    // bytes but two characters, 4000 wide. The font plays no part.
    int TextWidth(const TFont&, std::string_view utf8) override {
        int chars = 0;
        for (unsigned char c : utf8)
            chars += (c & 0xC0) != 0x80;
        return chars * 2000;
    }
    int LineHeight(const TFont&) override { return 5000; }
};

// AcceptPage fills this by position in a braced list, so the order of the fields here must stay
// the order of the values there.
struct RecordedText {
    std::string Text;
    // The lines as wrapped by the layout; Text keeps the unwrapped string.
    std::vector<std::string> Lines;
    int Left, Top, Width, Height;
    TppDataType DataType;
    bool IsMemo;
    TppPageBand PageBand = TppPageBand::Body;
    TColor FontColor = clBlack;
    TFontStyles FontStyle = 0;
    TColor Color = clWhite;
    bool Transparent = true;
};

struct RecordedPage {
    int PageNo = 0, PageCount = 0;
    bool LastPage = false, Final = true, Message = false;
    std::vector<RecordedText> Texts;
    struct RichRange {
        int Start, End, Top, Height;
    };
    std::vector<RichRange> RichTexts;
    int Commands = 0;
    std::vector<std::shared_ptr<const ChartDrawing>> Charts;
    // Each text is closed with "|", so a search for "of 3|" cannot match "of 30".
    std::string AllText() const {
        std::string s;
        for (const RecordedText& t : Texts)
            s += t.Text + "|";
        return s;
    }
};

// Records the pages it is handed (message pages too, flagged).
class ProbeDevice : public TppDevice {
public:
    std::string DeviceTypeName() const override { return "Probe"; }
    void AcceptPage(TppPage& page) override {
        TppDevice::AcceptPage(page);
        RecordedPage r;
        r.PageNo = page.AbsolutePageNo;
        r.PageCount = page.AbsolutePageCount;
        r.LastPage = page.LastPage;
        r.Final = page.Final;
        r.Message = IsMessagePage();
        r.Commands = page.DrawCommandCount();
        for (int i = 0; i < page.DrawCommandCount(); ++i)
            if (auto* t = dynamic_cast<TppDrawText*>(&page.DrawCommand(i)))
                r.Texts.push_back({t->Text, t->WrappedText, t->Left, t->Top, t->Width, t->Height,
                                   t->DataType, t->IsMemo, t->PageBand, t->Font.Color,
                                   t->Font.Style, t->Color, t->Transparent});
            else if (auto* c = dynamic_cast<TppDrawChart*>(&page.DrawCommand(i)))
                r.Charts.push_back(c->Chart);
            else if (auto* rt = dynamic_cast<TppDrawRichText*>(&page.DrawCommand(i)))
                r.RichTexts.push_back({rt->StartCharPos, rt->EndCharPos, rt->Top, rt->Height});
        pages.push_back(std::move(r));
    }
    std::vector<RecordedPage> FinalPages() const {
        std::vector<RecordedPage> out;
        for (const RecordedPage& p : pages)
            if (!p.Message) out.push_back(p);
        return out;
    }
    std::vector<RecordedPage> pages;
};

} // namespace repex::test
