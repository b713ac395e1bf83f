/*
 * Holds the words that stand for enum values, character sets, colours and font styles, and turns
 * values into text and back. The plain vocabularies are constant arrays, handed out by one
 * accessor each as a NameTable, and the lookup in them is left to the caller. Colours and font
 * styles have their own parse and format functions, because a colour may also be written as hex
 * digits and a style may combine several words. Each of these pairs shares one array, so a word
 * added there is both read and written. The remaining functions format numbers and build the texts
 * of error messages.
 */
#include "engine/template/template_vocabulary.h"

#include <charconv>
#include <cstdio>

#include "engine/template/template_element.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// N is deduced from the array, so an entry added to a table is counted without a second edit. The
// arrays have static storage, so their entries exist for the whole run of the program.
template <class E, size_t N> NameTable<E> Table(const std::pair<const char*, E> (&a)[N]) {
    return NameTable<E>(a, N);
}

// The strings are the spelling tied to each value, so renaming one changes what a table user can
// match, while the enum side can be renamed freely.
constexpr std::pair<const char*, PassSetting> kPasses[] = {{"twoPass", PassSetting::TwoPass},
                                                           {"onePass", PassSetting::OnePass}};
constexpr std::pair<const char*, TppPrinterOrientation> kOrientations[] = {
    {"portrait", TppPrinterOrientation::poPortrait},
    {"landscape", TppPrinterOrientation::poLandscape}};
// The order matters: CheckBoxAlignmentNames takes the first three entries, so "justify" must stay
// behind left, right and center, and a new alignment belongs after them unless check boxes are to
// accept it too.
constexpr std::pair<const char*, TTextAlignment> kAlignments[] = {
    {"left", TTextAlignment::taLeftJustified},
    {"right", TTextAlignment::taRightJustified},
    {"center", TTextAlignment::taCentered},
    {"justify", TTextAlignment::taFullJustified}};
constexpr std::pair<const char*, TppDataType> kDataTypes[] = {
    {"string", TppDataType::dtString},     {"char", TppDataType::dtChar},
    {"memo", TppDataType::dtMemo},         {"integer", TppDataType::dtInteger},
    {"longint", TppDataType::dtLongint},   {"largeInt", TppDataType::dtLargeInt},
    {"single", TppDataType::dtSingle},     {"double", TppDataType::dtDouble},
    {"extended", TppDataType::dtExtended}, {"currency", TppDataType::dtCurrency},
    {"boolean", TppDataType::dtBoolean},   {"date", TppDataType::dtDate},
    {"time", TppDataType::dtTime},         {"dateTime", TppDataType::dtDateTime}};
// A character set can be given as a word or as its decimal number, so some values occur twice:
// "shiftJis" and "128" both give 128. The words come first, so a front-to-back search by value
// meets the word before the number. Numbers that are not listed have no entry, even if they would
// fit in the int.
constexpr std::pair<const char*, int> kCharsets[] = {{"ansi", ANSI_CHARSET},
                                                     {"default", DEFAULT_CHARSET},
                                                     {"symbol", SYMBOL_CHARSET},
                                                     {"chineseBig5", CHINESEBIG5_CHARSET},
                                                     {"gb2312", 134},
                                                     {"shiftJis", 128},
                                                     {"hangeul", 129},
                                                     {"0", 0},
                                                     {"1", 1},
                                                     {"2", 2},
                                                     {"128", 128},
                                                     {"129", 129},
                                                     {"134", 134},
                                                     {"136", 136},
                                                     {"161", 161},
                                                     {"162", 162},
                                                     {"177", 177},
                                                     {"178", 178},
                                                     {"186", 186},
                                                     {"204", 204},
                                                     {"222", 222},
                                                     {"238", 238}};
// "left" and "right" also occur in kAlignments and kChartLegends with other enum types, so a word
// has a meaning only together with the table it is looked up in.
constexpr std::pair<const char*, TppLinePosition> kLinePositions[] = {
    {"top", TppLinePosition::lpTop},
    {"bottom", TppLinePosition::lpBottom},
    {"left", TppLinePosition::lpLeft},
    {"right", TppLinePosition::lpRight}};
constexpr std::pair<const char*, TppLineStyle> kLineStyles[] = {{"single", TppLineStyle::lsSingle},
                                                                {"double", TppLineStyle::lsDouble}};
