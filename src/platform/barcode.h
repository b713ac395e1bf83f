// Bar codes through zint: a symbology, its data and orientation are measured
// in pixels and rendered into a bitmap at a resolution.
#pragma once

#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/font.h"
#include "platform/geometry.h"

namespace repex {

enum class TBarCodeType : uint8_t {
    bcCode39, bcCode128, bcEAN13, bcEAN8, bcUPCA, bcUPCE, bcInt2of5, bcCodabar, bcPostNet,
    bcPDF417, bcQRCode
};

enum class TBarCodeOrientation : uint8_t { orLeftToRight, orRightToLeft, orTopToBottom, orBottomToTop };

struct BarCodeSpec {
    TBarCodeType Type = TBarCodeType::bcCode39;
    std::string Data;
    TBarCodeOrientation Orientation = TBarCodeOrientation::orLeftToRight;
    TColor BarColor = clBlack;
    TColor Color = clWhite;            // background; clNone leaves it unpainted
    TFont Font;                        // human-readable text
    bool PrintHumanReadable = true;
    bool CalcCheckDigit = true;
    int ModuleWidth = 254;            // narrowest bar, micrometres
    double WideBarRatio = 2.5;        // where the symbology has wide bars
    int BarHeight = 12700;            // length of the bars, micrometres (linear codes)
};

// Length along the reading direction and height across it, in pixels at dpi
// (for the vertical orientations the caller swaps them into width/height).
struct BarCodeSize {
    int Length = 0;
    int Height = 0;
};

// Both throw InputError when zint refuses the data for the symbology.
BarCodeSize MeasureBarCode(const BarCodeSpec& spec, int dpi);
// A bitmap of the measured size, oriented: width = Length and height = Height
// for the horizontal orientations, swapped for the vertical ones.
Bitmap RenderBarCode(const BarCodeSpec& spec, int dpi);

bool IsVertical(TBarCodeOrientation o);

// The raster form for writers that put a bar code into a box of pixels at
// a resolution: a bitmap exactly width by height (as the box stands on the
// page, whatever the orientation) holding the symbol with every module a
// whole number of pixels, the widest that fits along the box (at least
// one). The bars take the box's height less the human-readable text;
// matrix symbols keep square modules. The symbol is centred along the box
// (and across it for matrix symbols); the rest is background. A box too
// small for one pixel a module cuts the symbol at its edges, quiet zone
// first. Never a picture scaled to the box: scaled modules blur or land
// off the pixel grid, and scanners then fail. Throws as RenderBarCode does;
// an empty box gives an empty bitmap.
Bitmap RenderBarCodeInBox(const BarCodeSpec& spec, int dpi, int width, int height);

} // namespace repex
