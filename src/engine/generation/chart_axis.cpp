#include "engine/generation/chart_axis.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/data/display_format.h"

namespace repex {

namespace {

constexpr long double kLargest = std::numeric_limits<double>::max();
constexpr int kMostTicks = 100;

// The step's decimals: 0.25 needs two, 5 none.
int StepDecimals(double step) {
    if (!(step > 0)) return 0;
    int d = 0;
    long double s = step;
    while (d < 20 && std::fabs(s - std::nearbyint(s)) > 1e-9L * std::max(1.0L, std::fabs(s))) {
        s *= 10;
        ++d;
    }
    return d;
}

// The smallest of 1, 2, 2.5, 5 and 10 times a power of ten at or above raw.
long double NiceStep(long double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    long double magnitude = std::pow(10.0L, std::floor(std::log10(raw)));
    if (!(magnitude > 0)) magnitude = std::numeric_limits<double>::denorm_min();
    long double norm = raw / magnitude;
    for (long double n : {1.0L, 2.0L, 2.5L, 5.0L})
        if (norm <= n * (1 + 1e-12L)) return n * magnitude;
    return 10 * magnitude;
}

long double Clamp(long double v) {
    return std::clamp(v, -kLargest, kLargest);
}

} // namespace

void ValueRange::Add(double v) {
    if (!std::isfinite(v)) return;
    Low = Low ? std::min(*Low, v) : v;
    High = High ? std::max(*High, v) : v;
}

ChartAxis NiceAxis(const ValueRange& range, std::optional<double> fixedMin,
                   std::optional<double> fixedMax, int maxTicks, bool includeZero) {
    maxTicks = std::clamp(maxTicks, 1, kMostTicks);
    // Plain values: optionals of doubles confuse the compiler's
    // initialisation analysis.
    const bool hasMin = fixedMin && std::isfinite(*fixedMin);
    const double givenMin = hasMin ? *fixedMin : 0;
    const bool hasMax = fixedMax && std::isfinite(*fixedMax) && (!hasMin || *fixedMax > givenMin);
    const double givenMax = hasMax ? *fixedMax : 0;
    // Long doubles hold the distance between the largest doubles of both
    // signs, which doubles do not.
    long double low = range.Low ? *range.Low : 0, high = range.High ? *range.High : 0;
    if (!range.Low) high = 1;
    if (includeZero) {
        low = std::min(low, 0.0L);
        high = std::max(high, 0.0L);
    }
    if (hasMin) low = givenMin;
    if (hasMax) high = givenMax;
    if (hasMin && !hasMax && high <= low) high = low + std::max(std::fabs(low), 1.0L);
    if (hasMax && !hasMin && low >= high) low = high - std::max(std::fabs(high), 1.0L);
    if (high <= low) { // one value, or all equal
        long double delta = low == 0 ? 1 : std::fabs(low) / 10;
        if (includeZero && low == 0) {
            high = 1;
        } else if (includeZero && low > 0) {
            low = 0;
        } else if (includeZero && high < 0) {
            high = 0;
        } else {
            low -= delta;
            high += delta;
        }
    }
    long double span = high - low;
    // A distance below what doubles tell apart at this magnitude gives
    // ticks that print alike; widen it to a few units of the last place.
    // (Below the smallest normal double the steps would be too coarse
    // for ticks of their own.)
    long double ulp = std::max(std::max(std::fabs(low), std::fabs(high)) * 4 *
                                   std::numeric_limits<double>::epsilon(),
                               16.0L * std::numeric_limits<double>::min());
    if (span < ulp) {
        span = ulp;
        high = low + span;
    }
    ChartAxis axis;
    long double step = NiceStep(span / maxTicks);
    long double min = hasMin ? low : std::floor(low / step) * step;
    long double max = hasMax ? high : std::ceil(high / step) * step;
    if (hasMin && hasMax) {
        // A step that divides the fixed distance: the nice one when it
        // does, else the distance in maxTicks equal parts.
        long double n = (max - min) / step;
        if (std::fabs(n - std::nearbyint(n)) > 1e-9L) step = (max - min) / maxTicks;
    }
    if (max <= min) max = min + step;
    axis.Min = static_cast<double>(Clamp(min));
    axis.Max = static_cast<double>(Clamp(max));
    axis.Step = static_cast<double>(
        std::clamp(step, std::numeric_limits<double>::denorm_min() * 1.0L, kLargest));
    if (!(axis.Max > axis.Min)) { // the ends met at the edge of the doubles
        axis.Min = static_cast<double>(Clamp(low));
        axis.Max = static_cast<double>(Clamp(high));
        axis.Step = static_cast<double>((static_cast<long double>(axis.Max) - axis.Min) / maxTicks);
    }
    if (!(axis.Step > 0)) axis.Step = axis.Max - axis.Min;
    return axis;
}

std::vector<double> ChartAxis::Ticks() const {
    std::vector<double> ticks;
    long double span = static_cast<long double>(Max) - Min;
    long double n = Step > 0 ? std::nearbyint(span / Step) : 1;
    const int count = static_cast<int>(std::clamp(n, 1.0L, static_cast<long double>(kMostTicks)));
    const long double step = span / count;
    const int decimals = StepDecimals(Step);
    const long double scale = decimals > 0 && decimals < 16 ? std::pow(10.0L, decimals) : 0;
    for (int i = 0; i <= count; ++i) {
        long double v = i == count ? Max : Min + step * i;
        if (scale > 0 && std::fabs(v) < 1e15L) v = std::nearbyint(v * scale) / scale;
        ticks.push_back(static_cast<double>(Clamp(v)));
    }
    return ticks;
}

double ChartAxis::Fraction(double value) const {
    long double span = static_cast<long double>(Max) - Min;
    if (!(span > 0)) return 0;
    return static_cast<double>((static_cast<long double>(value) - Min) / span);
}

std::string AxisNumberText(double value, double step, const std::string& displayFormat) {
    if (!displayFormat.empty()) return FormatValue(value, FieldType::Double, displayFormat);
    const double magnitude = std::max(std::fabs(value), std::fabs(step));
    if (value != 0 && (magnitude >= 1e15 || std::fabs(step) < 1e-6)) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 2);
        std::string s(buf, r.ptr);
        // "1.00e+300" as spreadsheets print it: "1.00E+300".
        for (char& c : s)
            if (c == 'e') c = 'E';
        return s;
    }
    const int decimals = std::min(StepDecimals(step), 6);
    std::string format = "#,##0";
    if (decimals > 0) format += "." + std::string(decimals, '0');
    return FormatValue(value, FieldType::Double, format);
}

} // namespace repex
