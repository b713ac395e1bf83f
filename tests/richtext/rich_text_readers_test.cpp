// What the model reads and writes, checked against readers no one here wrote:
// LibreOffice and unrtf read a cut range back to the same words in the same
// formatting, and every document from other programs' test suites loads with
// the words LibreOffice finds in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "platform/codepage.h"
#include "platform/whole_file.h"
#include "richtext/rich_text_document.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    return ReadWholeFile(path.string());
}

// What LibreOffice wrote, or "" when it wrote nothing.
std::string Converted(const fs::path& path) {
    return fs::exists(path) ? ReadFile(path) : std::string();
}

std::string Fixture(const std::string& name) {
    return ReadFile(fs::path(REPEX_TEST_DATA) / "fixtures" / name);
}

// A LibreOffice profile of the test's own, so that it does not wait for or
// fail on another LibreOffice running at the same time.
std::string Profile(const test::TempDir& dir) {
    return "-env:UserInstallation=file://" + (dir / "profile").string();
}

// Position of the first character of paragraph n.
int ParagraphStart(const RichTextDocument& doc, size_t n) {
    int pos = 0;
    for (size_t i = 0; i < n; ++i)
        pos += doc.Paragraphs()[i].Length() + 1;
    return pos;
}

struct Marked {
    const char* word;
    std::vector<std::string> markers; // one of them stands shortly before the word
};

void ExpectFormatting(const std::string& html, const std::vector<Marked>& marks) {
    for (const auto& m : marks) {
        SCOPED_TRACE(m.word);
        size_t at = html.find(m.word);
        ASSERT_NE(at, std::string::npos);
        std::string before = html.substr(at > 200 ? at - 200 : 0, at > 200 ? 200 : at);
        bool found = false;
        for (const auto& marker : m.markers)
            found |= before.find(marker) != std::string::npos;
        EXPECT_TRUE(found) << before;
    }
}

class CutRange : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = RichTextDocument::Load(Fixture("formatted.rtf"), "formatted.rtf");
        ASSERT_EQ(doc_.Paragraphs().size(), 5u);
        // From the third paragraph to "last pa" of the fifth.
        start_ = ParagraphStart(doc_, 2);
        end_ = ParagraphStart(doc_, 4) + 7;
        rtf_ = doc_.ToRtf(start_, end_);
    }

    RichTextDocument doc_;
    int start_ = 0, end_ = 0;
    std::string rtf_;
    test::TempDir dir_;
};

TEST_F(CutRange, LibreOfficeReadsTheSameWordsAndFormatting) {
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice not installed";
    std::string path = dir_.Write("cut.rtf", rtf_);
    test::RunTool("cd " + dir_.Path().string() + " && soffice " + Profile(dir_) +
                  " --headless --convert-to html cut.rtf");
    std::string html = Converted(dir_ / "cut.html");
    ASSERT_FALSE(html.empty()) << "LibreOffice wrote no HTML";
    for (const char* gone : {"Heading", "Skipped", "paragraph"})
        EXPECT_EQ(html.find(gone), std::string::npos) << gone;
    ExpectFormatting(html, {{"Plain", {"Arial"}},
                            {"boldword", {"<b>"}},
                            {"italicword", {"<i>"}},
                            {"underword", {"<u>"}},
                            {"strikeword", {"<strike>", "<s>", "<del>"}},
                            {"redword", {"#ff0000"}},
                            {"bluebig", {"#0000ff"}},
                            {"bluebig", {"font-size: 14pt"}},
                            {"caf\u00e9", {"font-size: 10pt"}},
                            {"rightword", {"align=\"right\""}},
                            {"rightword", {"Courier New"}},
                            {"last", {"Courier New"}}});
    EXPECT_NE(html.find("pa</font>"), std::string::npos) << "the cut ends inside the paragraph";
}

TEST_F(CutRange, UnrtfReadsTheSameWordsAndFormatting) {
    if (!test::HaveTool("unrtf")) GTEST_SKIP() << "unrtf not installed";
    std::string path = dir_.Write("cut.rtf", rtf_);
    std::string html = test::RunTool("unrtf --html " + path, /*keepStderr=*/false).Output;
    ASSERT_FALSE(html.empty());
    for (const char* gone : {"Heading", "Skipped", "paragraph"})
        EXPECT_EQ(html.find(gone), std::string::npos) << gone;
    ExpectFormatting(html, {{"boldword", {"<b>"}},
                            {"italicword", {"<i>"}},
                            {"underword", {"<u>"}},
                            {"strikeword", {"<s>", "<strike>"}},
                            {"redword", {"#ff0000"}},
                            {"bluebig", {"#0000ff"}},
                            {"caf&eacute;", {"size=\"2\""}},
                            {"rightword", {"align=\"right\""}},
                            {"rightword", {"Courier New"}}});
}

