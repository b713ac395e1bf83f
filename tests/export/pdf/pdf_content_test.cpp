/*
 * Compares exact results of the functions that turn numbers, colours, lengths and strings into the
 * pieces of text a PDF page is built from.
 */
#include "export/pdf/pdf_content.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

TEST(PdfNumbers, FormatsWithAFullStopAndFixedDigits) {
    // pdf has up to four decimals, with trailing zeros cut but one digit kept; curve has exactly
    // three. A value that rounds to zero loses its minus sign, as -0.00001 does.
    struct Case {
        long double v;
        const char* pdf;
        const char* curve;
    } cases[] = {
        {12, "12.0", "12.000"},
        {0.75L, "0.75", "0.750"},
        {-3.14159L, "-3.1416", "-3.142"},
        {0, "0.0", "0.000"},
        {-0.00001L, "0.0", "0.000"},
        {2, "2.0", "2.000"},
        {1234567.5L, "1234567.5", "1234567.500"},
        {-1000, "-1000.0", "-1000.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf);
        EXPECT_EQ(PDFNumber(c.v), c.pdf);
        EXPECT_EQ(CurveNumber(c.v), c.curve);
    }
    EXPECT_EQ(PDFColor(clWhite), "1.000 1.000 1.000");
    EXPECT_EQ(PDFColor(clBlack), "0.000 0.000 0.000");
    EXPECT_EQ(PDFColor(RGB(255, 128, 0)), "1.000 0.502 0.000");
}

TEST(PdfNumbers, UnitConversions) {
    EXPECT_EQ(MicronsToPoints(297127), 842); // A4 height
    EXPECT_EQ(MicronsToPoints(210079), 595); // 595.4997
    EXPECT_EQ(MicronsToPoints(25400), 72);
    EXPECT_NEAR(static_cast<double>(MicronsToPointsReal(25400)), 72.0000, 0.001);
    EXPECT_EQ(static_cast<double>(ScreenPixelsToPoints(96)), 72.0);
}

TEST(PdfStrings, EscapesOnlyParenthesesAndBackslashes) {
    EXPECT_EQ(EscapePDFString("a(b)c\\d"), "a\\(b\\)c\\\\d");
    EXPECT_EQ(EscapePDFString("line\r\nnext \xE9"), "line\r\nnext \xE9");
    // A bare carriage return in a PDF string is read as a line feed, which would change a cipher
    // byte, so here it is escaped too.
    EXPECT_EQ(EscapeEncryptedString("a\rb("), "a\\rb\\(");
    EXPECT_EQ(EscapePDFName("TimesNewRoman,Bold"), "TimesNewRoman,Bold");
    EXPECT_EQ(EscapePDFName("A(b)#\xE6\x96\xB0"), "A#28b#29#23#E6#96#B0");
}

TEST(PdfStrings, SourceTextOfMemosJoinsTheWrappedLinesWithoutMarkers) {
    TppDrawText t;
    t.Text = "ignored";
    t.IsMemo = true;
    t.WrappedText = {"one$\xC2\xB6", "two"};
    // The trailing marker is dropped and each wrapped line ends in CR LF.
    EXPECT_EQ(SourceText(t), "one\r\ntwo\r\n");
    t.IsMemo = false;
    EXPECT_EQ(SourceText(t), "ignored");
}

} // namespace
} // namespace repex
