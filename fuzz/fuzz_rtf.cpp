// Feeds arbitrary bytes to the RTF reader (both syntaxes) and to the
// rich-text model: loading, ranges, plain text, writing back and layout.
// Besides the sanitizers it checks that what the model writes reads back to
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/errors.h"
#include "richtext/rich_text_document.h"
#include "richtext/rich_text_layout.h"
#include "richtext/rich_text_range.h"
#include "richtext/rtf_parser.h"

namespace {

using namespace repex;

// A canvas that keeps nothing: drawing is exercised down to the text calls.
class NullCanvas : public TCanvas {
public:
    void Line(int, int, int, int) override {}
    void Rectangle(const TRect&) override {}
    void RoundRect(const TRect&, int, int) override {}
    void Ellipse(const TRect&) override {}
    void FillRect(const TRect&) override {}
    void TextOut(int, int, std::string_view) override {}
    void StretchDraw(const TRect&, const Bitmap&) override {}
    void CopyRect(const TRect&, const Bitmap&, const TRect&) override {}
};

void ReadTokens(std::string_view rtf, TRTFSyntax syntax) {
    try {
        TRTFParser parser(rtf, syntax);
        // Every token consumes input, so the count is bounded by the size.
        size_t tokens = 0;
        while (parser.TokenType != rtEnd) {
            if (++tokens > rtf.size() + 2) std::abort();
            if (parser.TokenType == rtControlWord) {
                try {
                    if (parser.Token == "f") parser.FontNameOf(parser.Param);
                    if (parser.Token == "cf") parser.ColorOf(parser.Param);
                } catch (const InputError&) {
                }
            }
            parser.NextToken();
        }
    } catch (const InputError&) {
    }
}

} // namespace

// fontconfig keeps the patterns pango and the font service look fonts up
// with (one set per distinct font name the inputs make up) past the end of
// the process; the system library has no frame pointers, so it is named whole.
// The font service likewise keeps a FreeType allocation for the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libfreetype.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rtf(reinterpret_cast<const char*>(data), size);
    ReadTokens(rtf, TRTFSyntax::Classic);
    ReadTokens(rtf, TRTFSyntax::Standard);
    RichTextDocument doc;
    try {
        doc = RichTextDocument::Load(rtf);
    } catch (const InputError&) {
        return 0;
    }
    const int n = doc.CharCount();
    const int a = n > 0 ? int(size % size_t(n + 1)) : 0;
    const int b = a + (n - a) / 2;
    std::string text = doc.PlainText(a, b);
    if (text.find("\r\r\n") != std::string::npos) std::abort();

    // What the model writes it must read back to the same text.
    std::string written = doc.ToRtf(a, b);
    RichTextDocument again = RichTextDocument::Load(written);
    if (again.PlainText() != text) std::abort();
    (void)RichTextRangeRtf(rtf, a, b);

    RichTextDocument cut = doc;
    cut.Delete(a, b);
    if (cut.CharCount() != n - (b - a)) std::abort();

    if (size < 2048) {
        (void)RichTextHeight(doc, 0, n, 50000);
        (void)RichTextFit(doc, a, 30000, 10000);
        NullCanvas canvas;
        DrawRichText(canvas, doc, 0, n, TRect{0, 0, 300, 200}, 96);
    }
    return 0;
}