// "solid" and "clear" are also in kPenStyles. The two tables differ otherwise: "horizontal" exists
// only for brushes and "dash" only for pens.
constexpr std::pair<const char*, TBrushStyle> kBrushStyles[] = {
    {"solid", TBrushStyle::bsSolid},           {"clear", TBrushStyle::bsClear},
    {"horizontal", TBrushStyle::bsHorizontal}, {"vertical", TBrushStyle::bsVertical},
    {"fDiagonal", TBrushStyle::bsFDiagonal},   {"bDiagonal", TBrushStyle::bsBDiagonal},
    {"cross", TBrushStyle::bsCross},           {"diagCross", TBrushStyle::bsDiagCross}};
constexpr std::pair<const char*, TPenStyle> kPenStyles[] = {
    {"solid", TPenStyle::psSolid},
    {"dash", TPenStyle::psDash},
    {"dot", TPenStyle::psDot},
    {"dashDot", TPenStyle::psDashDot},
    {"dashDotDot", TPenStyle::psDashDotDot},
    {"clear", TPenStyle::psClear},
    {"insideFrame", TPenStyle::psInsideFrame}};
constexpr std::pair<const char*, TShapeType> kShapes[] = {
    {"rectangle", TShapeType::stRectangle}, {"square", TShapeType::stSquare},
    {"roundRect", TShapeType::stRoundRect}, {"roundSquare", TShapeType::stRoundSquare},
    {"ellipse", TShapeType::stEllipse},     {"circle", TShapeType::stCircle}};
constexpr std::pair<const char*, TBarCodeType> kBarCodeTypes[] = {
    {"code39", TBarCodeType::bcCode39},   {"code128", TBarCodeType::bcCode128},
    {"ean13", TBarCodeType::bcEAN13},     {"ean8", TBarCodeType::bcEAN8},
    {"upcA", TBarCodeType::bcUPCA},       {"upcE", TBarCodeType::bcUPCE},
    {"int2of5", TBarCodeType::bcInt2of5}, {"codabar", TBarCodeType::bcCodabar},
    {"postNet", TBarCodeType::bcPostNet}, {"pdf417", TBarCodeType::bcPDF417},
    {"qrCode", TBarCodeType::bcQRCode}};
constexpr std::pair<const char*, TBarCodeOrientation> kBarCodeOrientations[] = {
    {"leftToRight", TBarCodeOrientation::orLeftToRight},
    {"rightToLeft", TBarCodeOrientation::orRightToLeft},
    {"topToBottom", TBarCodeOrientation::orTopToBottom},
    {"bottomToTop", TBarCodeOrientation::orBottomToTop}};
constexpr std::pair<const char*, SystemVariableKind> kVariables[] = {
    {"pageNo", SystemVariableKind::PageNo},
    {"pageCount", SystemVariableKind::PageCount},
    {"pageNoDesc", SystemVariableKind::PageNoDesc},
    {"printDate", SystemVariableKind::PrintDate},
    {"printTime", SystemVariableKind::PrintTime},
    {"printDateTime", SystemVariableKind::PrintDateTime},
    {"reportPageNo", SystemVariableKind::ReportPageNo},
    {"reportPageCount", SystemVariableKind::ReportPageCount}};
constexpr std::pair<const char*, CalcFunction> kFunctions[] = {{"sum", CalcFunction::Sum},
                                                               {"count", CalcFunction::Count},
                                                               {"average", CalcFunction::Average},
                                                               {"minimum", CalcFunction::Minimum},
                                                               {"maximum", CalcFunction::Maximum}};
constexpr std::pair<const char*, CalcReset> kResets[] = {
    {"report", CalcReset::Report}, {"page", CalcReset::Page}, {"group", CalcReset::Group}};
constexpr std::pair<const char*, ChartKind> kChartKinds[] = {
    {"bar", ChartKind::Bar}, {"line", ChartKind::Line},         {"area", ChartKind::Area},
    {"pie", ChartKind::Pie}, {"doughnut", ChartKind::Doughnut}, {"scatter", ChartKind::Scatter}};
constexpr std::pair<const char*, ChartLegend> kChartLegends[] = {{"right", ChartLegend::Right},
                                                                 {"bottom", ChartLegend::Bottom},
                                                                 {"top", ChartLegend::Top},
                                                                 {"left", ChartLegend::Left},
                                                                 {"none", ChartLegend::None}};
