// Colours as the report model holds them: a 32-bit value with red in the low
// byte, then green, then blue. Values with the top byte 0xFF name system
// colours (window background, button face ...) and are resolved to RGB before
// anything is written.
#pragma once

#include <cstdint>

namespace repex {

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clCream = 0xF0FBFF;

constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

// Resolves system colours (and clNone/clDefault) to plain RGB; plain values
// come back unchanged.
TColor ResolveColor(TColor c);

inline uint8_t RedOf(TColor c) { return ResolveColor(c) & 0xFF; }
inline uint8_t GreenOf(TColor c) { return (ResolveColor(c) >> 8) & 0xFF; }
inline uint8_t BlueOf(TColor c) { return (ResolveColor(c) >> 16) & 0xFF; }

} // namespace repex
