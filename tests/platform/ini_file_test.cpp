/*
 * Writes small INI files into a temporary directory, opens them with IniFile and checks what
 * ReadString gives back for a section and key. The constructor does the parsing, so a malformed
 * file throws InputError there, before a lookup can be made. A file that does not exist is no
 * error: lookups then return the caller's default. Each test builds its own files, so the tests
 * share no state.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

TEST(IniFileTest, ReadsValuesIgnoringLetterCase) {
    test::TempDir dir;
    // "Key" and "key" are one key here, so the later "second" must not replace the first value.
    // The [Other] section repeats "path" to show that keys are kept apart by section.
    std::string path = dir.Write("rpttemp.ini", "\xEF\xBB\xBF" // byte-order mark
                                                "; configuration\n"
                                                "[rpttemp]\n"
                                                "path = /srv/reports/\n"
                                                "TempFile=bills.xml\n"
                                                "tempfile1=\"invoices with spaces.xml\"\n"
                                                "tempfile2=\n"
                                                "Key=Bücher €\n"
                                                "latin=caf\xE9\n"
                                                "key=second\n"
                                                "\n"
                                                "[Other]\n"
                                                "path=elsewhere\n");
    IniFile ini(path);
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ini.Path(), path);
    // The default passed below is "default", so the empty result for tempfile2 proves that a key
    // with nothing after its equals sign counts as present.
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"rpttemp", "path", "/srv/reports/"},
        {"RPTTEMP", "PATH", "/srv/reports/"},
        {"rpttemp", "tempfile", "bills.xml"},
        {"rpttemp", "tempfile1", "invoices with spaces.xml"}, // quotes taken off
        {"rpttemp", "tempfile2", ""},                         // present but empty
        {"rpttemp", "key", "Bücher €"},                       // first of two, UTF-8 kept
        {"rpttemp", "latin", "caf\xE9"},                      // other encodings: bytes kept
        {"other", "path", "elsewhere"},
        {"rpttemp", "missing", "default"},
        {"nosection", "path", "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value);
    }
    EXPECT_EQ(ini.ReadString("rpttemp", "missing"), "");
}

TEST(IniFileTest, MissingFileReadsAsEmpty) {
    IniFile ini("/nonexistent/dir/rpttemp.ini");
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("rpttemp", "path", "fallback"), "fallback");
}

TEST(IniFileTest, MalformedLineIsAnInputErrorWithItsLine) {
    test::TempDir dir;
    std::string path = dir.Write("bad.ini", "[rpttemp]\npath=/x\nthis line has no equals sign\n");
    try {
        IniFile ini(path);
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.File(), path);
        EXPECT_EQ(e.Line(), 3);
        EXPECT_EQ(std::string(e.what()), path + ":3: malformed INI line");
    }
    // The braces matter: IniFile(unclosed) as a statement would declare a new variable named
    // unclosed instead of opening the file.
    std::string unclosed = dir.Write("section.ini", "[rpttemp\npath=/x\n");
    EXPECT_THROW(IniFile{unclosed}, InputError);
}

// A path in rpttemp.ini passes 200 characters easily; a long line is read
// whole, and an error after it still names its own line.
TEST(IniFileTest, LongLinesReadWholeAndErrorsNameTheirLine) {
    test::TempDir dir;
    std::string longPath = "/srv/" + std::string(600, 'd') + "/bills.xml";
    // A semicolon after a space starts a comment and is cut off with that space, while the one
    // inside A;B belongs to the value. The indented last line raises no error and leaves that
    // value alone.
    std::string good = dir.Write("long.ini", "[rpttemp]\ntempfile=" + longPath +
                                                 " ; a comment\nKey=A;B\n  continued\n");
    IniFile ini(good);
    EXPECT_EQ(ini.ReadString("rpttemp", "tempfile"), longPath);
    EXPECT_EQ(ini.ReadString("rpttemp", "key"), "A;B");
    std::string bad =
        dir.Write("bad.ini", "[rpttemp]\npath=" + std::string(500, 'p') + "\n\nno equals sign\n");
    try {
        IniFile ini2(bad);
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.Line(), 4);
    }
}

} // namespace
} // namespace repex
