// The value axis of charts as a table: all positive, all negative, mixed,
// one value, all equal, zero, no value (NULL points), fixed ends, and the
// largest and smallest magnitudes a double holds. Every axis must be
// finite, rising, and end on its ticks; none may overflow or divide by 0.
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/generation/chart_axis.h"

namespace repex {
namespace {

// Each row's values go one by one into a ValueRange, NiceAxis turns that range and any fixed ends
// into an axis, and the axis is then asked for its ticks and for the fraction at which each tick
// lies. Exact ends and steps are compared only where the row gives a number, while the general
// rules are checked for every row. A second table covers AxisNumberText, which writes a tick's
// value with decimals that suit the step, or by a given format.
struct AxisCase {
    const char* Name;
    std::vector<double> Values;
    std::optional<double> FixedMin, FixedMax;
    bool IncludeZero;
    double Min, Max, Step; // NAN: only the invariants are checked
};

TEST(ChartAxis, RangesAndTicksForEveryKindOfData) {
    const AxisCase cases[] = {
        {"all positive", {3, 97, 40}, {}, {}, true, 0, 100, 20},
        {"all negative", {-97, -3}, {}, {}, true, -100, 0, 20},
        {"mixed", {-35, 82}, {}, {}, true, -50, 100, 25},
        {"one value on a line", {42}, {}, {}, false, 36, 48, 2},
        {"all equal bars", {5, 5, 5}, {}, {}, true, 0, 5, 1},
        {"all equal negative bars", {-5, -5}, {}, {}, true, -5, 0, 1},
        {"zero", {0, 0}, {}, {}, true, 0, 1, 0.2},
        {"zero on a line", {0}, {}, {}, false, -1, 1, 0.5},
        {"NULL points only", {}, {}, {}, true, 0, 1, 0.2},
        {"not finite values are no points", {NAN, INFINITY}, {}, {}, true, 0, 1, 0.2},
        {"fixed ends", {3, 97}, 0.0, 150.0, true, 0, 150, 50},
        {"fixed ends the nice step does not divide", {1}, 0.0, 7.0, true, 0, 7, 1.4},
        {"fixed minimum above the data", {1, 10}, 20.0, {}, true, 20, NAN, NAN},
        {"fixed maximum below the data", {50, 60}, {}, 10.0, false, NAN, 10, NAN},
        {"fixed ends the wrong way round", {1, 9}, 10.0, 5.0, true, 10, NAN, NAN},
        {"thousands", {1234.5, 98765}, {}, {}, true, 0, 100000, 20000},
        {"small fractions", {0.1, 0.3}, {}, {}, false, 0.1, 0.3, 0.05},
        {"huge of both signs", {-DBL_MAX, DBL_MAX}, {}, {}, true, NAN, NAN, NAN},
        {"largest equal", {DBL_MAX, DBL_MAX}, {}, {}, false, NAN, NAN, NAN},
        {"tiny", {1e-300, 3e-300}, {}, {}, false, NAN, NAN, NAN},
        {"denormal", {5e-324}, {}, {}, false, NAN, NAN, NAN},
        {"a step below the last place", {1e15 + 1, 1e15 + 2}, {}, {}, false, NAN, NAN, NAN},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ValueRange range;
        for (double v : c.Values)
            range.Add(v);
        // The 5 is the same for every row, yet the number of steps is not: 0 to 100 by 20 makes
        // five, while the mixed row's -50 to 100 by 25 makes six.
        ChartAxis axis = NiceAxis(range, c.FixedMin, c.FixedMax, 5, c.IncludeZero);
        ASSERT_TRUE(std::isfinite(axis.Min) && std::isfinite(axis.Max) && std::isfinite(axis.Step));
        EXPECT_LT(axis.Min, axis.Max);
        EXPECT_GT(axis.Step, 0);
        if (!std::isnan(c.Min)) {
            EXPECT_DOUBLE_EQ(axis.Min, c.Min);
        }
        if (!std::isnan(c.Max)) {
            EXPECT_DOUBLE_EQ(axis.Max, c.Max);
        }
        if (!std::isnan(c.Step)) {
            EXPECT_DOUBLE_EQ(axis.Step, c.Step);
        }
        // Fixed ends may leave data outside the axis, as a minimum of 20 over values 1 to 10 does,
        // so covering the data is required only when both ends are free and at least one value was
        // counted.
        if (range.Low && !c.FixedMin && !c.FixedMax) {
            EXPECT_LE(axis.Min, *range.Low);
            EXPECT_GE(axis.Max, *range.High);
        }
        std::vector<double> ticks = axis.Ticks();
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_LE(ticks.size(), 101u);
        // Compared exactly, not within rounding: the last tick has to be Max itself, even where
        // adding up the steps would land a little beside it.
        EXPECT_EQ(ticks.front(), axis.Min);
        EXPECT_EQ(ticks.back(), axis.Max);
        for (size_t i = 1; i < ticks.size(); ++i) {
            EXPECT_TRUE(std::isfinite(ticks[i]));
            // Strictly rising matters near 1e15, where neighbouring doubles are 0.125 apart: a
            // smaller step would yield the same tick twice.
            EXPECT_GT(ticks[i], ticks[i - 1]) << "tick " << i;
        }
        for (double t : ticks) {
            double f = axis.Fraction(t);
            EXPECT_TRUE(std::isfinite(f));
            EXPECT_GE(f, -1e-9);
            EXPECT_LE(f, 1 + 1e-9);
        }
    }
}

TEST(ChartAxis, TickTextsShowTheStepsDecimals) {
    struct Case {
        double Value, Step;
        const char* Format;
        const char* Text;
    } cases[] = {
        {0.30000000000000004, 0.05, "", "0.30"},
        {1000, 250, "", "1,000"},
        {2.5, 2.5, "", "2.5"},
        {-20, 20, "", "-20"},
        {1e300, 5e299, "", "1.00E+300"},
        {2e-301, 5e-302, "", "2.00E-301"},
        {0, 1e-300, "", "0"},
        {1500, 500, "#,##0.00", "1,500.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // A step of 0.05 calls for two decimals, so 0.30000000000000004 reads 0.30. A given format
        // wins over the step: 1500 by 500 reads 1,500.00.
        EXPECT_EQ(AxisNumberText(c.Value, c.Step, c.Format), c.Text);
    }
}

} // namespace
} // namespace repex
