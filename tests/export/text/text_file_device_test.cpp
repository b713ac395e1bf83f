// The "ReportTextFile" device: whole pages run through a job into a file.
#include "export/text/text_file_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/print_job.h"
#include "export/framework/conversions.h"
#include "export/framework/export_warning.h"
#include "platform/font_service.h"
#include "platform/settings.h"
#include "platform/whole_file.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

class TextFileDeviceTest : public ::testing::Test {
protected:
    static TppDrawText& AddText(TppPage& page, int top, int left, int width, const std::string& s) {
        auto& t = page.Add<TppDrawText>();
        t.Top = top;
        t.Left = left;
        t.Width = width;
        t.Height = 4000;
        t.Text = s;
        t.Font.Name = "Courier New";
        t.Font.Size = 10;
        return t;
    }

    std::string Run(TppReportTextFileDevice& device, std::vector<TppPage*> pages) {
        const std::string path = (dir_ / "out.txt").string();
        device.SetFileName(path);
        RunJob(device, [&](const auto& accept) {
            for (TppPage* p : pages)
                accept(*p);
        });
        return ReadWholeFile(path);
    }

    static int CountLines(const std::string& s) {
        int n = 0;
        for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2))
            ++n;
        return n;
    }

    test::TempDir dir_;
};

TEST_F(TextFileDeviceTest, ClassTexts) {
    TppReportTextFileDevice d;
    EXPECT_EQ(d.DeviceTypeName(), "ReportTextFile");
    EXPECT_EQ(d.FileExtension(), "txt");
    EXPECT_EQ(d.FileFilter(), "Text files|*.TXT|All files|*.*");
    EXPECT_EQ(d.FileDescription(0), "Report Emulation Text File");
}

// The height of "0" in Courier New 10 point on the screen, in micrometres:
// the line height of the grid (16 pixels, 4233, with the Windows face;
// its metric twin here may be a pixel lower).
int CourierLineHeight() {
    return ScreenPixelsToMicronsV(FontService::Instance().Metrics(TFont{"Courier New", 10}).Height);
}

// Courier New 10 point at 96 pixels per inch: "0" is 8 pixels wide, cells
// 2117 micrometres wide, 99 characters per line on A4; the lines follow the
// face's height (70 of 4233 with a 16-pixel face).
TEST_F(TextFileDeviceTest, GridFromCourierNew10OnA4) {
    TppReportTextFileDevice device;
    device.CalcCharacterGrid(TppPage{}, TFont{"Courier New", 10});
    EXPECT_EQ(device.CellWidth, 2117);
    EXPECT_EQ(device.CharsPerLine, 99);
    EXPECT_EQ(device.CellHeight, CourierLineHeight());
    EXPECT_EQ(device.LinesPerPage, 297127 / CourierLineHeight());
    if (CourierLineHeight() == 4233) {
        EXPECT_EQ(device.LinesPerPage, 70);
    }
}

TEST_F(TextFileDeviceTest, GridFontFollowsTheFirstText) {
    struct Case {
        int Size;
        int CellWidth;
    };
    // 8 point and below: the 8-point grid; up to 10: 10; larger: 12.
    const Case cases[] = {
        {6,
         ScreenPixelsToMicronsH(FontService::Instance().TextWidth(TFont{"Courier New", 8}, "0"))},
        {10, 2117},
        {20,
         ScreenPixelsToMicronsH(FontService::Instance().TextWidth(TFont{"Courier New", 12}, "0"))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        TFont font{"Courier New", c.Size};
        TppPage page;
        TppReportTextFileDevice device;
        device.CalcCharacterGrid(page, font);
        EXPECT_EQ(device.CellWidth, c.CellWidth);
    }
    TppReportTextFileDevice fixed;
    fixed.GridFromFont = false;
    TppPage page;
    fixed.CalcCharacterGrid(page, TFont{});
    EXPECT_EQ(fixed.CellWidth, 210079 / 80);
    EXPECT_EQ(fixed.CellHeight, 297127 / 66);
}

TEST_F(TextFileDeviceTest, PagesOfAReport) {
    TppPage one, images, two;
    AddText(one, 0, 0, 20000, "Total");
    AddText(one, CourierLineHeight(), 0, 10000, "42").TextAlignment =
        TTextAlignment::taRightJustified;
    images.Add<TppDrawLine>().Width = 1000; // no texts: nothing at all
    AddText(two, 0, 0, 20000, "Caf\xC3\xA9");
    two.LastPage = true;
    TppReportTextFileDevice device;
    std::string out = Run(device, {&one, &images, &two});
    // Page 1: all its lines with CR LF; page 2 the same, the last unbroken.
    const int lines = 297127 / CourierLineHeight();
    EXPECT_EQ(CountLines(out), 2 * lines - 1);
    // "42" right-aligned in 10000 / 2117 + 1 = 5 cells.
    EXPECT_EQ(out.substr(0, 20), "Total\r\n"
                                 "   42\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "\r\n");
    const size_t second = out.find("Caf");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(CountLines(out.substr(0, second)), lines);
    EXPECT_EQ(out.substr(second, 6), "Caf\xE9\r\n"); // é in the ANSI code page
}

TEST_F(TextFileDeviceTest, MemoIsSplitIntoLines) {
    TppPage page;
    // Lines one line height apart from 10000: rows 3, 4 and 5 with cells
    // of that height when it is 4233, and with this face's as well.
    auto& memo = AddText(page, 10000, 0, 30000, "");
    memo.IsMemo = true;
    memo.WrappedText = {"one", "two$\xC2\xB6", "three"};
    auto texts = TppReportTextFileDevice::BuildTextList(page);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].Top, 10000 + CourierLineHeight());
    EXPECT_EQ(texts[1].Text, "two");
    page.LastPage = true;
    TppReportTextFileDevice device;
    std::string out = Run(device, {&page});
    EXPECT_EQ(out.substr(0, 21), "\r\n\r\none\r\ntwo\r\nthree\r\n");
}

