// Bar codes through zint: a symbology, its data and orientation are measured
// in pixels and rendered into a bitmap at a resolution, or laid out as
// vector geometry (bars and modules as rectangles, the human-readable text
// with its place and size) for the writers that draw vectors.
#pragma once

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/font.h"
#include "platform/geometry.h"

namespace repex {

enum class TBarCodeType : uint8_t {
    bcCode39,
    bcCode128,
    bcEAN13,
    bcEAN8,
    bcUPCA,
    bcUPCE,
    bcInt2of5,
    bcCodabar,
    bcPostNet,
    bcPDF417,
    bcQRCode
};

enum class TBarCodeOrientation : uint8_t {
    orLeftToRight,
    orRightToLeft,
    orTopToBottom,
    orBottomToTop
};

struct BarCodeSpec {
    TBarCodeType Type = TBarCodeType::bcCode39;
    std::string Data;
    TBarCodeOrientation Orientation = TBarCodeOrientation::orLeftToRight;
    TColor BarColor = clBlack;
    TColor Color = clWhite; // background; clNone leaves it unpainted
    TFont Font;             // human-readable text
    bool PrintHumanReadable = true;
    bool CalcCheckDigit = true;
    int ModuleWidth = 254;     // narrowest bar, micrometres
    double WideBarRatio = 2.5; // where the symbology has wide bars
    int BarHeight = 12700;     // length of the bars, micrometres (linear codes)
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
// one). A linear symbol whose box holds 1.5 to 2 pixels a module fills the
// box instead, its bar edges drawn as partly covered pixels: one sharp
// pixel a module leaves a third of the box empty and scans less often. The
// bars take the box's height less the human-readable text; matrix symbols
// keep square modules. The symbol is centred along the box (and across it
// for matrix symbols); the rest is background. A box too small for one
// pixel a module cuts the symbol at its edges, quiet zone first. Never a
// picture scaled to the box: scaled modules blur or land off the pixel
// grid, and scanners then fail. Throws as RenderBarCode does; an empty box
// gives an empty bitmap.
Bitmap RenderBarCodeInBox(const BarCodeSpec& spec, int dpi, int width, int height);

// The narrow module RenderBarCodeInBox draws in that box, in pixels (below
// 1 when the symbol is cut); 0 for an empty box. Throws as it does.
double BarCodeModuleInBox(const BarCodeSpec& spec, int dpi, int width, int height);
// Below this many pixels a module, scanners (and zbar) miss symbols read
// from a picture of the page.
constexpr double kReadableModulePixels = 1.5;

// A rectangle in micrometres.
struct BarCodeRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

// One human-readable text of a bar code. The text runs from its baseline
// origin (X, Y) in the reading direction, Angle degrees anticlockwise from
// the page's horizontal (0, 90, 180 or 270, as PDF text matrices and
// metafile escapements count). Width, Ascent and Descent are pango's
// measures of it in the bar code's font. Anchor and Align say how it was
// placed, along the reading direction from the symbol's start: Align 0
// centres the text on Anchor, 1 starts it there, 2 ends it there; a writer
// that measures the text with its own metrics places it again from these.
struct BarCodeText {
    std::string Text;    // UTF-8
    double X = 0, Y = 0; // baseline origin
    int Angle = 0;
    double Size = 0;    // em size, points
    double Width = 0;   // advance width
    double Ascent = 0;  // baseline to the top of the text's line box
    double Descent = 0; // baseline to the bottom of the line box
    double Anchor = 0;
    int Align = 0; // 0 centre, 1 start, 2 end
};

// A bar code as vector geometry for the writers that draw vectors (PDF,
// metafiles), in micrometres in a box Width x Height with its origin at the
// top left, as the box stands on the page (turned for the vertical
// orientations). Every bar, and every run of 2D modules, is a rectangle at
// exact module widths: narrow elements one module, wide ones WideBarRatio
// modules (at least two), quiet zones as zint lays them. Background clNone
// leaves the box unpainted; the texts are drawn in Font (its colour and
// style; sizes in BarCodeText).
struct BarCodeGeometry {
    double Width = 0, Height = 0;
    std::vector<BarCodeRect> Bars;
    std::vector<BarCodeText> Texts;
    TColor BarColor = clBlack;
    TColor Background = clWhite;
    TFont Font;
};

// At the symbol's own size: the module ModuleWidth micrometres, the bars
// BarHeight long. Throws InputError as MeasureBarCode does.
BarCodeGeometry BarCodeVectors(const BarCodeSpec& spec);
// In a box of width x height micrometres as it stands on the page, the way
// RenderBarCodeInBox fills a box of pixels, without the pixel grid: the
// module is what makes the symbol exactly as long as the box, the bars take
// the box's height less the human-readable text (at the font's own size),
// matrix symbols keep square modules and are centred across the box too.
// Scanners read it at any scale. An empty box gives no bars.
BarCodeGeometry BarCodeVectorsInBox(const BarCodeSpec& spec, double width, double height);

} // namespace repex
