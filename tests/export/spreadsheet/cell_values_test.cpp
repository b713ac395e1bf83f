// Number recognition, conversion and the number format of a cell's text,
// with the default and with other separators and format characters.
#include <gtest/gtest.h>

#include <cmath>

#include "export/spreadsheet/cell_values.h"
#include "export/spreadsheet/number_formats.h"
#include "spreadsheet_test_util.h"

namespace repex {
namespace {

// Runs tables of short strings through the functions that decide whether a cell's text is a
// number, give its value and choose its format. Recognition and conversion are checked apart
// because they disagree on purpose: "1E3" is not numeric, yet converts to 1000. The tables use the
// default point and comma, while one test passes other separators to an object and then sets them
// in the shared Settings(). Display formats are translated separately, without any cell text.
struct NumericCase {
    const char* text;
    // Characters accepted besides digits, signs and separators: "$12" passes only when "$" is
    // listed, and "(12)" needs both brackets.
    const char* formatChars;
    bool numeric;
};

TEST(IsNumericText, FollowsTheScanRules) {
    // Empty text and a lone sign count as numeric. A thousands separator may repeat ("1,,2") but
    // not lead (",5"), and after the decimal separator neither a sign nor another separator may
    // follow. The euro literals are split because a hex escape would otherwise swallow the digit
    // 5.
    const NumericCase cases[] = {
        {"", "", true},
        {"-", "", true},
        {"+-12", "", true},
        {"(12)", "", false},
        {"(12)", "()", true},
        {"1,234.50", "", true},
        {"12-", "", false},
        {"1.2.3", "", false},
        {"$12", "", false},
        {"$12", "$", true},
        {"12%", "%", true},
        {".5", "", true},
        {"1,,2", "", true},
        {",5", "", false},
        {"1.5,0", "", false},
        {"1.-5", "", false},
        {"1 2", "", false},
        {" 12", "", false},
        {"12.50", "", true},
        {"1.5%", "%", true},
        {"\xE2\x82\xAC"
         "5",
         "\xE2\x82\xAC", true},
        {"\xE2\x82\xAC"
         "5",
         "$", false},
        {"1E3", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" format chars \"" + c.formatChars + "\"");
        EXPECT_EQ(IsNumericText(c.text, c.formatChars), c.numeric);
    }
}

TEST(IsNumericText, UsesTheLocaleSeparators) {
    TNumberSyntax german("", ",", ".");
    EXPECT_TRUE(german.IsNumeric("1.234,50"));
    EXPECT_FALSE(german.IsNumeric("1,234.50"));
    // The free functions below take no separators, so they are steered through Settings(); the
    // object above was given its own.
    test::SettingsGuard guard;
    Settings().DecimalSeparator = ",";
    Settings().ThousandSeparator = ".";
    EXPECT_TRUE(IsNumericText("1.234,50", ""));
    EXPECT_DOUBLE_EQ(TextToNumber("1.234,5"), 1234.5);
    // The result keeps Excel's comma and point even though the text uses them the other way round.
    EXPECT_EQ(NumberFormatFromText("1.234,50", ""), "#,##0.00");
}

TEST(TextToNumber, KeepsSignsDigitsExponentAndSeparator) {
    // A closed bracket pair negates, so "(-3)" gives 3, while the unclosed "(5" stays 5. Only a
    // capital E starts an exponent: "1e3" drops the letter and reads 13. Malformed text gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"(1,234.50)", -1234.5},
        {"1E3", 1000},
        {"1e3", 13},
        {"abc", 0},
        {"-", 0},
        {"1-2", 0},
        {"12.50", 12.5},
        {"$1,234.56", 1234.56},
        {"", 0},
        {"1E-2", 0.01},
        {" 42 ", 42},
        {"(5", 5},
        {"-0.5", -0.5},
        {"1.2.3", 0},
        {"E5", 0},
        {"1E", 0},
        {"1E999", 0},
        {"+7", 7},
        {"(-3)", 3},
        {"5.", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        double v = TextToNumber(c.text);
        // "1E999" exceeds a double's range and must come back as 0, not infinity.
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(v, c.value);
    }
}

// The text's decimals and separators, without the zeros of its digits: a
// cell edited in the worksheet shows no leading zeros.
TEST(NumberFormatFromText, MirrorsTheText) {
    const struct {
        const char* text;
        const char* formatChars;
        const char* format;
    } cases[] = {
        {"1,234.50", "", "#,##0.00"},
        {"42", "", "0"},
        {"00042", "", "0"},
        {"-3.5", "", "0.0"},
        {"0.25", "", "0.00"},
        {"$1,234.50", "$%", "$#,##0.00"},
        {"12%", "$%", "0%"},
        {"", "", "0"},
        {"abc", "", "0"},
        {"12.50", "", "0.00"},
        {"\xE2\x82\xAC"
         "1.5",
         "\xE2\x82\xAC",
         "\xE2\x82\xAC"
         "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(NumberFormatFromText(c.text, c.formatChars), c.format);
    }
}

// The component's display format in Excel's notation, so that a cell shows
// as the report printed it and stays so when it is edited.
TEST(ExcelNumberFormat, FollowsTheDisplayFormat) {
    // Each literal run gets its own quotes, and quotes inside it are doubled. An empty negative
    // section becomes the first section with a minus sign.
    const struct {
        const char* display;
        const char* excel; // "" for none
    } cases[] = {
        {"#,0.00", "#,##0.00"},
        {"#,##0.00", "#,##0.00"},
        {"0' invoices'", "0\" invoices\""},
        {"'Page total '#,0.00", "\"Page total \"#,##0.00"},
        {"000", "000"},
        {"#,00000", "00,000"},
        {"0.0#", "0.0#"},
        {"#.##", "#.##"},
        {"0%", "0%"},
        {"[Red]0.0;[Blue](0.0)", "[Red]0.0;[Blue]\"(\"0.0\")\""},
        {"#,0.00;;'nil'", "#,##0.00;-#,##0.00;\"nil\""},
        {"[$EUR-407] #,0.00", "\"EUR\"\" \"#,##0.00"},
        {"0 'say \"hi\"'", "0\" \"\"say \"\"hi\"\"\""},
        {"yyyy/mm/dd", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("display format ") + c.display);
        std::optional<std::string> excel = ExcelNumberFormat(c.display);
        // A missing result and an empty string both match "" here.
        EXPECT_EQ(excel.value_or(""), c.excel);
    }
}

TEST(TrimText, RemovesBlanksAndControlCharacters) {
    EXPECT_EQ(TrimText(" \t\r\n12 \x01"), "12");
    EXPECT_EQ(TrimText(" \t "), "");
    EXPECT_EQ(TrimText("a b"), "a b");
}

} // namespace
} // namespace repex
