/*
 * Builds Excel number formats from two sources: the display format a component was printed with,
 * or the printed text itself. A display format is split into sections, each is translated on its
 * own, and the results are joined again with semicolons. From a printed text, digits and
 * separators are mapped to placeholders and the padding zeros removed. A third path finds the
 * display format's quoted literals in the text, takes them out and reads what is left as a number,
 * quoting the literals in the format it returns.
 */
#include "export/spreadsheet/number_formats.h"

#include <algorithm>
#include <vector>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace repex {

namespace {

// The format characters of a text's number part, without the "0" rule.
std::string MapNumberFormat(const TNumberSyntax& syntax, std::string_view text) {
    // Signs, blanks and other characters that are neither separators nor format characters are
    // dropped. The job's separators become Excel's "," and ".", so with a decimal comma "1.234,50"
    // also maps to "0,000.00".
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

// The mapped text with its integer digits as one placeholder: "00,000.00"
// becomes "#,##0.00", "005" becomes "0".
std::string WithoutZeroPadding(const std::string& mapped) {
    const size_t first = mapped.find('0');
    // A piece without digits, such as the empty one before a leading literal, passes unchanged and
    // gains no placeholder.
    if (first == std::string::npos) return mapped;
    size_t end = first;
    bool thousands = false;
    while (end < mapped.size() && (mapped[end] == '0' || mapped[end] == ',')) {
        thousands = thousands || mapped[end] == ',';
        ++end;
    }
    return mapped.substr(0, first) + (thousands ? "#,##0" : "0") + mapped.substr(end);
}

// The sections of a display format ("positive;negative;zero"), each as its
// quoted literals in order; quotes are single or double.
std::vector<std::vector<std::string>> SectionLiterals(std::string_view format) {
    // Starts with one section, so a format without any literals still gives one empty list, which
    // NumberWithLiterals skips.
    std::vector<std::vector<std::string>> sections(1);
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == ';') {
            sections.emplace_back();
        } else if (c == '\'' || c == '"') {
            size_t end = format.find(c, i + 1);
            // An unclosed quote runs to the end of the format. Jumping to the closing quote also
            // keeps semicolons inside a literal from starting a section.
            if (end == std::string_view::npos) end = format.size();
            if (end > i + 1) sections.back().emplace_back(format.substr(i + 1, end - i - 1));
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

// The sections of a display format, split at the semicolons outside
// quotes and brackets.
std::vector<std::string_view> Sections(std::string_view format) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            // When there is no closing mark, find gives npos and min turns it into the end of the
            // format, which ends the loop.
            i = std::min(format.find(c, i + 1), format.size());
        } else if (c == '[') {
            i = std::min(format.find(']', i + 1), format.size());
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    // Added even when empty: "0;" gives two sections, and ExcelNumberFormat gives the empty one a
    // meaning. The views point into `format`, which must outlive them.
    sections.push_back(format.substr(start));
    return sections;
}

// The colour a section names, as Excel spells it; empty for none.
std::string ExcelColour(std::string_view inside) {
    static constexpr const char* kNames[] = {"Black", "White",  "Red",     "Green",
                                             "Blue",  "Yellow", "Magenta", "Cyan"};
    for (const char* name : kNames)
        if (EqualsIgnoringCase(inside, name)) return std::string("[") + name + "]";
    // Only Color1 to Color8 are taken; for any other bracket content the result is empty and the
    // caller drops the bracket.
    if (inside.size() == 6 && EqualsIgnoringCase(inside.substr(0, 5), "color") &&
        inside[5] >= '1' && inside[5] <= '8')
        return "[Color" + std::string(1, inside[5]) + "]";
    return "";
}

// One section in Excel's notation. As the report prints it, literals
// between the first and the last placeholder are not shown, so they are
// left out here too.
struct ExcelSection {
    std::string Text;
    // Also true for a section whose only placeholder is a decimal point.
    bool HasDigits = false;
};

ExcelSection TranslateSection(std::string_view s) {
    // `prefix` collects what stands before the first placeholder. `pending` collects what follows
    // one and is emptied at the next digit placeholder, so only text after the last one survives.
    std::string colour, prefix, pending;
    int intMin = 0, fracMin = 0, fracMax = 0;
    bool afterPoint = false, seenDigit = false, thousands = false;
    auto put = [&](const std::string& excel) { (seenDigit ? pending : prefix) += excel; };
    auto literal = [&](std::string_view text) {
        if (!text.empty()) put(ExcelLiteral(text));
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const size_t end = std::min(s.find(c, i + 1), s.size());
            literal(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '[') {
            const size_t end = std::min(s.find(']', i + 1), s.size());
            const std::string_view inside = s.substr(i + 1, end - i - 1);
            // A currency bracket keeps its symbol and loses the locale after the hyphen:
            // "[$€-407]" gives the literal "€", and "[$-409]" gives nothing.
            if (!inside.empty() && inside[0] == '$')
                literal(inside.substr(1, inside.find('-') - 1));
            else if (std::string named = ExcelColour(inside); !named.empty())
                colour = named;
            i = end;
        } else if (c == '\\' && i + 1 < s.size()) {
            literal(s.substr(++i, 1));
        } else if (c == '_' && i + 1 < s.size()) {
            // In Excel "_" leaves a gap as wide as the next character; one blank stands for it
            // here. "*" repeats the next character to fill the cell, and both are dropped.
            literal(" ");
            ++i;
        } else if (c == '*' && i + 1 < s.size()) {
            ++i;
        } else if (c == '%') {
            put("%"); // unquoted: Excel shows the value times 100, as printed
        } else if (c == '0' || c == '#') {
            seenDigit = true;
            pending.clear();
            if (afterPoint) {
                ++fracMax;
                // A "0" makes all decimals up to it required: "0.0#" gives one required and one
                // optional, "0.0#0" three required.
                if (c == '0') fracMin = fracMax;
            } else if (c == '0') {
                ++intMin;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = seenDigit = true;
        } else if (c == ',' && !afterPoint) {
            thousands = true;
        } else {
            // Quoted so that Excel does not read the character as a code. A second point, or a
            // comma after the point, ends up here too.
            literal(s.substr(i, 1));
        }
    }
    ExcelSection out;
    out.HasDigits = seenDigit;
    // The colour goes first wherever it stood in the section; if several are named, the last one
    // counts.
    out.Text = colour + prefix;
    if (!seenDigit) return out;
    // The integer digits: at least four places with the separator before
    // the last three, or the zeros alone.
    std::string digits;
    // "#,##0" has one required digit and is widened to four places, giving "#,##0" again;
    // "000,000" keeps its six. A lone "#" has no required digit and stays "#".
    const int places = thousands ? std::max(intMin, 4) : std::max(intMin, 1);
    for (int k = 0; k < places; ++k) {
        if (thousands && k == places - 3) digits += ',';
        digits += k >= places - intMin ? '0' : '#';
    }
    out.Text += digits;
    // A point without decimals after it is left out, so "0." becomes "0".
    if (fracMax > 0)
        out.Text +=
            "." + std::string(size_t(fracMin), '0') + std::string(size_t(fracMax - fracMin), '#');
    out.Text += pending;
    return out;
}

} // namespace

std::optional<std::string> ExcelNumberFormat(std::string_view displayFormat) {
    if (displayFormat.empty()) return std::nullopt;
    std::vector<std::string_view> parts = Sections(displayFormat);
    if (parts.size() > 3) parts.resize(3); // a fourth (text) section prints nothing of a number
    std::vector<ExcelSection> sections;
    bool digits = false;
    for (std::string_view part : parts) {
        sections.push_back(TranslateSection(part));
        digits = digits || sections.back().HasDigits;
    }
    // A format of literals alone says nothing about the number's shape, so the caller has to take
    // it from the text.
    if (!digits) return std::nullopt;
    // An empty section prints as the first: negatives with their sign.
    if (sections.size() >= 2 && parts[1].empty()) sections[1].Text = "-" + sections[0].Text;
    if (sections.size() >= 3 && parts[2].empty()) sections[2].Text = sections[0].Text;
    std::string format;
    for (size_t i = 0; i < sections.size(); ++i)
        format += (i ? ";" : "") + sections[i].Text;
    return format;
}

std::string NumberFormatOf(const TNumberSyntax& syntax, std::string_view text) {
    std::string format = WithoutZeroPadding(MapNumberFormat(syntax, text));
    // Also catches an empty result, so a text without digits, separators or format characters
    // still gets a valid format.
    if (format.find_first_not_of('0') == std::string::npos) return "0";
    return format;
}

std::optional<TLiteralNumber> NumberWithLiterals(const TNumberSyntax& syntax, std::string_view text,
                                                 std::string_view displayFormat) {
    // Sections are tried in order and the first that fits wins. "Total 1,250 kg" with "'Total
    // '#,##0' kg'" leaves "1,250", so the value is 1250 and the format is "Total "#,##0" kg" with
    // both literals quoted.
    for (const std::vector<std::string>& literals : SectionLiterals(displayFormat)) {
        if (literals.empty()) continue;
        std::string number, format;
        size_t at = 0;
        bool found = true;
        for (const std::string& literal : literals) {
            // Searching on from the end of the previous literal makes the literals match in order
            // and without overlap.
            const size_t next = text.find(literal, at);
            if (next == std::string_view::npos) {
                found = false;
                break;
            }
            number += text.substr(at, next - at);
            format += WithoutZeroPadding(MapNumberFormat(syntax, text.substr(at, next - at))) +
                      ExcelLiteral(literal);
            at = next + literal.size();
        }
        if (!found) continue;
        number += text.substr(at);
        format += WithoutZeroPadding(MapNumberFormat(syntax, text.substr(at)));
        // What is left must read as one number; other words in the text make this section fail,
        // and the next is tried.
        std::optional<double> value = syntax.Value(number);
        if (!value) continue;
        return TLiteralNumber{*value, format};
    }
    return std::nullopt;
}

// Reads the separators from Settings() on each call; for many cells, NumberFormatOf with one
// shared syntax avoids that.
std::string NumberFormatFromText(std::string_view text, std::string_view formatChars) {
    return NumberFormatOf(TNumberSyntax(formatChars), text);
}

} // namespace repex