// Characters the code page lacks became "?" without a word; now one
// warning for the job names the file, the count and the texts, and the way
// out. Under 65001 the file is UTF-8 and nothing is lost.
TEST_F(TextFileDeviceTest, CharactersTheCodePageLacksAreReportedOnce) {
    const PlatformSettings saved = Settings();
    std::vector<std::string> warnings;
    auto previous = SetExportWarningHandler([&](std::string_view m) { warnings.emplace_back(m); });
    Settings().AnsiCodePage = 1252;
    TppPage one, two;
    one.LastPage = false;
    AddText(one, 0, 0, 30000, "\xD0\x9C\xD0\xB8\xD1\x80"); // Мир
    AddText(one, 5000, 0, 30000, "M\xC3\xBCller");         // held by 1252
    AddText(two, 0, 0, 30000, "\xE4\xB8\xAD");             // 中
    two.LastPage = true;
    {
        TppReportTextFileDevice device;
        std::string text = Run(device, {&one, &two});
        EXPECT_EQ(text.substr(0, 3), "???");
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("out.txt: 2 texts have characters that code page 1252 cannot hold"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("\"\xD0\x9C\xD0\xB8\xD1\x80\", \"\xE4\xB8\xAD\""), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("--codepage 65001"), std::string::npos);
    warnings.clear();
    Settings().AnsiCodePage = 65001;
    {
        TppReportTextFileDevice device;
        std::string text = Run(device, {&one, &two});
        EXPECT_EQ(text.substr(0, 6), "\xD0\x9C\xD0\xB8\xD1\x80");
    }
    EXPECT_TRUE(warnings.empty());
    SetExportWarningHandler(previous);
    Settings() = saved;
}

// A check box is a Wingdings glyph code: "\xC2\xA8" came out as the letter
// "¨" (or "?" under 950). It is the box itself where the code page holds
// one, else "X" for a ticked box and a blank for an empty one.
TEST_F(TextFileDeviceTest, CheckBoxesAreBoxesOrXAndBlank) {
    const PlatformSettings saved = Settings();
    for (int codePage : {1252, 950, 65001}) {
        SCOPED_TRACE(codePage);
        Settings().AnsiCodePage = codePage;
        TppPage page;
        page.LastPage = true;
        AddText(page, 0, 0, 20000, "[");
        AddText(page, 0, 2117, 2000, "\xC3\xBE").Font.Name = "Wingdings"; // ticked
        AddText(page, 0, 4234, 20000, "][");
        AddText(page, 0, 8468, 2000, "\xC2\xA8").Font.Name = "Wingdings"; // empty
        AddText(page, 0, 10585, 20000, "]");
        TppReportTextFileDevice device;
        std::string first = Run(device, {&page});
        first = first.substr(0, first.find("\r\n"));
        EXPECT_EQ(first, codePage == 65001 ? "[\xE2\x98\x91][\xE2\x98\x90]" : "[X][ ]");
    }
    Settings() = saved;
}

} // namespace
} // namespace repex
