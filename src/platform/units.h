// Lengths. Pages and draw commands measure in micrometres (A4 is 210079 x
// 297127); canvases in pixels at a resolution; the files in their own units.
// Two constants, on purpose:
// - Pixels and micrometres convert with 0.03937 inches per millimetre, in
//   single precision, as the Windows reporting platform does, so that a
//   template laid out there measures the same here (one screen pixel at 96
//   per inch is 265 micrometres; 96 pixels are 25400). The engine measuring
//   text and the writers sizing items use these same routines.
// - The file formats (twips of RTF and the worksheets, PDF points, the
//   printer file's lines and columns) take 0.0393701 inches per millimetre,
//   which files written by the Windows writers hold (25400 micrometres are
//   1440.0008 twips, truncated to 1440).
#pragma once

#include <cmath>

namespace repex {

constexpr float kPixelInchesPerMillimetre = 0.03937f;
constexpr long double kFileInchesPerMillimetre = 0.0393701L;

// Exact ratios, for lengths already in inches, points or twips (font
// sizes, bar-code texts, pictures of a given resolution).
constexpr double kMicronsPerInch = 25400.0;
constexpr double kPointsPerInch = 72.0;
constexpr double kTwipsPerInch = 1440.0;
// A Windows screen at 100 %: the resolution pixel sizes in templates and
// files assume when they name none.
constexpr double kWindowsScreenPixelsPerInch = 96.0;

// Round to nearest with halves to even (the default rounding mode).
inline long long RoundHalfEven(long double v) {
    return std::llrint(v);
}

// Micrometres in inches, as the file formats count them.
inline long double MicronsToInches(long double microns) {
    return microns / 1000 * kFileInchesPerMillimetre;
}

// trunc(Value / 1000 x 0.0393701 x 1440).
int MicronsToTwips(int value);

// Pixels at `pixelsPerInch` in micrometres: round(Value / ppi / 0.03937 x 1000).
int PixelsToMicrons(int value, int pixelsPerInch);
// The same at the screen's resolution (Settings().ScreenPixelsPerInch). The
// two forms differ only in the direction they name, which matters for
// printers with unequal resolutions, not for the screen.
int ScreenPixelsToMicronsV(int value);
int ScreenPixelsToMicronsH(int value);
// Micrometres in pixels at `dpi`: c := trunc(dpi / screen ppi x Value);
// round(c / 1000 x 0.03937 x screen ppi).
int MicronsToPixelsH(int value, int dpi);
int MicronsToPixelsV(int value, int dpi);

} // namespace repex
