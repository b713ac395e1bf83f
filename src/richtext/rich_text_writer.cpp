// Writes a range of the rich-text model back as a complete RTF document, as
// the control saves its content: header, font table, colour table, then one
// "\pard" paragraph after another with "\plain"-based character formatting.
#include <algorithm>
#include <charconv>

#include "platform/codepage.h"
#include "platform/font.h"
#include "platform/settings.h"
#include "richtext/rich_text_document.h"
#include "richtext/rtf_escapes.h"

namespace repex {

namespace {

std::string Number(int n) {
    // The longest int, "-2147483648", takes 11 characters, so the buffer is large enough and the
    // error code needs no test.
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    return std::string(buf, end);
}

// Keeps a reference to the document, which must outlive the writer. Table entries are only added
// at the end, so a number once given out stays valid.
class RtfWriter {
public:
    explicit RtfWriter(const RichTextDocument& doc)
        : doc_(doc), ansiCodePage_(Settings().AnsiCodePage) {}

    std::string Write() {
        // Numbers the fonts and colours in document order. The body is built before the tables are
        // written, so they hold every number the runs refer to.
        CollectTables();
        std::string body;
        for (const auto& p : doc_.Paragraphs())
            WriteParagraph(body, p);
        std::string out = "{\\rtf1\\ansi\\ansicpg" + Number(ansiCodePage_) + "\\deff0";
        WriteFontTable(out);
        WriteColorTable(out);
        out += "\\viewkind4\\uc1 ";
        out += body;
        out += "}\r\n";
        return out;
    }

private:
    struct Font {
        std::string Name;
        int Charset;
    };

    void CollectTables() {
        // The model's default font takes number 0, the one "\deff0" names, even if no run uses it.
        FontIndex(RichCharFormat().FontName, 0);
        for (const auto& p : doc_.Paragraphs()) {
            for (const auto& run : p.Runs) {
                FontIndex(run.Format.FontName, run.Format.Charset);
                // Black gets no entry, because WriteRun writes no "\cf" for it; the two tests must
                // stay alike.
                if (ResolveColor(run.Format.Color) != clBlack) ColorIndex(run.Format.Color);
                if (run.Format.HasHighlight) ColorIndex(run.Format.Highlight);
            }
        }
    }

    int FontIndex(const std::string& name, int charset) {
        for (size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i].Name == name && fonts_[i].Charset == charset) return int(i);
        fonts_.push_back({name, charset});
        return int(fonts_.size()) - 1;
    }

    // Colour numbers from 1; 0 is the automatic colour.
    int ColorIndex(TColor c) {
        // Resolving first lets two values that stand for one colour share an entry. The first
        // colour gets 1, the next new one 2, and asking for the first again gives 1.
        c = ResolveColor(c);
        auto it = std::find(colors_.begin(), colors_.end(), c);
        if (it != colors_.end()) return int(it - colors_.begin()) + 1;
        colors_.push_back(c);
        return int(colors_.size());
    }

    int CodePageOf(int charset) const {
        // This page is the one "\ansicpg" announces, so a reader decodes the bytes with the page
        // that encoded them.
        if (charset == ANSI_CHARSET || charset == DEFAULT_CHARSET) return ansiCodePage_;
        return CharsetToCodePage(charset);
    }

    void WriteFontTable(std::string& out) {
        out += "{\\fonttbl";
        for (size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + Number(int(i)) + "\\fnil\\fcharset" + Number(fonts_[i].Charset) + " ";
            AppendText(out, fonts_[i].Name, CodePageOf(fonts_[i].Charset));
            out += ";}";
        }
        out += "}\r\n";
    }

    void WriteColorTable(std::string& out) {
        // The lone ";" is entry 0, the automatic colour, so the colours that follow match the
        // numbers of ColorIndex.
        out += "{\\colortbl ;";
        for (TColor c : colors_)
            out += "\\red" + Number(RedOf(c)) + "\\green" + Number(GreenOf(c)) + "\\blue" +
                   Number(BlueOf(c)) + ";";
        out += "}\r\n";
    }

