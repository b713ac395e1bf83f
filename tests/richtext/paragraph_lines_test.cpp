// A long paragraph broken a window at a time gives exactly the lines of one
// layout of it: from its start, from any line start a page break gives, and
// for a piece cut out of it.
#include "richtext/paragraph_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rich_text_document.h"

namespace repex {
namespace {

// Compares two ways of breaking a paragraph into lines: BreakLines, which works with a window of
// characters, and OneLayout, which lays out the same range at once and serves as the expected
// answer. Cases supplies the RTF bodies, and the first test runs them over widths, windows and
// starting positions. The second test stops BreakLines early through its callback and expects the
// lines given so far to be final. Line ends are positions in the paragraph, so results from
// different starts share one scale.
std::string Word(int letters, char c = 'x') {
    return std::string(static_cast<size_t>(letters), c);
}

// The lines of one pango layout of positions [from, to) of the paragraph.
std::vector<BrokenLine> OneLayout(const ParagraphText& text, int from, int to, double width,
                                  const RichCharFormat& mark) {
    const LaidParagraph laid = LayOutParagraph(text.Slice(from, to), width, mark);
    std::vector<BrokenLine> lines;
    // A slice counts its characters from zero, so from is added back to each line end: a line that
    // ends at 12 in the slice from 37 ends at 49 in the paragraph.
    for (const LaidLine& line : laid.Lines)
        lines.push_back({line.Height, from + line.EndChar});
    return lines;
}

struct Case {
    const char* Name;
    std::string Body; // one paragraph of RTF
    // The answer expected from ParagraphText::Windowable. Cases with false still go through both
    // comparisons, so BreakLines must give exact lines for them too.
    bool Windowable = true;
};

std::vector<Case> Cases() {
    const std::string words = "some words of normal text around it, ";
    return {
        {"one long word", Word(900)},
        {"long word among words", words + words + Word(700, 'm') + " " + words + words},
        {"fonts and sizes inside the word", Word(200) + "{\\f1\\fs40 " + Word(150, 'y') + "}{\\b " +
                                                Word(200, 'w') + "}" + Word(300, 'i') +
                                                "{\\f2\\fs16 " + words + "}"},
        {"line breaks inside",
         Word(300) + "\\line " + Word(250, 'k') + "\\line\\line " + Word(200)},
        {"first-line indent", "\\fi720\\li360\\ri500 " + Word(800)},
        {"hanging indent", "\\fi-360\\li720 " + Word(400) + " " + words + Word(400)},
        {"centred and spaced", "\\qc\\sl480\\slmult1 " + words + Word(600) + words},
        {"justified words only",
         "\\qj " + words + words + words + words + words + words + words + words + words + words},
        {"tabs", "\\li360 " + Word(200) + "\\tab " + Word(300) + "\\tab\\tab " + Word(200)},
        {"hanging indent and tabs", "\\fi-360\\li720 " + Word(300) + "\\tab " + Word(300), false},
        {"right to left", Word(300) + " \\u1513?\\u1500?\\u1493?\\u1501? " + Word(300), false},
        {"regional indicators", Word(300) + "\\u-10180?\\u-8730?\\u-10180?\\u-8729? " + Word(300),
         false},
    };
}

TEST(ParagraphLines, WindowsGiveTheLinesOfOneLayout) {
    const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}"
                             "{\\f2 Courier New;}}\\f0\\fs20 ";
    for (const Case& c : Cases()) {
        const RichTextDocument doc = RichTextDocument::Load(head + c.Body + "}");
        ASSERT_FALSE(doc.Paragraphs().empty());
        const RichParagraph& p = doc.Paragraphs().front();
        const ParagraphText text(p);
        EXPECT_EQ(text.Windowable(), c.Windowable) << c.Name;
        // The last run's format serves as that of the paragraph mark, so the body must yield at
        // least one run.
        const RichCharFormat& mark = p.Runs.back().Format;
        const int length = text.Length();
        for (double width : {85.0, 255.0}) {
            const std::vector<BrokenLine> whole = OneLayout(text, 0, length, width, mark);
            ASSERT_GT(whole.size(), 3u) << c.Name;
            // Starts: the paragraph's, a few of its line starts, and
            // positions that are no line start.
            std::vector<int> starts = {0, 37, length / 3};
            // The step keeps this to four starts at most: with 10 lines it is 10 / 4 + 1 = 3, and
            // i takes 0, 3 and 6. The last line is left out because its end is the paragraph's
            // end, with nothing after it to lay out.
            for (size_t i = 0; i + 1 < whole.size(); i += whole.size() / 4 + 1)
                starts.push_back(whole[i].EndChar);
            for (int window : {16, 40, 100}) {
                for (int from : starts) {
                    SCOPED_TRACE(testing::Message() << c.Name << ", width " << width << ", window "
                                                    << window << ", from " << from);
                    EXPECT_EQ(BreakLines(text, from, length, width, mark, window),
                              from == 0 ? whole : OneLayout(text, from, length, width, mark));
                    const int to = from + (length - from) * 2 / 3;
                    // The piece stops inside the paragraph, so the format of its last character
                    // takes the place of the mark's. With length 900 and from 37, to is 37 + 863 *
                    // 2 / 3 = 612 and the format comes from position 611.
                    const RichCharFormat& pieceMark = text.FormatAt(to - 1);
                    EXPECT_EQ(BreakLines(text, from, to, width, pieceMark, window),
                              OneLayout(text, from, to, width, pieceMark));
                }
            }
        }
    }
}

TEST(ParagraphLines, EnoughEndsTheWorkWithExactLines) {
    const RichTextDocument doc = RichTextDocument::Load(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + Word(5000) + "}");
    const RichParagraph& p = doc.Paragraphs().front();
    const ParagraphText text(p);
    const std::vector<BrokenLine> whole =
        OneLayout(text, 0, text.Length(), 200.0, p.Runs.back().Format);
    int windows = 0;
    // Returning true ends the work. The count of exactly 3 shows that the callback is not called
    // again after that.
    const std::vector<BrokenLine> some =
        BreakLines(text, 0, text.Length(), 200.0, p.Runs.back().Format, 64,
                   [&](const std::vector<BrokenLine>&) { return ++windows == 3; });
    EXPECT_EQ(windows, 3);
    // Fewer lines prove that the work stopped early. This must be an assertion, since the iterator
    // below may not run past the end of whole.
    ASSERT_LT(some.size(), whole.size());
    EXPECT_EQ(some, std::vector<BrokenLine>(whole.begin(), whole.begin() + long(some.size())));
}

} // namespace
} // namespace repex
