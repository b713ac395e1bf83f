// The measure that keeps whole paragraphs laid out answers as laying out the
// range from scratch does, at every start a page break can give.
#include "richtext/rich_text_measure.h"

#include <gtest/gtest.h>

#include <string>

#include "richtext/rich_text_document.h"

namespace repex {
namespace {

TEST(RichTextMeasure, AnswersAsTheLayoutOfTheRange) {
    // Paragraphs of several sizes, formats, indents and spacing, empty ones
    // (which take the format of the text before them) and a long word.
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs20 "
        "First paragraph with a few words that wrap at a narrow width.\\par\n"
        "\\par\n{\\f1\\fs40 Large text in another face.}\\par\n\\par\n\\par\n"
        "\\pard\\fi-360\\li720\\sb120\\sa240 Indented with a hanging first line and spacing "
        "before and after it.\\par\n\\pard " +
        std::string(600, 'w') +
        " and words after the long one.\\par\n"
        "\\b Bold last paragraph without a mark}";
    const RichTextDocument doc = RichTextDocument::Load(rtf);
    const RichTextMeasure measure(doc);
    ASSERT_EQ(measure.CharCount(), doc.CharCount());
    for (int width : {30000, 90000}) {
        for (int start = 0; start <= doc.CharCount(); start += 7) {
            SCOPED_TRACE(testing::Message() << "width " << width << " start " << start);
            EXPECT_EQ(measure.Height(start, doc.CharCount(), width),
                      RichTextHeight(doc, start, doc.CharCount(), width));
            EXPECT_EQ(measure.Height(0, start, width), RichTextHeight(doc, 0, start, width));
            for (int height : {4000, 15000, 60000})
                EXPECT_EQ(measure.Fit(start, width, height),
                          RichTextFit(doc, start, width, height));
        }
    }
}

} // namespace
} // namespace repex
