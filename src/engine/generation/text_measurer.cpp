/*
 * Turns text into the lines that fit a width, and measures a font through the font service.
 * WrapText splits the text at its line breaks and hands each non-empty paragraph to WrapParagraph,
 * which asks the measurer for a width after nearly every character. Widths and heights leave
 * FontTextMeasurer in micrometres, so the wrap width must be in the measurer's unit too.
 */
#include "engine/generation/text_measurer.h"

#include <cmath>

#include "platform/font_service.h"
#include "platform/settings.h"
#include "platform/units.h"

namespace repex {

namespace {

// Widths are taken at this fine resolution so that rounding to whole pixels costs little: one
// pixel is about 21 micrometres.
constexpr int kMeasureDpi = 1200;

// Length of the UTF-8 sequence that starts with byte c.
size_t SequenceLength(unsigned char c) {
    // A stray continuation byte or invalid lead byte counts as one byte, so a scan over malformed
    // text still advances.
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

char32_t DecodeAt(std::string_view s, size_t i, size_t n) {
    unsigned char c = s[i];
    if (n == 1) return c;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t v = c & (0x3F >> (n - 1));
    for (size_t k = 1; k < n && i + k < s.size(); ++k)
        v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return v;
}

// Ideographs and kana may break anywhere, as CJK text has no blanks.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

void WrapParagraph(TextMeasurer& m, const TFont& font, std::string_view para, int width,
                   std::vector<std::string>& out) {
    // Greedy: extend the line by one break opportunity at a time.
    size_t lineStart = 0;
    while (lineStart < para.size()) {
        size_t lastBreak = std::string_view::npos; // end of the text before the break
        size_t resume = 0;                         // where the next line starts
        size_t i = lineStart;
        size_t fitEnd = lineStart;
        while (i < para.size()) {
            size_t n = SequenceLength(static_cast<unsigned char>(para[i]));
            char32_t c = DecodeAt(para, i, n);
            size_t next = std::min(i + n, para.size());
            if (c == ' ' || c == '\t') {
                // The line ends before the blank and the next starts after it, so the blank prints
                // on neither.
                lastBreak = i;
                resume = next;
            } else if (BreaksAnywhere(c) && i > lineStart) {
                lastBreak = i;
                resume = i;
            }
            // A space never overflows the line. With room for nine equal-width characters, "aaaa
            // bbbb cccc" passes the space at 9 and stops at the first c, giving "aaaa bbbb" and
            // resuming at 10.
            if (c != ' ' && m.TextWidth(font, para.substr(lineStart, next - lineStart)) > width)
                break;
            fitEnd = next;
            if (BreaksAnywhere(c)) {
                lastBreak = next;
                resume = next;
            }
            i = next;
        }
        if (i >= para.size()) {
            size_t end = para.find_last_not_of(' ');
            out.emplace_back(para.substr(lineStart, end == std::string_view::npos || end < lineStart
                                                        ? 0
                                                        : end + 1 - lineStart));
            return;
        }
        size_t end, start;
        // A break at the line's very start is not taken, as it would give an empty line.
        if (lastBreak != std::string_view::npos && lastBreak > lineStart) {
            end = lastBreak;
            start = resume;
        } else {
            // One word wider than the line: cut it where it stops fitting
            // (at least one character, so the loop always advances).
            end = fitEnd > lineStart
                      ? fitEnd
                      : lineStart + SequenceLength(static_cast<unsigned char>(para[lineStart]));
            start = end;
        }
        std::string_view line = para.substr(lineStart, end - lineStart);
        size_t trim = line.find_last_not_of(' ');
        out.emplace_back(trim == std::string_view::npos ? std::string_view()
                                                        : line.substr(0, trim + 1));
        // Further spaces at the break are skipped, so no wrapped line starts with one; tabs stay.
        while (start < para.size() && para[start] == ' ')
            ++start;
        lineStart = start;
    }
}

} // namespace

int FontTextMeasurer::TextWidth(const TFont& font, std::string_view utf8) {
    TFont f = font;
    f.PixelsPerInch = kMeasureDpi;
    int px = FontService::Instance().TextWidth(f, utf8);
    return PixelsToMicrons(px, kMeasureDpi);
}

int FontTextMeasurer::LineHeight(const TFont& font) {
    TFont f = font;
    // Unlike widths, heights follow the screen's resolution, and the same value must convert them
    // back.
    f.PixelsPerInch = ScreenPixelsPerInch();
    int px = FontService::Instance().Metrics(f).Height;
    return PixelsToMicrons(px, f.PixelsPerInch);
}

std::vector<std::string> WrapText(TextMeasurer& measurer, const TFont& font, std::string_view text,
                                  int width, bool wordWrap) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The test includes the end so that empty text still gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        std::string_view para = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!wordWrap || para.empty())
            lines.emplace_back(para);
        else
            WrapParagraph(measurer, font, para, width, lines);
        if (end == std::string_view::npos) break;
        // CR LF counts as one break: "a\r\n\r\nb" gives "a", "" and "b".
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        if (start == text.size()) break; // a final line break opens no empty line
    }
    return lines;
}

} // namespace repex
