// The names a template file gives to the model's enumerations, colours,
// font styles and character sets: one table per kind, read by the loader
// and written back by the template writer, so the two cannot drift apart.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "device/draw_command.h"
#include "engine/template/report_template.h"
#include "platform/barcode.h"
#include "platform/canvas.h"
#include "platform/color.h"

namespace repex {

template <class E> using NameTable = std::span<const std::pair<const char*, E>>;

NameTable<PassSetting> PassSettingNames();
NameTable<TppPrinterOrientation> OrientationNames();
NameTable<TTextAlignment> AlignmentNames();         // text components
NameTable<TTextAlignment> CheckBoxAlignmentNames(); // left, right, center
NameTable<TppDataType> DataTypeNames();
NameTable<int> CharsetNames(); // names first, then the numbers
NameTable<TppLinePosition> LinePositionNames();
NameTable<TppLineStyle> LineStyleNames();
NameTable<TBrushStyle> BrushStyleNames();
NameTable<TPenStyle> PenStyleNames();
NameTable<TShapeType> ShapeNames();
NameTable<TBarCodeType> BarCodeTypeNames();
NameTable<TBarCodeOrientation> BarCodeOrientationNames();
NameTable<SystemVariableKind> SystemVariableNames();
NameTable<CalcFunction> CalcFunctionNames();
NameTable<CalcReset> CalcResetNames();
NameTable<ChartKind> ChartKindNames();
NameTable<ChartLegend> ChartLegendNames();
NameTable<ComponentKind> ComponentElementNames(); // element name of each kind

// The first name of a value in its table (a value with no name: empty).
template <class E> std::string NameOf(NameTable<E> table, E value) {
    for (const auto& [n, v] : table)
        if (v == value) return n;
    return {};
}

// A colour by name ("navy", "clNavy", any case) or as #RRGGBB.
std::optional<TColor> ParseColorName(std::string_view text);
// The colour's name where it has one ("navy"), else #rrggbb.
std::string ColorName(TColor color);
// The loader's words for an attribute's value that is no colour.
std::string NotAColourMessage(std::string_view attribute, std::string_view value);

// Font styles as the file lists them ("bold italic").
// Null for a word that is none of them (given in unknownWord).
std::optional<TFontStyles> ParseFontStyle(std::string_view text,
                                          std::string* unknownWord = nullptr);
std::string FontStyleName(TFontStyles style);
// The loader's words for a word of an attribute's font styles that is none.
std::string NotAFontStyleMessage(std::string_view attribute, std::string_view word);

// The largest font size a template holds, in points (a LOGFONT height
// of 32767 twips at 20 twips a point, rounded down).
constexpr int kMaxFontSize = 1638;

// Micrometres as millimetres, the shortest exact decimal ("6.35", "-2", "0.001").
std::string MillimetreText(int microns);
// A number in its shortest form that reads back as the same double.
std::string NumberText(double value);

} // namespace repex
