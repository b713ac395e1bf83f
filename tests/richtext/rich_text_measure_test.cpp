// The measure that keeps whole paragraphs laid out answers as laying out the
// range from scratch does, at every start a page break can give, with long
// paragraphs broken a window at a time.
#include "richtext/rich_text_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rich_text_document.h"

namespace repex {
namespace {

const std::string kHead =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}\\f0\\fs20 ";

std::string Word(int letters, char c = 'x') {
    return std::string(static_cast<size_t>(letters), c);
}

struct Document {
    const char* Name;
    std::string Rtf;
    int Step; // between the starts compared
};

std::vector<Document> Documents() {
    return {
        // Paragraphs of several sizes, formats, indents and spacing, empty
        // ones (which take the format of the text before them) and a long
        // word.
        {"paragraphs",
         kHead +
             "First paragraph with a few words that wrap at a narrow width.\\par\n"
             "\\par\n{\\f1\\fs40 Large text in another face.}\\par\n\\par\n\\par\n"
             "\\pard\\fi-360\\li720\\sb120\\sa240 Indented with a hanging first line and spacing "
             "before and after it.\\par\n\\pard " +
             Word(600, 'w') +
             " and words after the long one.\\par\n"
             "\\b Bold last paragraph without a mark}",
         7},
        // Words longer than a line, over several lines, in paragraphs with
        // other text, other faces inside the word, line breaks, indents and
        // line spacing.
        {"long words",
         kHead + "Before the word. " + Word(500) + "{\\f1\\fs32 " + Word(120, 'y') + "}" +
             Word(300, 'i') + " after it, in words.\\par\n\\par\n" +
             "\\pard\\fi500\\sb100\\sa200\\sl360 " + Word(700, 'm') + "\\line " + Word(200) +
             "\\par\n\\pard\\qc{\\f2\\fs16 " + Word(400, 'c') + "}\\par\n" + Word(350) + "}",
         23},
    };
}

TEST(RichTextMeasure, AnswersAsTheLayoutOfTheRange) {
    for (const Document& d : Documents()) {
        const RichTextDocument doc = RichTextDocument::Load(d.Rtf);
        // Windows of 16 characters break every paragraph longer than 64 a
        // window at a time; the default one only the long words.
        const RichTextMeasure small(doc, 16), usual(doc);
        ASSERT_EQ(usual.CharCount(), doc.CharCount());
        for (int width : {30000, 90000}) {
            for (int start = 0; start <= doc.CharCount(); start += d.Step) {
                SCOPED_TRACE(testing::Message()
                             << d.Name << ", width " << width << ", start " << start);
                const int rest = RichTextHeight(doc, start, doc.CharCount(), width);
                const int before = RichTextHeight(doc, 0, start, width);
                for (const RichTextMeasure* measure : {&small, &usual}) {
                    EXPECT_EQ(measure->Height(start, doc.CharCount(), width), rest);
                    EXPECT_EQ(measure->Height(0, start, width), before);
                }
                for (int height : {4000, 15000, 60000}) {
                    const int fit = RichTextFit(doc, start, width, height);
                    EXPECT_EQ(small.Fit(start, width, height), fit);
                    EXPECT_EQ(usual.Fit(start, width, height), fit);
                }
            }
        }
    }
}

// Page after page as the generator asks: what fits from the page's start,
// and the height of the rest, through a word that crosses many pages.
TEST(RichTextMeasure, FlowsAWordAcrossPagesAsTheLayoutOfEachPage) {
    const RichTextDocument doc = RichTextDocument::Load(
        kHead + "Words first. " + Word(3500) + " {\\f1\\fs28 " + Word(600, 'y') +
        "} and words after.\\par\n\\fi400 Indented " + Word(2000, 'm') + "\\par\nLast.}");
    // Windows of 256 characters: both paragraphs are broken a window at a
    // time, and every page start inside them gets its own lines.
    const RichTextMeasure measure(doc, 256);
    const int width = 60000;
    for (int page : {15000, 47000}) {
        int pages = 0;
        for (int start = 0; start < doc.CharCount(); ++pages) {
            SCOPED_TRACE(testing::Message() << "page height " << page << ", start " << start);
            const int end = measure.Fit(start, width, page);
            ASSERT_EQ(end, RichTextFit(doc, start, width, page));
            ASSERT_GT(end, start);
            EXPECT_EQ(measure.Height(end, doc.CharCount(), width),
                      RichTextHeight(doc, end, doc.CharCount(), width));
            start = end;
        }
        EXPECT_GT(pages, 5);
    }
}

} // namespace
} // namespace repex
