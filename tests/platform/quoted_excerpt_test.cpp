/*
 * Checks that QuotedExcerpt wraps text in quotes, writes control bytes and invalid UTF-8 as hex
 * escapes, and shortens long text.
 */
#include "platform/quoted_excerpt.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

TEST(QuotedExcerpt, EscapesControlsAndCutsLongText) {
    // The dots of a cut text stand outside the closing quote. "\xC2\x9B" and "2J" are separate
    // literals because the 2 would otherwise be read as another hex digit.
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

} // namespace
} // namespace repex
