// The dot-matrix printer file: the bytes of small pages, the grid rules, and
// the printer port opened as a file (a named pipe read by a thread here).
#include "export/image/prn_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

#include "device/print_job.h"
#include "export/framework/device_options.h"
#include "export/framework/export_warning.h"
#include "export/image/escp_encoder.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

using test::TempDir;

const std::string kStart = "\x1B@\x1BP\x1B\x32"; // reset, 10 per inch, 6 lines per inch

class PrnDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { FreeGlobalExportOptions(); }
    void TearDown() override { FreeGlobalExportOptions(); }
    TPRNDeviceOptions& Options() { return GlobalExportOptions().DotMatrix; }

    static TppDrawText& AddText(TppPage& page, int top, int left, const std::string& text,
                                int height = 4000) {
        auto& t = page.Add<TppDrawText>();
        t.Top = top;
        t.Left = left;
        t.Width = 50000;
        t.Height = height;
        t.Text = text;
        t.Font.Name = "Courier New";
        return t;
    }

    // Runs the pages through a printer-file device into out.prn (or the
    // port when name is empty) and returns the file's bytes.
    std::string Run(std::vector<TppPage*> pages, const std::string& name = "out.prn") {
        TPRNDevice device;
        if (!name.empty()) device.SetFileName(dir_ / name);
        RunJob(device, [&](const auto& accept) {
            for (TppPage* p : pages)
                accept(*p);
        });
        return name.empty() ? std::string() : ReadWholeFile(dir_ / name);
    }

    TempDir dir_;
};

TEST_F(PrnDeviceTest, ClassTexts) {
    TPRNDevice d;
    EXPECT_EQ(d.DeviceTypeName(), "PrinterFile");
    EXPECT_EQ(d.FileExtension(), "PRN");
    EXPECT_EQ(d.FileFilter(), "Printer File|*.PRN|All files|*.*");
    EXPECT_EQ(d.FileDescription(0), "Printer File");
}

