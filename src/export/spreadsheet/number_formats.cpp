#include "export/spreadsheet/number_formats.h"

#include "platform/codepage.h"

namespace repex {

std::string NumberFormatOf(const TNumberSyntax& syntax, std::string_view text) {
    std::string format;
    for (char32_t c : TNumberSyntax::Decode(text)) {
        if (c >= U'0' && c <= U'9')
            format.push_back('0');
        else if (c == syntax.Decimal())
            format.push_back('.');
        else if (c == syntax.Thousand())
            format.push_back(',');
        else if (syntax.IsFormatChar(c))
            AppendUtf8(format, c);
    }
    if (format.find_first_not_of('0') == std::string::npos) return "0";
    return format;
}

std::string NumberFormatFromText(std::string_view text, std::string_view formatChars) {
    return NumberFormatOf(TNumberSyntax(formatChars), text);
}

} // namespace repex
