// ASCII case folding: letters A-Z only, the same in every locale, and UTF-8
// bytes of other letters left as they are.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <clocale>

namespace repex {
namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(ToLowerAscii("Arial Bold@[`{"), "arial bold@[`{");
    EXPECT_EQ(ToUpperAscii("pdf.FastCompression"), "PDF.FASTCOMPRESSION");
    EXPECT_EQ(ToLowerAscii("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9"); // "ÉTé": É and é stay
    EXPECT_EQ(ToUpperAscii(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(Ascii, ComparesIgnoringCase) {
    struct Case {
        const char* A;
        const char* B;
        bool Equal, Starts, Ends;
    } cases[] = {
        {"WingDings", "wingdings", true, true, true},
        {"Wingdings 2", "WINGDINGS", false, true, false},
        {"report.TIFF", ".tiff", false, false, true},
        {"\xC3\x89", "\xC3\xA9", false, false, false}, // É and é differ beyond ASCII
        {"ab", "abc", false, false, false},
        {"", "", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " / " + c.B);
        EXPECT_EQ(EqualsIgnoringCase(c.A, c.B), c.Equal);
        EXPECT_EQ(StartsWithIgnoringCase(c.A, c.B), c.Starts);
        EXPECT_EQ(EndsWithIgnoringCase(c.A, c.B), c.Ends);
    }
    // A Turkish locale folds I to a dotless i; ours never does.
    if (std::setlocale(LC_CTYPE, "tr_TR.ISO-8859-9")) {
        EXPECT_TRUE(EqualsIgnoringCase("INVOICE_ID", "invoice_id"));
        std::setlocale(LC_CTYPE, "C");
    }
}

} // namespace
} // namespace repex
