// A chart's value axis: the range and the rounded steps of its ticks, from
// the values it shows or from the template's fixed ends. Pure arithmetic,
// safe for every double: no value, one value, all equal, zero, the largest
// and the smallest magnitudes give a finite axis with at least one step.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace repex {

struct ChartAxis {
    double Min = 0, Max = 1, Step = 1;
    // The tick values from Min to Max (at least two), rounded to the
    // step's decimals so that 0.1 + 0.2 prints as 0.3.
    std::vector<double> Ticks() const;
    // Where a value lies on the axis, 0 at Min and 1 at Max (outside for
    // values beyond the ends).
    double Fraction(double value) const;
};

// The smallest and largest value a chart shows; empty when it shows none.
struct ValueRange {
    std::optional<double> Low, High;
    void Add(double v); // non-finite values are left out
};

// An axis over the range with about `maxTicks` steps (at least 1) of
// 1, 2, 2.5 or 5 times a power of ten, its ends on whole steps; with
// `includeZero` (bars, areas) the axis reaches 0. A fixed end is kept as
// given; with both fixed the step divides their distance.
ChartAxis NiceAxis(const ValueRange& range, std::optional<double> fixedMin,
                   std::optional<double> fixedMax, int maxTicks, bool includeZero);

// A tick's text: in the display format when there is one, else in as many
// decimals as the step needs ("2.5", "1,000"), or in scientific notation
// for magnitudes a fixed text would make unreadable ("1E+300").
std::string AxisNumberText(double value, double step, const std::string& displayFormat);

} // namespace repex
