// Dates of typed fields read back from their printed text with the display
// format, and the format in spreadsheet notation.
#include <gtest/gtest.h>

#include "export/spreadsheet/excel_dates.h"

namespace repex {
namespace {

// Parses printed dates by their display format and compares the day serial and the spreadsheet
// format with expected values. An empty display format stands for a default that depends on the
// data type, and a text that does not match in full yields no date. Serial 61 for 1 March 1900
// follows the spreadsheet convention of counting a 29 February in that year.
TEST(ExcelDate, ReadsThePrintedTextWithItsDisplayFormat) {
    const struct {
        const char* Text;
        const char* Format;
        TppDataType Type;
        double Serial; // -1: no date
        const char* ExcelFormat;
    } cases[] = {
        {"2026/03/05", "", TppDataType::dtDate, 46086, "yyyy/mm/dd"},
        {"14:30:15", "", TppDataType::dtTime, 0.6043402777777778, "hh:mm:ss"},
        {"2024/02/29 14:30:15", "", TppDataType::dtDateTime, 45351.6043402777777778,
         "yyyy/mm/dd hh:mm:ss"},
        {"5.3.26", "d.m.yy", TppDataType::dtDate, 46086, "d.m.yy"},
        {"Printed 2023/11/14", "'Printed 'yyyy/mm/dd", TppDataType::dtDate, 45244,
         "\"Printed \"yyyy/mm/dd"},
        {"1900/03/01", "yyyy/mm/dd", TppDataType::dtDate, 61, "yyyy/mm/dd"},
        // Not a date the worksheet holds, or not read whole: a label.
        {"2026/13/01", "yyyy/mm/dd", TppDataType::dtDate, -1, ""},
        {"2026/02/29", "yyyy/mm/dd", TppDataType::dtDate, -1, ""},
        {"1899/12/31", "yyyy/mm/dd", TppDataType::dtDate, -1, ""},
        {"2026/03/05 extra", "yyyy/mm/dd", TppDataType::dtDate, -1, ""},
        {"Thursday 2026/03/05", "dddd yyyy/mm/dd", TppDataType::dtDate, -1, ""},
        {"25:00", "hh:nn", TppDataType::dtTime, -1, ""},
        {"", "", TppDataType::dtDate, -1, ""},
        {"2026/03/05", "", TppDataType::dtString, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " with " + c.Format);
        std::optional<TExcelDate> d = ExcelDate(c.Text, c.Format, c.Type);
        // A negative serial marks a row that must give no date; there is then no value to look
        // into, so the rest is skipped.
        if (c.Serial < 0) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        ASSERT_TRUE(d.has_value());
        // A time is a fraction of a day: 14:30:15 is 52215 / 86400 seconds. The tolerance is about
        // a tenth of a millisecond.
        EXPECT_NEAR(d->Serial, c.Serial, 1e-9);
        EXPECT_EQ(d->Format, c.ExcelFormat);
    }
}

// Minutes change from n to m, milliseconds from zzz to 000, and quoted text ends up in double
// quotes whichever quotes it had.
TEST(ExcelDate, FormatsInSpreadsheetNotation) {
    const std::pair<const char*, const char*> cases[] = {
        {"hh:nn", "hh:mm"},
        {"dd.mm.yyyy h:n:s.zzz", "dd.mm.yyyy h:m:s.000"},
        {"yyyy-mm-dd am/pm", "yyyy-mm-dd am/pm"},
        {"'at 'hh\"h\"", "\"at \"hh\"h\""},
        {"yy/m/d", "yy/m/d"},
    };
    for (const auto& [display, excel] : cases)
        EXPECT_EQ(ExcelDateFormat(display), excel) << display;
}

} // namespace
} // namespace repex