// Words of a UTF-8 text: runs of letters and digits (any non-ASCII
// character counts as a letter).
std::set<std::u32string> Words(const std::string& utf8) {
    std::set<std::u32string> words;
    std::u32string word;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        bool letter = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= 0xC0 && c != 0xFEFF && !(c >= 0x2000 && c < 0x2070) && c != 0x25E6 &&
                       // LibreOffice gives symbol-font bytes as private-use characters
                       !(c >= 0xE000 && c < 0xF900));
        if (letter) {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    if (!word.empty()) words.insert(word);
    return words;
}

TEST(RealData, EveryDocumentLoadsWithTheWordsLibreOfficeFinds) {
    const fs::path dir = fs::path(REPEX_SOURCE_DIR) / "../shared/realdata/rtf";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no real RTF documents here";
    const bool office = test::HaveTool("soffice");
    test::TempDir out;
    if (office)
        test::RunTool("soffice " + Profile(out) +
                      " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                      out.Path().string() + " " + (dir / "*.rtf").string());
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".rtf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        RichTextDocument doc;
        ASSERT_NO_THROW(
            doc = RichTextDocument::Load(ReadFile(entry.path()), entry.path().filename().string()));
        std::string text = doc.PlainText();
        EXPECT_EQ(text.find("\r\r\n"), std::string::npos);
        std::string reference = Converted(out.Path() / entry.path().stem().concat(".txt"));
        if (reference.empty()) continue; // LibreOffice could not read it either
        ++compared;
        std::set<std::u32string> ours = Words(text);
        std::set<std::u32string> theirs = Words(reference);
        int missing = 0;
        std::string missed;
        for (const auto& w : theirs) {
            if (!ours.count(w)) {
                ++missing;
                missed += Utf32ToUtf8(w) + " ";
            }
        }
        // List numbers and symbol-font bullets LibreOffice makes up itself
        // may be missing; words of the body may not.
        EXPECT_LE(missing * 20, int(theirs.size())) << "missing: " << missed;
    }
    if (office) {
        EXPECT_GT(compared, 10);
    }
}

TEST(RealData, CutRangesReadBackInLibreOfficeToTheSameWords) {
    const fs::path dir = fs::path(REPEX_SOURCE_DIR) / "../shared/realdata/rtf";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no real RTF documents here";
    if (!test::HaveTool("soffice")) GTEST_SKIP() << "LibreOffice not installed";
    test::TempDir out;
    std::map<std::string, std::string> expected; // cut file stem -> our plain text
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".rtf") continue;
        RichTextDocument doc = RichTextDocument::Load(ReadFile(entry.path()));
        const int n = doc.CharCount();
        // The middle of the document, from a quarter to three quarters.
        const int start = n / 4, end = n - n / 4;
        const std::string stem = entry.path().stem().string();
        out.Write(stem + ".rtf", doc.ToRtf(start, end));
        expected[stem] = doc.PlainText(start, end);
    }
    test::RunTool("cd " + out.Path().string() + " && soffice " + Profile(out) +
                  " --headless --convert-to 'txt:Text (encoded):UTF8' *.rtf");
    int compared = 0;
    for (const auto& [stem, text] : expected) {
        SCOPED_TRACE(stem);
        std::string theirs = Converted(out / (stem + ".txt"));
        ASSERT_FALSE(theirs.empty() && !Words(text).empty()) << "LibreOffice could not read it";
        std::set<std::u32string> a = Words(text), b = Words(theirs);
        std::string missing;
        for (const auto& w : a)
            if (!b.count(w)) missing += Utf32ToUtf8(w) + " ";
        for (const auto& w : b)
            if (!a.count(w)) missing += "+" + Utf32ToUtf8(w) + " ";
        EXPECT_EQ(missing, "");
        ++compared;
    }
    EXPECT_GT(compared, 15);
}

} // namespace
} // namespace repex
