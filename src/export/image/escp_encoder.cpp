/*
 * Maps printer settings and font styles to the control strings to send, and page positions to
 * zero-based cells of the character grid; every function is stateless.
 */
#include "export/image/escp_encoder.h"

#include "platform/units.h"

namespace repex::escp {

namespace {

constexpr char kEsc = '\x1B';

std::string Esc(char c) {
    return std::string{kEsc, c};
}

double Inches(int micrometres) {
    return static_cast<double>(MicronsToInches(micrometres));
}

} // namespace

std::string Reset() {
    return Esc('@');
}

std::string CharSpacing(TPRNCharSpacing spacing) {
    switch (spacing) {
    case TPRNCharSpacing::cs10CPI:
        return Esc('P');
    case TPRNCharSpacing::cs12CPI:
        return Esc('M');
    case TPRNCharSpacing::cs15CPI:
        return Esc('g');
    case TPRNCharSpacing::csCondensed:
        // Condensed is the single control byte SI, with no ESC before it.
        return "\x0F";
    }
    return {};
}

std::string LineSpacing(TPRNLineSpacing spacing) {
    return spacing == TPRNLineSpacing::ls8LPI ? Esc('0') : Esc('2');
}

std::string StyleOn(TFontStyles style) {
    std::string s;
    if (style & fsBold) s += Esc('E');
    if (style & fsItalic) s += Esc('4');
    // Underline is one code with an argument byte, 1 for on and 0 for off, unlike the paired
    // letters of bold and italic.
    if (style & fsUnderline) s += Esc('-') + '\x01';
    return s;
}

std::string StyleOff(TFontStyles style) {
    std::string s;
    if (style & fsBold) s += Esc('F');
    if (style & fsItalic) s += Esc('5');
    // The counted string keeps the zero byte; a "\0" literal would append nothing.
    if (style & fsUnderline) s += Esc('-') + std::string(1, '\0');
    return s;
}

int LineNumber(int micrometres, TPRNLineSpacing spacing) {
    int perInch = spacing == TPRNLineSpacing::ls8LPI ? 8 : 6;
    return static_cast<int>(Inches(micrometres) * perInch);
}

// The same 30000 micrometres give column 11 at 10 per inch and 14 at 12.
int Column(int micrometres, TPRNCharSpacing spacing) {
    int perInch = spacing == TPRNCharSpacing::cs10CPI ? 10 : 12;
    return static_cast<int>(Inches(micrometres) * perInch);
}

} // namespace repex::escp