// Names of component elements, one for each kind listed. Some words have another meaning
// elsewhere: "memo" is also a data type and "line" also a chart kind.
constexpr std::pair<const char*, ComponentKind> kKinds[] = {
    {"label", ComponentKind::Label},
    {"dbText", ComponentKind::DBText},
    {"memo", ComponentKind::Memo},
    {"dbMemo", ComponentKind::DBMemo},
    {"richText", ComponentKind::RichText},
    {"dbRichText", ComponentKind::DBRichText},
    {"image", ComponentKind::Image},
    {"dbImage", ComponentKind::DBImage},
    {"line", ComponentKind::Line},
    {"shape", ComponentKind::Shape},
    {"barCode", ComponentKind::BarCode},
    {"dbBarCode", ComponentKind::DBBarCode},
    {"checkBox", ComponentKind::CheckBox},
    {"dbCheckBox", ComponentKind::DBCheckBox},
    {"systemVariable", ComponentKind::SystemVariable},
    {"dbCalc", ComponentKind::DBCalc},
    {"subReport", ComponentKind::SubReport},
    {"chart", ComponentKind::Chart},
};

struct NamedColor {
    const char* Name;
    TColor Value;
};

// Searched from the front in both directions. "gray" and "grey" share a value, and as "gray"
// stands first it is the spelling ColorName returns, while ParseColorName takes either. No name
// here may begin with "cl", since ParseColorName strips that prefix before it compares.
constexpr NamedColor kColors[] = {
    {"black", clBlack},     {"maroon", clMaroon},
    {"green", clGreen},     {"olive", clOlive},
    {"navy", clNavy},       {"purple", clPurple},
    {"teal", clTeal},       {"gray", clGray},
    {"grey", clGray},       {"silver", clSilver},
    {"red", clRed},         {"lime", clLime},
    {"yellow", clYellow},   {"blue", clBlue},
    {"fuchsia", clFuchsia}, {"aqua", clAqua},
    {"white", clWhite},     {"cream", clCream},
    {"window", clWindow},   {"windowText", clWindowText},
    {"btnFace", clBtnFace}, {"none", clNone},
};

// Each style is a bit that can be combined with the others by OR. The order here is the order in
// which FontStyleName lists the words.
constexpr std::pair<const char*, TFontStyles> kFontStyles[] = {
    {"bold", fsBold}, {"italic", fsItalic}, {"underline", fsUnderline}, {"strikeOut", fsStrikeOut}};

} // namespace

// The arrays are local to this source file, so these accessors are the way other code reaches
// them.
NameTable<PassSetting> PassSettingNames() {
    return Table(kPasses);
}
NameTable<TppPrinterOrientation> OrientationNames() {
    return Table(kOrientations);
}
NameTable<TTextAlignment> AlignmentNames() {
    return Table(kAlignments);
}
// The same table cut to left, right and center, which leaves out "justify". It relies on the order
// of kAlignments.
NameTable<TTextAlignment> CheckBoxAlignmentNames() {
    return Table(kAlignments).first(3);
}
NameTable<TppDataType> DataTypeNames() {
    return Table(kDataTypes);
}
NameTable<int> CharsetNames() {
    return Table(kCharsets);
}
NameTable<TppLinePosition> LinePositionNames() {
    return Table(kLinePositions);
}
NameTable<TppLineStyle> LineStyleNames() {
    return Table(kLineStyles);
}
NameTable<TBrushStyle> BrushStyleNames() {
    return Table(kBrushStyles);
}
NameTable<TPenStyle> PenStyleNames() {
    return Table(kPenStyles);
}
NameTable<TShapeType> ShapeNames() {
    return Table(kShapes);
}
NameTable<TBarCodeType> BarCodeTypeNames() {
    return Table(kBarCodeTypes);
}
NameTable<TBarCodeOrientation> BarCodeOrientationNames() {
    return Table(kBarCodeOrientations);
}
NameTable<SystemVariableKind> SystemVariableNames() {
    return Table(kVariables);
}
NameTable<CalcFunction> CalcFunctionNames() {
    return Table(kFunctions);
}
NameTable<CalcReset> CalcResetNames() {
    return Table(kResets);
}
NameTable<ChartKind> ChartKindNames() {
    return Table(kChartKinds);
}
NameTable<ChartLegend> ChartLegendNames() {
    return Table(kChartLegends);
}
NameTable<ComponentKind> ComponentElementNames() {
    return Table(kKinds);
}

