// Unit conversions: pixels and micrometres with the platform's 0.03937
// inches per millimetre, file units with 0.0393701.
#include "platform/units.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

TEST(Units, ConversionsAt96PixelsPerInch) {
    EXPECT_EQ(MicronsToTwips(25400), 1440); // 1440.0008 before the fraction goes
    EXPECT_EQ(MicronsToTwips(12700), 720);
    EXPECT_EQ(MicronsToTwips(0), 0);
    EXPECT_EQ(ScreenPixelsToMicronsH(1), 265);
    EXPECT_EQ(ScreenPixelsToMicronsV(1), 265);
    EXPECT_EQ(ScreenPixelsToMicronsH(96), 25400);
    EXPECT_EQ(MicronsToPixelsH(25400, 96), 96);
    EXPECT_EQ(MicronsToPixelsV(25400, 300), 300);
    // A4 at 96 pixels per inch.
    EXPECT_EQ(MicronsToPixelsH(210079, 96), 794);
    EXPECT_EQ(MicronsToPixelsV(297127, 96), 1123);
    // 18 pixels are 4762.5 micrometres by the exact inch but 4762.58 by the
    // platform's constant: 4763, whoever converts.
    EXPECT_EQ(ScreenPixelsToMicronsV(18), 4763);
    EXPECT_EQ(PixelsToMicrons(1200, 1200), 25400);
    EXPECT_NEAR(double(MicronsToInches(25400)), 1.0, 1e-5);
}

} // namespace
} // namespace repex
