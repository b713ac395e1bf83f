/*
 * Derives number formats from printed text by mapping it character by character. NumberFormatOf
 * handles a bare number; NumberWithLiterals first splits the text at the quoted literals of the
 * display format, then maps the pieces between them and reads those pieces, joined, as the value.
 */
#include "export/spreadsheet/number_formats.h"

#include <vector>

#include "platform/codepage.h"

namespace repex {

namespace {

// The format characters of a text's number part, without the "0" rule.
std::string MapNumberFormat(const TNumberSyntax& syntax, std::string_view text) {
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
    return format;
}

// The sections of a display format ("positive;negative;zero"), each as its
// quoted literals in order; quotes are single or double.
std::vector<std::vector<std::string>> SectionLiterals(std::string_view format) {
    std::vector<std::vector<std::string>> sections(1);
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == ';') {
            sections.emplace_back();
        } else if (c == '\'' || c == '"') {
            size_t end = format.find(c, i + 1);
            if (end == std::string_view::npos) end = format.size();
            if (end > i + 1) sections.back().emplace_back(format.substr(i + 1, end - i - 1));
            // Jumping to the closing quote keeps a semicolon inside a literal from starting a new
            // section. An unclosed quote runs to the end of the format.
            i = end;
        }
    }
    return sections;
}

// An Excel literal: in double quotes, a double quote doubled.
std::string ExcelLiteral(std::string_view text) {
    std::string q = "\"";
    for (char c : text)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

} // namespace

std::string NumberFormatOf(const TNumberSyntax& syntax, std::string_view text) {
    std::string format = MapNumberFormat(syntax, text);
    // "1234" maps to "0000" and shrinks to "0", while "1,234.50" keeps its separators as
    // "0,000.00". An empty result also ends here.
    if (format.find_first_not_of('0') == std::string::npos) return "0";
    return format;
}

std::optional<TLiteralNumber> NumberWithLiterals(const TNumberSyntax& syntax, std::string_view text,
                                                 std::string_view displayFormat) {
    // Sections are tried in order and the first that fits wins; one without literals cannot
    // explain any words and is passed over.
    for (const std::vector<std::string>& literals : SectionLiterals(displayFormat)) {
        if (literals.empty()) continue;
        std::string number, format;
        size_t at = 0;
        bool found = true;
        for (const std::string& literal : literals) {
            // Searching from the end of the previous literal makes the literals match in order and
            // without overlap.
            const size_t next = text.find(literal, at);
            if (next == std::string_view::npos) {
                found = false;
                break;
            }
            number += text.substr(at, next - at);
            // MapNumberFormat is used here because NumberFormatOf would turn the empty piece
            // before a leading literal into "0". "Page total 97,417.55" gives "Page total " in
            // quotes followed by 00,000.00.
            format += MapNumberFormat(syntax, text.substr(at, next - at)) + ExcelLiteral(literal);
            at = next + literal.size();
        }
        if (!found) continue;
        number += text.substr(at);
        format += MapNumberFormat(syntax, text.substr(at));
        // Words that no literal covered are still in the joined pieces, so they keep the text from
        // reading as a number.
        std::optional<double> value = syntax.Value(number);
        if (!value) continue;
        return TLiteralNumber{*value, format};
    }
    return std::nullopt;
}

std::string NumberFormatFromText(std::string_view text, std::string_view formatChars) {
    return NumberFormatOf(TNumberSyntax(formatChars), text);
}

} // namespace repex