// Reads #RRGGBB or a colour name in any letter case, with or without a leading "cl", so "clNavy"
// and "navy" give the same value. A text that is neither gives nullopt.
std::optional<TColor> ParseColorName(std::string_view s) {
    if (s.size() == 7 && s[0] == '#') {
        uint32_t rgb = 0;
        auto [end, ec] = std::from_chars(s.data() + 1, s.data() + 7, rgb, 16);
        // All six characters must be hex digits. from_chars stops at the first that is not, so
        // "#12G456" leaves end short of the last digit and falls through to the names, where
        // nothing matches.
        if (ec == std::errc() && end == s.data() + 7)
            return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    // The size test keeps a bare "cl" from being cut down to an empty name.
    if (s.size() > 2 && (s[0] == 'c' || s[0] == 'C') && (s[1] == 'l' || s[1] == 'L'))
        s.remove_prefix(2);
    for (const NamedColor& c : kColors)
        if (EqualsIgnoringCase(s, c.Name)) return c.Value;
    return std::nullopt;
}

// A listed colour comes back as its name, any other as lower-case hex, which ParseColorName reads
// again. The value for pure red gives "red", and 0x0080FF gives "#ff8000".
std::string ColorName(TColor color) {
    for (const NamedColor& c : kColors)
        if (c.Value == color) return c.Name;
    // Exactly enough for '#', six digits and the closing zero; the masks below hold each part to
    // two digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", unsigned(color & 0xFF),
                  unsigned((color >> 8) & 0xFF), unsigned((color >> 16) & 0xFF));
    return buf;
}

// Collects words separated by blanks or commas, in any order and letter case; a repeated word
// changes nothing. An empty text is valid and gives 0, which differs from nullopt. The first
// unknown word ends the parse and is copied to unknownWord, which may be null and is left
// untouched on success.
std::optional<TFontStyles> ParseFontStyle(std::string_view style, std::string* unknownWord) {
    TFontStyles result = 0;
    size_t pos = 0;
    while (pos < style.size()) {
        size_t end = style.find_first_of(" ,", pos);
        std::string_view word =
            style.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Steps over the separator, or to the end after the last word, which ends the loop.
        pos = end == std::string_view::npos ? style.size() : end + 1;
        // Two separators in a row enclose an empty word. In "bold, italic" the comma ends "bold"
        // and the blank after it yields such a word, which is skipped.
        if (word.empty()) continue;
        bool known = false;
        for (const auto& [n, bit] : kFontStyles)
            if (EqualsIgnoringCase(word, n)) {
                result |= bit;
                known = true;
            }
        if (!known) {
            if (unknownWord) *unknownWord = std::string(word);
            return std::nullopt;
        }
    }
    return result;
}

// The words are joined by single blanks in table order, a form ParseFontStyle reads back to the
// same bits. A style of 0 gives an empty string.
std::string FontStyleName(TFontStyles style) {
    std::string s;
    for (const auto& [n, bit] : kFontStyles)
        if (style & bit) s += (s.empty() ? "" : " ") + std::string(n);
    return s;
}

// Writes thousandths of a millimetre as a decimal number of millimetres, using integers only, so
// no rounding occurs and the point does not depend on the locale. For example, -12050 splits into
// 12 and 50, the fraction ".050" is cut to ".05", and the result is "-12.05". A whole number such
// as 12000 gives "12", without a point.
std::string MillimetreText(int microns) {
    std::string s = microns < 0 ? "-" : "";
    // Widened before the sign is changed, because the lowest int has no positive counterpart in an
    // int.
    long long m = microns < 0 ? -static_cast<long long>(microns) : microns;
    s += std::to_string(m / 1000);
    if (int frac = static_cast<int>(m % 1000)) {
        char buf[8];
        // The padding to three digits keeps the place value: 50 has to read .050 and not .50.
        std::snprintf(buf, sizeof buf, ".%03d", frac);
        std::string f = buf;
        // Stops before the point at the latest, since frac is not 0 here and so has a digit other
        // than 0.
        while (f.back() == '0')
            f.pop_back();
        s += f;
    }
    return s;
}

// to_chars without a precision gives the shortest text that reads back as the same double, with a
// point in every locale: 0.1 gives "0.1". Such a text is far shorter than the buffer, so the error
// code is not examined. No closing zero is written, hence the length is taken from r.ptr.
std::string NumberText(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The hint names the two forms ParseColorName accepts and has to follow it if the accepted forms
// change.
std::string NotAColourMessage(std::string_view attribute, std::string_view value) {
    return std::string(attribute) + " " + QuotedExcerpt(value) +
           " is not a colour (#RRGGBB or a name such as navy)";
}

// The four words are spelled out here and not taken from kFontStyles, so a style added there needs
// an edit here as well. ParseFontStyle supplies a fitting word through unknownWord.
std::string NotAFontStyleMessage(std::string_view attribute, std::string_view word) {
    return std::string(attribute) + " " + QuotedExcerpt(word) +
           " is not bold, italic, underline or strikeOut";
}

} // namespace repex
