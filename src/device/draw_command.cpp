/*
 * Copies a bar-code command's settings into the renderer's spec, taking the bar length from the
 * orientation.
 */
#include "device/draw_command.h"

namespace repex {

BarCodeSpec TppDrawBarCode::Spec() const {
    BarCodeSpec s;
    s.Type = BarCodeType;
    s.Data = Data;
    s.Orientation = Orientation;
    s.BarColor = BarColor;
    s.Color = Color;
    s.Font = Font;
    s.PrintHumanReadable = PrintHumanReadable;
    s.CalcCheckDigit = CalcCheckDigit;
    s.ModuleWidth = ModuleWidth;
    s.WideBarRatio = WideBarRatio;
    // A 50000 by 20000 command gets bars of 50000 when vertical, otherwise 20000.
    s.BarHeight = IsVertical(Orientation) ? Width : Height;
    return s;
}

} // namespace repex
