// Label texts: memo lines, plain and rich text per format, the 255 cut, and
// the encoding at the writer's boundary.
#include <gtest/gtest.h>

#include "export/spreadsheet/label_text.h"
#include "spreadsheet_test_util.h"

namespace repex {
namespace {

const std::string kMarker = "$\xC2\xB6";

TEST(LabelText, MemoLinesPerFormat) {
    EXPECT_EQ(MemoLabelText({"A", "B"}, TLabelFlavour::Excel), "A B ");
    EXPECT_EQ(MemoLabelText({"A", "B"}, TLabelFlavour::Lotus), "A \nB \n");
    EXPECT_EQ(MemoLabelText({"x" + kMarker + "y"}, TLabelFlavour::Excel), "xy ");
    EXPECT_EQ(MemoLabelText({"x" + kMarker + "y"}, TLabelFlavour::Lotus), "xy \n");
    EXPECT_EQ(MemoLabelText({}, TLabelFlavour::Excel), "");
}

TEST(LabelText, MemoCutsAt255Characters) {
    std::string e300;
    for (int i = 0; i < 300; ++i)
        e300 += "\xC3\xA9"; // é, two UTF-8 bytes
    std::string cut = MemoLabelText({e300}, TLabelFlavour::Excel);
    EXPECT_EQ(cut.size(), 510u); // 255 characters, not 255 bytes
    // The cut comes before the line end is cleaned: a 254-character line
    // keeps its CR, not its LF.
    std::string line(254, 'a');
    EXPECT_EQ(MemoLabelText({line}, TLabelFlavour::Lotus), line + " ");
}

TEST(LabelText, TheCutsSayWhenTheyCutText) {
    // A line end lost at the cut is no text lost; a character is.
    struct Case {
        std::vector<std::string> Lines;
        bool Cut;
    } memos[] = {{{std::string(255, 'a')}, false},
                 {{std::string(254, 'a')}, false},
                 {{std::string(256, 'a')}, true},
                 {{std::string(200, 'a'), std::string(54, 'b')}, true}};
    for (const Case& c : memos) {
        bool cut = false;
        MemoLabelText(c.Lines, TLabelFlavour::Excel, &cut);
        EXPECT_EQ(cut, c.Cut) << c.Lines.size() << " lines of " << c.Lines[0].size();
    }
    bool cut = false;
    RichLabelText(std::string(255, 'x'), &cut);
    EXPECT_FALSE(cut);
    RichLabelText(std::string(256, 'x'), &cut);
    EXPECT_TRUE(cut);
    cut = false;
    EncodeLabel(std::string(255, 'x'), 1252, &cut);
    EXPECT_FALSE(cut);
    EncodeLabel(std::string(200, 'x') + std::string(60, 'y'), 1252, &cut);
    EXPECT_TRUE(cut);
}

TEST(LabelText, PlainAndRichText) {
    EXPECT_EQ(PlainLabelText("a\r\nb"), "a b");
    EXPECT_EQ(PlainLabelText("a\rb\n"), "a\rb\n");
    EXPECT_EQ(PlainLabelText(std::string(300, 'x')).size(), 300u); // the cut is EncodeLabel's
    EXPECT_EQ(RichLabelText("para\r\n"), "para ");
    EXPECT_EQ(RichLabelText("a\r\r\nb\rc" + kMarker), "a bc");
    EXPECT_EQ(RichLabelText(std::string(300, 'x')).size(), 255u);
}

TEST(EncodeLabel, EncodesInTheAnsiCodePage) {
    EXPECT_EQ(EncodeLabel("Gr\xC3\xB6\xC3\x9F"
                          "e \xE2\x82\xAC"),
              "Gr\xF6\xDF"
              "e \x80");
    EXPECT_EQ(EncodeLabel("plain"), "plain");
    EXPECT_EQ(EncodeLabel(std::string(300, 'x')), std::string(255, 'x'));
    std::string e300;
    for (int i = 0; i < 300; ++i)
        e300 += "\xC3\xA9";
    EXPECT_EQ(EncodeLabel(e300), std::string(255, '\xE9'));
}

TEST(EncodeLabel, DoubleByteCutKeepsWholeCharacters) {
    test::SettingsGuard guard;
    Settings().AnsiCodePage = 950;
    std::string zhong;
    for (int i = 0; i < 200; ++i)
        zhong += "\xE4\xB8\xAD"; // 中, two bytes in Big5
    std::string bytes = EncodeLabel("a" + zhong);
    // "a" and 127 whole characters: 255 bytes would split the 128th.
    EXPECT_EQ(bytes.size(), 255u);
    EXPECT_EQ(bytes.substr(0, 3), "a\xA4\xA4");
    EXPECT_EQ(EncodeLabel(zhong).size(), 254u);
    EXPECT_EQ(EncodeLabel("\xE4\xB8\xAD\xE6\x96\x87"), "\xA4\xA4\xA4\xE5");
}

} // namespace
} // namespace repex
