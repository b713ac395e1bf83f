// The little-endian encoders all three worksheet formats are made of.
#include <gtest/gtest.h>

#include "export/spreadsheet/record_bytes.h"
#include "spreadsheet_test_util.h"

namespace repex {
namespace {

using test::Hex;
using test::ToHex;

// 70000 is 0x11170: the top bit is lost and 0x1170 is stored as 70 11. For -1 the low sixteen bits
// are all set, the same bytes as 65535.
TEST(WordBytes, KeepsTheLowSixteenBits) {
    const struct {
        int value;
        const char* bytes;
    } cases[] = {{0, "00 00"}, {300, "2C 01"}, {65535, "FF FF"}, {70000, "70 11"}, {-1, "FF FF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToHex(WordBytes(c.value)), c.bytes);
    }
}

// The sign and exponent land in the last bytes: 1.0 is 0x3FF0000000000000, so it ends in F0 3F.
TEST(DoubleBytes, WritesBinary64LeastSignificantByteFirst) {
    EXPECT_EQ(ToHex(DoubleBytes(1.0)), "00 00 00 00 00 00 F0 3F");
    EXPECT_EQ(ToHex(DoubleBytes(-2.5)), "00 00 00 00 00 00 04 C0");
    EXPECT_EQ(ToHex(DoubleBytes(1234.0)), "00 00 00 00 00 48 93 40");
}

// Thousands commas are dropped, parentheses mean a negative value, and text that is no number
// gives eight zero bytes, not an error.
TEST(NumberBytes, ConvertsTheText) {
    EXPECT_EQ(NumberBytes("1,234"), DoubleBytes(1234.0));
    EXPECT_EQ(NumberBytes("(0.5)"), DoubleBytes(-0.5));
    EXPECT_EQ(NumberBytes("x"), Hex("00 00 00 00 00 00 00 00"));
}

} // namespace
} // namespace repex
