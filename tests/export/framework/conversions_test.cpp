/*
 * Pins down small helpers for text, lists and drawing order on literal inputs, mostly as tables of
 * cases whose trace names the input that failed.
 */
#include "export/framework/conversions.h"

#include <gtest/gtest.h>

namespace repex {
namespace {

// The number is padded to four digits and never cut, so 12345 keeps all five. It goes before the
// last dot of the file name: b.c.jpg gives b.c0000.jpg, while the dot in the folder out.d is not
// taken for an extension.
TEST(Conversions, NumberedFileName) {
    struct Case {
        const char* name;
        int number;
        bool withPath;
        const char* expected;
    } cases[] = {
        {"/out/report.htm", 3, true, "/out/report0003.htm"},
        {"/out/report.htm", 3, false, "report0003.htm"},
        {"/out/report.htm", 12345, false, "report12345.htm"},
        {"/out/report", 7, true, "/out/report0007"},
        {"/out.d/report", 7, false, "report0007"},
        {"/a/b.c.jpg", 0, false, "b.c0000.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumberedFileName(c.name, c.number, c.withPath), c.expected);
    }
}

// Matches are taken from the left without overlap, so aaa with aa replaced by b gives ba. An empty
// search text leaves the source unchanged.
TEST(Conversions, ReplaceAllText) {
    struct Case {
        const char* source;
        const char* find;
        const char* replace;
        const char* expected;
    } cases[] = {
        {"a\\b\\c", "\\", "\\\\", "a\\\\b\\\\c"}, // inserted text is not searched again
        {"abc", "b", "b", "abc"},
        {"ab", "abc", "x", "ab"},
        {"abc", "", "x", "abc"},
        {"aaa", "aa", "b", "ba"},
        {"$\xC2\xB6x$\xC2\xB6", "$\xC2\xB6", "", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(ReplaceAllText(c.source, c.find, c.replace), c.expected);
    }
}

// Every writer drops the wrap marker through this one routine: each pair of
// the text as given goes, a "$" or a pilcrow alone stays.
TEST(Conversions, WithoutWrapMarkers) {
    // The bytes C2 B6 are the pilcrow in UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"Total$\xC2\xB6 due", "Total due"},
        {"$\xC2\xB6$\xC2\xB6", ""},
        {"$$\xC2\xB6\xC2\xB6", "$\xC2\xB6"}, // a pair the removal makes is the text's own
        {"US$ 5", "US$ 5"},
        {"\xC2\xB6 1", "\xC2\xB6 1"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(WithoutWrapMarkers(text), expected);
    }
}

// The index counts from zero; a different case or a mere prefix is no match, and -1 means not
// found.
TEST(Conversions, IndexOfStringIsExact) {
    std::vector<std::string> list{"Arial", "arial", "Times"};
    EXPECT_EQ(IndexOfString(list, "arial"), 1);
    EXPECT_EQ(IndexOfString(list, "Times"), 2);
    EXPECT_EQ(IndexOfString(list, "Time"), -1);
}

// The band holds pointers, so sorting reorders those and leaves the items in place. The comparison
// yields just a sign: 2 against 0 gives 1.
TEST(Conversions, SortByDrawIndexRestoresDrawingOrder) {
    TReportItem a, b, c;
    a.DrawIndex = 2;
    b.DrawIndex = 0;
    c.DrawIndex = 1;
    TReportBand band{&a, &b, &c};
    SortByDrawIndex(band);
    EXPECT_EQ(band[0], &b);
    EXPECT_EQ(band[1], &c);
    EXPECT_EQ(band[2], &a);
    EXPECT_EQ(CompareDrawIndex(a, b), 1);
    EXPECT_EQ(CompareDrawIndex(b, a), -1);
    EXPECT_EQ(CompareDrawIndex(a, a), 0);
}

} // namespace
} // namespace repex
