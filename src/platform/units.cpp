/*
 * Converts lengths between micrometres, twips and pixels; where the screen's resolution counts, it
 * is read from the settings at call time.
 */
#include "platform/units.h"

#include "platform/settings.h"

namespace repex {

int MicronsToTwips(int value) {
    return static_cast<int>(MicronsToInches(value) * 1440);
}

int PixelsToMicrons(int value, int pixelsPerInch) {
    long double inches = static_cast<long double>(value) / pixelsPerInch;
    return static_cast<int>(RoundHalfEven(inches / kPixelInchesPerMillimetre * 1000));
}

int ScreenPixelsToMicronsV(int value) {
    return PixelsToMicrons(value, ScreenPixelsPerInch());
}

int ScreenPixelsToMicronsH(int value) {
    return PixelsToMicrons(value, ScreenPixelsPerInch());
}

namespace {

int MicronsToPixels(int value, int dpi) {
    // Truncating at the screen's scale comes before rounding: 265 at 300 dpi on a 96 screen gives
    // 828.125, cut to 828, then 3.13 and so 3 pixels.
    long double c = std::trunc(static_cast<long double>(dpi) / ScreenPixelsPerInch() * value);
    return static_cast<int>(
        RoundHalfEven(c / 1000 * kPixelInchesPerMillimetre * ScreenPixelsPerInch()));
}

} // namespace

int MicronsToPixelsH(int value, int dpi) {
    return MicronsToPixels(value, dpi);
}

int MicronsToPixelsV(int value, int dpi) {
    return MicronsToPixels(value, dpi);
}

} // namespace repex
