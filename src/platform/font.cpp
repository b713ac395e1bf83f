/*
 * Converts between point sizes and pixel heights with one rounding integer division.
 */
#include "platform/font.h"

#include <cstdlib>

namespace repex {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    long long p = static_cast<long long>(a) * b;
    long long q = c;
    bool negative = (p < 0) != (q < 0);
    p = std::llabs(p);
    q = std::llabs(q);
    // Rounds on magnitudes, so -7/2 becomes (7 + 1) / 2 = 4, then -4.
    long long r = (p + q / 2) / q;
    return static_cast<int>(negative ? -r : r);
}

int TFont::Height() const { return -MulDiv(std::abs(Size), PixelsPerInch, 72); }

// At 96 pixels per inch, -13 gives Size 10; a positive height gives a negative Size.
void TFont::SetHeight(int height) { Size = -MulDiv(height, 72, PixelsPerInch); }

} // namespace repex