TEST_F(PrnDeviceTest, JobStartsWithResetAndPitch) {
    struct Case {
        TPRNCharSpacing Cpi;
        TPRNLineSpacing Lpi;
        std::string Start;
    };
    const Case cases[] = {
        {TPRNCharSpacing::cs10CPI, TPRNLineSpacing::ls6LPI, kStart},
        {TPRNCharSpacing::cs12CPI, TPRNLineSpacing::ls8LPI, "\x1B@\x1BM\x1B\x30"},
        {TPRNCharSpacing::cs15CPI, TPRNLineSpacing::ls6LPI, "\x1B@\x1Bg\x1B\x32"},
        {TPRNCharSpacing::csCondensed, TPRNLineSpacing::ls6LPI, "\x1B@\x0F\x1B\x32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Start);
        Options().CharsPerInch = c.Cpi;
        Options().LinesPerInch = c.Lpi;
        EXPECT_EQ(Run({}), c.Start);
    }
}

// One inch down and half an inch in: line 6 after five spaces at 6 lines and
// 10 characters per inch; the 4000 micrometres of height still end on line 6.
TEST_F(PrnDeviceTest, TextLandsOnItsLineAndColumn) {
    struct Case {
        TPRNCharSpacing Cpi;
        TPRNLineSpacing Lpi;
        int Line, Column, LastLine;
    };
    const Case cases[] = {
        {TPRNCharSpacing::cs10CPI, TPRNLineSpacing::ls6LPI, 6, 5, 6},
        // At 8 lines per inch the box's bottom (29400) reaches line 9.
        {TPRNCharSpacing::cs10CPI, TPRNLineSpacing::ls8LPI, 8, 5, 9},
        {TPRNCharSpacing::cs15CPI, TPRNLineSpacing::ls6LPI, 6, 6, 6}, // 12 per inch, not 15
        {TPRNCharSpacing::csCondensed, TPRNLineSpacing::ls6LPI, 6, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line * 100 + c.Column);
        Options().CharsPerInch = c.Cpi;
        Options().LinesPerInch = c.Lpi;
        TppPage page;
        AddText(page, 25400, 12700, "Total");
        std::string out = Run({&page});
        std::string start = escp::Reset() + escp::CharSpacing(c.Cpi) + escp::LineSpacing(c.Lpi);
        std::string lines;
        for (int i = 0; i < c.Line; ++i)
            lines += "\r\n";
        lines += std::string(c.Column, ' ') + "Total\r\n";
        for (int i = c.Line; i < c.LastLine; ++i)
            lines += "\r\n";
        EXPECT_EQ(out, start + lines + "\f");
    }
}

TEST_F(PrnDeviceTest, StylesWrapTheText) {
    struct Case {
        TFontStyles Style;
        std::string Line;
    };
    const Case cases[] = {
        {fsBold | fsUnderline, "\x1B"
                               "E\x1B-\x01Hi\x1B"
                               "F\x1B-" +
                                   std::string(1, '\0')},
        {fsItalic, "\x1B"
                   "4Hi\x1B"
                   "5"},
        {fsStrikeOut, "Hi"},
        {0, "Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Style));
        TppPage page;
        AddText(page, 0, 0, "Hi").Font.Style = c.Style;
        EXPECT_EQ(Run({&page}), kStart + c.Line + "\r\n\f");
    }
}

TEST_F(PrnDeviceTest, PageWithoutTextsStillPrintsOneLine) {
    TppPage page;
    auto& line = page.Add<TppDrawLine>();
    line.Width = 50000;
    line.Height = 100000;
    EXPECT_EQ(Run({&page}), kStart + "\r\n\f");
    Options().ContinousPaper = true;
    EXPECT_EQ(Run({&page}), kStart + "\r\n");
}

TEST_F(PrnDeviceTest, MemoLinesFillFollowingLines) {
    TppPage page;
    // Line 2 is at 2/6 inch = 8467 micrometres; column 3 at 0.3 inch.
    auto& memo = AddText(page, 8467, 7620, "", 12000);
    memo.IsMemo = true;
    memo.WrappedText = {"one", "two$\xC2\xB6", "three"}; // the engine's marker is dropped
    std::string out = Run({&page});
    EXPECT_EQ(out, kStart + "\r\n\r\n   one\r\n   two\r\n   three\r\n\f");
}

// A memo whose lines run below its box is printed whole.
TEST_F(PrnDeviceTest, MemoLongerThanItsBoxIsNotCut) {
    TppPage page;
    auto& memo = AddText(page, 0, 0, "", 1000);
    memo.WordWrap = true;
    memo.WrappedText = {"a", "b", "c"};
    EXPECT_EQ(Run({&page}), kStart + "a\r\nb\r\nc\r\n\f");
}

TEST_F(PrnDeviceTest, TextsOfOneLineGoLeftToRightAndOverlapsFollowOn) {
    TppPage page;
    AddText(page, 0, 25400, "right", 1000);     // column 10
    AddText(page, 500, 0, "a long text", 1000); // column 0, runs past column 10
    AddText(page, 1000, 50800, "far", 1000);    // column 20; "right" ended at 17
    // A text that an earlier one ran into follows it after one blank, so
    // two amounts never read as one number ("259,290.2412,964.51").
    EXPECT_EQ(Run({&page}), kStart + "a long text right   far\r\n\f");
}

TEST_F(PrnDeviceTest, CharactersTheOemPageLacksAreReportedOnce) {
    const PlatformSettings saved = Settings();
    std::vector<std::string> warnings;
    auto previous = SetExportWarningHandler([&](std::string_view m) { warnings.emplace_back(m); });
    Settings().AnsiCodePage = 1252;
    Settings().OemCodePage = 0; // 850
    TppPage page;
    AddText(page, 0, 0, "\xE4\xB8\xAD");
    AddText(page, 10000, 0, "\xE2\x82\xAC 5"); // the euro sign: not in 850
    EXPECT_EQ(Run({&page}), kStart + "?\r\n\r\n? 5\r\n\r\n\f");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("out.prn: 2 texts have characters that code page 850"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("--oem-codepage"), std::string::npos);
    SetExportWarningHandler(previous);
    Settings() = saved;
}

// Under 950 a Chinese character takes two bytes and two columns: the text
// after a Chinese name keeps its column (it moved right by the name's
// length before).
TEST_F(PrnDeviceTest, ColumnsCountDisplayCells) {
    const PlatformSettings saved = Settings();
    Settings().AnsiCodePage = 950;
    Settings().OemCodePage = 0;
    TppPage page;
    AddText(page, 0, 0, "\xE5\x8F\xB0\xE5\x8C\x97", 1000); // 台北: 4 bytes, 4 columns
    AddText(page, 0, 25400, "10", 1000);                   // column 10
    EXPECT_EQ(Run({&page}), kStart + "\xA5\x78\xA5\x5F      10\r\n\f");
    Settings() = saved;
}

TEST_F(PrnDeviceTest, TextGoesOutInTheOemCodePage) {
    TppPage page;
    AddText(page, 0, 0, "Caf\xC3\xA9 \xC2\xA3"); // é and £: 0x82 and 0x9C in code page 850
    EXPECT_EQ(Run({&page}), kStart + "Caf\x82 \x9C\r\n\f");
}

// The OEM code page follows the ANSI one as Windows pairs them; the file
// was always written in 850, so Chinese, Cyrillic and Greek became "?".
// iconv decodes each file with the paired page.
TEST_F(PrnDeviceTest, OemCodePageIsThePairOfTheAnsiOne) {
    if (!test::HaveTool("iconv")) GTEST_SKIP() << "iconv missing";
    struct Case {
        int Ansi;
        const char* Oem; // iconv's name of the paired page
        const char* Text;
    };
    const Case cases[] = {
        {1250, "CP852",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xC4\x8D"
         "esk\xC3\xBD"},                                                     // Łódź český
        {1251, "CP866", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"}, // Москва
        {1252, "CP850", "M\xC3\xBCller \xC3\x85se"},                         // Müller Åse
        {1253, "CP737", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},         // Αθήνα
        {950, "CP950", "\xE5\x8F\xB0\xE5\x8C\x97 Taipei"},                   // 台北
    };
    const PlatformSettings saved = Settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ansi);
        Settings().AnsiCodePage = c.Ansi;
        Settings().OemCodePage = 0;
        EXPECT_EQ(OemCodePage(), std::stoi(c.Oem + 2));
        TppPage page;
        AddText(page, 0, 0, c.Text);
        std::string bytes = Run({&page});
        ASSERT_EQ(bytes.substr(0, kStart.size()), kStart);
        ASSERT_EQ(bytes.substr(bytes.size() - 3), "\r\n\f");
        std::ofstream(dir_ / "text.bin", std::ios::binary)
            << bytes.substr(kStart.size(), bytes.size() - kStart.size() - 3);
        auto decoded = test::RunTool(std::string("iconv -f ") + c.Oem + " -t UTF-8 " +
                                     test::ShellQuote(dir_ / "text.bin"));
        EXPECT_EQ(decoded.Status, 0) << decoded.Output;
        EXPECT_EQ(decoded.Output, c.Text);
    }
    // A page set apart from the pair (--oem-codepage, rpttemp.ini
    // "OemCodePage") wins over it.
    Settings().AnsiCodePage = 1251;
    Settings().OemCodePage = 855;
    TppPage page;
    AddText(page, 0, 0, "\xD0\x96"); // Ж: 0x86 in 866, 0xEA in 855
    EXPECT_EQ(Run({&page}), kStart + "\xEA\r\n\f");
    Settings() = saved;
}

TEST_F(PrnDeviceTest, TwoPagesEachEndWithAFormFeed) {
    TppPage one, two;
    AddText(one, 0, 0, "1");
    AddText(two, 0, 0, "2");
    EXPECT_EQ(Run({&one, &two}), kStart + "1\r\n\f2\r\n\f");
}

// Without an output file name every byte goes to the port, here a named
// pipe that a thread reads as a printer spooler would.
TEST_F(PrnDeviceTest, EmptyFileNameWritesToThePort) {
    const std::string fifo = dir_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Options().Port = fifo;
    // What a spooler would read (ReadWholeFile takes regular files only).
    auto reader = std::async(std::launch::async, [&] {
        std::ifstream in(fifo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    });
    TppPage page;
    AddText(page, 0, 0, "To the port");
    Run({&page}, "");
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reader.get(), kStart + "To the port\r\n\f");
    // Nothing but the pipe exists in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST_F(PrnDeviceTest, PortThatCannotBeOpenedIsNamed) {
    Options().Port = dir_ / "no-such-dir/lp0";
    TppPage page;
    AddText(page, 0, 0, "x");
    try {
        Run({&page}, "");
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_NE(std::string(e.what()).find(Options().Port), std::string::npos) << e.what();
    }
}

TEST_F(PrnDeviceTest, PortMayBeAPlainFile) {
    Options().Port = dir_ / "port.out";
    std::ofstream(Options().Port) << "old contents that must go";
    TppPage page;
    AddText(page, 0, 0, "x");
    Run({&page}, "");
    EXPECT_EQ(ReadWholeFile(Options().Port), kStart + "x\r\n\f");
}

} // namespace
} // namespace repex
