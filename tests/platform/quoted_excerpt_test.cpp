/*
 * Checks how text is made fit to appear in a message: control characters and bytes that are not
 * UTF-8 turn into \x escapes, printable UTF-8 stays, and long text is shortened with "...". The
 * three functions differ in what they keep: one adds quotes, one keeps both ends of a name, one
 * keeps line breaks.
 */
#include "platform/quoted_excerpt.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

TEST(QuotedExcerpt, EscapesControlsAndCutsLongText) {
    struct Case {
        std::string Text;
        size_t Max;
        std::string Expected;
    } cases[] = {
        {"navy", 40, "\"navy\""},
        {"say \"hi\"\\", 40, "\"say \\\"hi\\\"\\\\\""},
        {"\x1b[31mred\x07", 40, "\"\\x1b[31mred\\x07\""},
        {"tab\there\r\n", 40, "\"tab\\x09here\\x0d\\x0a\""},
        {"Bücher €", 40, "\"Bücher €\""}, // printable UTF-8 kept
        {"caf\xE9", 40, "\"caf\\xe9\""},  // not UTF-8: escaped
        {"\xC2\x9B"
         "2J",
         40, "\"\\xc2\\x9b2J\""}, // the C1 escape (CSI) is a control
        {std::string(100, 'x'), 10, "\"xxxxxxxxxx\"..."},
        {"", 40, "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(QuotedExcerpt(c.Text, c.Max), c.Expected);
    }
}

TEST(NameInMessage, EscapesAndKeepsBothEndsOfALongName) {
    EXPECT_EQ(NameInMessage("out/bills.pdf"), "out/bills.pdf");
    EXPECT_EQ(NameInMessage("a\x1b[2J\nb.csv"), "a\\x1b[2J\\x0ab.csv");
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "d/";
    const std::string shown = NameInMessage(deep + "bills.csv", 40);
    // The limit of 40 is shared between the ends, 20 characters each; the dots come on top.
    EXPECT_EQ(shown, "d/d/d/d/d/d/d/d/d/d/.../d/d/d/d/d/bills.csv");
    EXPECT_EQ(NameInMessage("Bücher/Übersicht.csv", 10), "Büche...t.csv"); // characters, not bytes
}

TEST(PrintableMessage, KeepsItsLinesEscapesTheRestAndIsBounded) {
    EXPECT_EQ(PrintableMessage("unknown command \"x\"\nRun repex help"),
              "unknown command \"x\"\nRun repex help");
    // The explicit length of 9 carries the text past its embedded zero byte.
    EXPECT_EQ(PrintableMessage(std::string("a\x1b]0;t\x07\0b", 9)), "a\\x1b]0;t\\x07\\x00b");
    const std::string shown = PrintableMessage(std::string(100000, 'x'), 4096);
    // Here too the dots are added beyond the limit.
    EXPECT_EQ(shown.size(), 4096u + 3);
    EXPECT_TRUE(shown.ends_with("..."));
}

} // namespace
} // namespace repex