    void WriteParagraph(std::string& out, const RichParagraph& p) {
        const RichParaFormat& f = p.Format;
        // Sets every paragraph property back to its default, so left alignment and zero measures
        // need no word of their own.
        out += "\\pard";
        switch (f.Alignment) {
        case RichAlignment::Right:
            out += "\\qr";
            break;
        case RichAlignment::Center:
            out += "\\qc";
            break;
        case RichAlignment::Justify:
            out += "\\qj";
            break;
        case RichAlignment::Left:
            break;
        }
        auto measure = [&](const char* word, int v) {
            if (v != 0) out += std::string("\\") + word + Number(v);
        };
        measure("li", f.LeftIndent);
        measure("ri", f.RightIndent);
        measure("fi", f.FirstIndent);
        measure("sb", f.SpaceBefore);
        measure("sa", f.SpaceAfter);
        if (f.LineSpacing != 0)
            out += "\\sl" + Number(f.LineSpacing) + "\\slmult" + (f.LineMultiple ? "1" : "0");
        for (const auto& tab : f.Tabs) {
            // The kind has to stand before "\tx", as it applies to the next position; a left tab
            // needs no word.
            switch (tab.Kind) {
            case RichTabKind::Right:
                out += "\\tqr";
                break;
            case RichTabKind::Center:
                out += "\\tqc";
                break;
            case RichTabKind::Decimal:
                out += "\\tqdec";
                break;
            case RichTabKind::Left:
                break;
            }
            out += "\\tx" + Number(tab.Position);
        }
        for (const auto& run : p.Runs)
            WriteRun(out, run);
        // A last paragraph without a mark gets none, or reading the result back would end it with
        // a mark it never had.
        if (p.HasEnd) out += "\\par\r\n";
    }

    void WriteRun(std::string& out, const RichRun& run) {
        const RichCharFormat& f = run.Format;
        // Clears the formatting of the run before, so only switches that are on are written.
        out += "\\plain\\f" + Number(FontIndex(f.FontName, f.Charset)) + "\\fs" +
               Number(f.SizeHalfPoints);
        if (f.Bold) out += "\\b";
        if (f.Italic) out += "\\i";
        if (f.Underline) out += "\\ul";
        if (f.StrikeOut) out += "\\strike";
        if (ResolveColor(f.Color) != clBlack) out += "\\cf" + Number(ColorIndex(f.Color));
        if (f.HasHighlight) out += "\\highlight" + Number(ColorIndex(f.Highlight));
        // Ends the last control word and is not part of the text; without it, "12" after "\fs24"
        // would read as "\fs2412".
        out += " ";
        AppendText(out, run.Text, CodePageOf(f.Charset));
    }

    // ASCII as it stands (with "\", "{" and "}" escaped); other characters as
    // "\'hh" when the font's single-byte code page holds them, else as "\uN"
    // with the code page's byte or "?" as the fallback for older readers.
    static void AppendText(std::string& out, std::string_view utf8, int codePage) {
        const bool singleByte = !IsDoubleByteCodePage(codePage) && codePage != 65001;
        std::u32string chars = Utf32(utf8);
        for (char32_t c : chars) {
            if (c == '\t') {
                out += "\\tab ";
            } else if (c == '\v') {
                out += "\\line ";
            } else if (c < 0x20) {
                // Other control characters have no place in RTF text and are dropped.
                continue;
            } else if (!AppendRtfAscii(out, c)) {
                std::string one;
                AppendUtf8(one, c);
                std::string bytes = singleByte && CanEncode(one, codePage)
                                        ? EncodeToCodePage(one, codePage)
                                        : std::string();
                // Only a byte that reads back as the same character will do
                // (a symbol font's code page folds U+F0xx onto its bytes).
                if (bytes.size() == 1 && DecodeFromCodePage(bytes, codePage) == one) {
                    AppendRtfHex(out, uint8_t(bytes[0]));
                    continue;
                }
                AppendRtfUnicode(out, c, " ?");
            }
        }
    }

    static std::u32string Utf32(std::string_view utf8) { return Utf8ToUtf32(utf8); }

    const RichTextDocument& doc_;
    int ansiCodePage_;
    std::vector<Font> fonts_;
    std::vector<TColor> colors_;
};

} // namespace

// The cut-out range is a temporary that lives until the whole expression ends, so the writer's
// reference to it holds throughout Write.
std::string RichTextDocument::ToRtf(int start, int end) const {
    return RtfWriter(Range(start, end)).Write();
}

} // namespace repex
