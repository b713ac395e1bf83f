// The HTML and XHTML devices on pages built by hand: files, navigation
// lines, single-file offsets, the item parts and the bytes of each flavour.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>

#include "device/page.h"
#include "export/framework/device_options.h"
#include "export/html/html_device.h"
#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/picture.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;

// Each test builds pages in memory, sets options through the global export options, runs a job
// into a fresh folder and then reads the files back. Options have to be set before Run, since that
// is where the device does its work.
class HTMLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The export options are global to the process. They are dropped before and after each
        // test, so that a setting such as SingleFileOutput does not carry over into the next one.
        FreeGlobalExportOptions();
        dir_ = temp_ / "out";
        fs::create_directories(dir_);
    }
    void TearDown() override { FreeGlobalExportOptions(); }

    // The last flag tells the device that no page follows. Some tests leave it false on purpose,
    // to act out a range cut from a longer report.
    static std::unique_ptr<TppPage> Page(bool last = false) {
        auto page = std::make_unique<TppPage>();
        page->DocumentName = "Bills";
        page->LastPage = last;
        return page;
    }
    // A text at pixels (x, y), w by h (at 96 per inch 1 pixel ~ 264.58 um).
    static TppDrawText& Text(TppPage& page, const std::string& s, int x, int y, int w = 200,
                             int h = 20) {
        auto& t = page.Add<TppDrawText>();
        t.Text = s;
        t.Left = Microns(x), t.Top = Microns(y), t.Width = Microns(w), t.Height = Microns(h);
        t.Font.Name = "Arial";
        t.Font.Size = 10;
        return t;
    }
    // Adding 0.5 rounds to the nearest whole micron: 10 pixels are 2645.83 and become 2646, so the
    // device's conversion back to pixels gives 10 again.
    static int Microns(int px) { return int(px * 25400.0 / 96 + 0.5); }

    // Runs a job over the pages; the device of the flavour asked for.
    void Run(std::vector<std::unique_ptr<TppPage>>& pages, bool xhtml = false,
             const std::string& name = "out.htm") {
        // The calls follow the order of a job: file name, begin, the pages in sequence, finish.
        // The pages stay with the caller, and the output is read only after the job is finished.
        std::unique_ptr<THTMLDevice> device =
            xhtml ? std::make_unique<TXHTMLDevice>() : std::make_unique<THTMLDevice>();
        device->SetFileName((dir_ / name).string());
        device->BeginJob();
        for (auto& p : pages)
            device->AcceptPage(*p);
        device->FinishJob();
    }
    std::string Read(const std::string& name) const {
        return ReadWholeFile((dir_ / name).string());
    }
    // These are the HTML flavour's options only; the XHTML device has a set of its own, as its
    // test below shows.
    THTMLDeviceOptions& Html() { return GlobalExportOptions().HTML; }

    test::TempDir temp_;
    fs::path dir_;
};

// The search moves on by one character after a hit, so overlapping occurrences count too: aa is
// found twice in aaa.
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// By default each page is a file of its own, named RPT and a number in the folder of the given
// output name; that name itself is never created.
TEST_F(HTMLDeviceTest, OnePageFileWithoutNavigationAndNoOutputFile) {
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(Page(true));
    Text(*pages[0], "Total", 96, 48);
    Run(pages);
    EXPECT_FALSE(fs::exists(dir_ / "out.htm"));
    const std::string s = Read("RPT0001.HTM");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the file begins with this text.
    EXPECT_EQ(s.rfind("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=windows-1252\">\r\n<title>Bills</title>\r\n<style>\r\n"
                      "div { position: absolute }\r\n.F1 {",
                      0),
              0u)
        << s;
    // The table is as large as the page: A4 at 96 pixels per inch, 210 by 297 mm, rounds to 794 by
    // 1123.
    EXPECT_NE(s.find("<body leftmargin=\"0\" topmargin=\"0\">\r\n<table border=\"0\" "
                     "cellpadding=\"0\" cellspacing=\"0\" width=\"794\">\r\n<tr valign=\"top\">\r\n"
                     "  <td height=\"1123\">\r\n"),
              std::string::npos);
    EXPECT_NE(s.find("  </td>\r\n</tr>\r\n</table>\r\n</body>\r\n</html>\r\n"), std::string::npos);
    EXPECT_EQ(s.find("<h1>"), std::string::npos);
    // One directory entry in all, so no picture or leftover file was written beside the page.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The same three pages run under both naming schemes: the fixed RPT names, and names made from the
// output file, where bills.html gives bills0001.html and keeps its extension.
TEST_F(HTMLDeviceTest, NavigationLinksBetweenPageFiles) {
    for (bool textNames : {false, true}) {
        SCOPED_TRACE(textNames);
        Html().UseTextFileName = textNames;
        // The base address is put before the links only; the files themselves still lie directly
        // in the output folder.
        Html().BaseURL = "r/";
        std::vector<std::unique_ptr<TppPage>> pages;
        for (int i = 0; i < 3; ++i) {
            pages.push_back(Page(i == 2));
            Text(*pages.back(), "p" + std::to_string(i + 1), 10, 10);
        }
        Run(pages, false, "bills.html");
        auto name = [&](int n) {
            return textNames ? "bills000" + std::to_string(n) + ".html"
                             : "RPT000" + std::to_string(n) + ".HTM";
        };
        const std::string open = "<h1><b><p align=\"center\"><a href=\"r/";
        const std::string end = "</p></b></h1></body>\r\n</html>\r\n";
        // Compares the end of the file, where the navigation line stands. A file shorter than the
        // expected line makes substr throw, which also fails the test.
        auto tail = [&](const std::string& s, const std::string& line) {
            EXPECT_EQ(s.substr(s.size() - line.size()), line);
        };
        // The first page links forward only, the middle one both ways and the last one back only.
        tail(Read(name(1)), open + name(2) + "\">&gt&gt</a>" + end);
        tail(Read(name(2)),
             open + name(1) + "\">&lt&lt</a> <a href=\"r/" + name(3) + "\">&gt&gt</a>" + end);
        tail(Read(name(3)), open + name(2) + "\">&lt&lt</a>" + end);
        EXPECT_FALSE(fs::exists(dir_ / name(4)));
        // The folder is emptied so that the second pass cannot pass on files left by the first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
}

TEST_F(HTMLDeviceTest, ForwardLinksOnlyToPagesThatAreWritten) {
    // Pages 1 and 2 of a longer report (a page range), and a page without
    // any draw command in between: no link points past the last file.
    std::vector<std::unique_ptr<TppPage>> pages;
    // None of the three pages is marked as the last, so the flag cannot tell the device where the
    // output ends.
    pages.push_back(Page());
    Text(*pages[0], "one", 10, 10);
    pages.push_back(Page()); // nothing on it: no file
    pages.push_back(Page());
    Text(*pages[2], "two", 10, 10);
    Run(pages);
    // The empty page takes no number: the third page becomes RPT0002. Its only link leads back to
    // RPT0001, and the count shows that there is no forward link.
    const std::string second = Read("RPT0002.HTM");
    EXPECT_NE(second.find("two"), std::string::npos);
    EXPECT_NE(second.find("<a href=\"RPT0001.HTM\">&lt&lt</a></p>"), std::string::npos);
    EXPECT_EQ(Count(second, "<a href"), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "RPT0003.HTM"));
}

// Both texts sit at the same place on their pages, so the difference in their top values is the
// page offset alone.
TEST_F(HTMLDeviceTest, SingleFileStacksThePagesAndDefinesEveryClass) {
    Html().SingleFileOutput = true;
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(Page());
    Text(*pages[0], "first", 96, 48);
    pages.push_back(Page(true));
    TppDrawText& later = Text(*pages[1], "second", 96, 48);
    later.Font.Color = clRed; // a font first met on page 2
    Run(pages);
    const std::string s = Read("out.htm");
    EXPECT_EQ(Count(s, "<html>"), 1u);
    EXPECT_EQ(Count(s, "</body>\r\n</html>\r\n"), 1u);
    // The closing lines are 18 bytes long: two tags of 7 characters, each with a two-byte line
    // end. Together with the count above, this shows that the document is closed once, at its very
    // end.
    EXPECT_EQ(s.substr(s.size() - 18), "</body>\r\n</html>\r\n");
    EXPECT_EQ(s.find("<h1>"), std::string::npos);
    // Page 2 lies one page height (1123 pixels of A4) further down.
    EXPECT_NE(s.find("top: 48px;width: 200px;height: 20px;z-index: 0;clip: rect(0,200,20,0);\" "
                     "class=\"F1\">first"),
              std::string::npos);
    // The top is the item's own 48 plus the 1123 of the page before it, 1171. The z-index starts
    // again at 0 on the second page.
    EXPECT_NE(s.find("top: 1171px;width: 200px;height: 20px;z-index: 0;clip: rect(0,200,20,0);\" "
                     "class=\"F2\">second"),
              std::string::npos);
    EXPECT_NE(s.find(".F2 { font-family: \"Arial\";  color: #FF0000;"), std::string::npos);
    // The style block stands in the head, so a class that first appears on a later page must still
    // be defined before the body begins.
    EXPECT_LT(s.find(".F2 {"), s.find("<body"));
}

// With nothing to draw, neither the head nor the start of the body is written; the closing lines
// are the whole file.
TEST_F(HTMLDeviceTest, AnEmptySingleFileReportIsTheDocumentsEnd) {
    Html().SingleFileOutput = true;
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(Page(true)); // no draw commands
    Run(pages);
    EXPECT_EQ(Read("out.htm"), "</body>\r\n</html>\r\n");
}

// One page gathers the variants of a text item, since they share the numbering under test: z-index
// follows the order in which commands were added, while font classes are numbered in the order the
// items are written.
TEST_F(HTMLDeviceTest, TextItems) {
    Html().SingleFileOutput = true;
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(Page(true));
    TppPage& page = *pages[0];
    for (int i = 0; i < 3; ++i)
        Text(page, "filler", 0, 200 + 30 * i); // draw commands 0..2
    TppDrawText& total = Text(page, "Total", 96, 48);
    total.Font.Style = fsBold;
    // An opaque item gets a background colour; the default, transparent one gets none.
    total.Transparent = false;
    total.Color = clWhite;
    Text(page, "  two blanks", 10, 400);
    TppDrawText& right = Text(page, "r", 10, 430);
    right.TextAlignment = TTextAlignment::taRightJustified;
    // An item that sizes itself must not be cut off, so the expected style goes from the z-index
    // straight to the alignment, without a clip rectangle.
    right.AutoSize = true;
    Text(page, "http://example.com/a?b=1&c=2", 10, 460);
    TppDrawText& memo = Text(page, "", 10, 500, 200, 60);
    memo.IsMemo = true;
    // A memo is written from its wrapped lines, its Text being empty here. Each line ends in a
    // break, and the wrap marker inside the second one is dropped.
    memo.WrappedText = {"first <line>", "second$\xC2\xB6 line"};
    Text(page, "\xE6\x87\x89 caf\xC3\xA9 \xE2\x82\xAC", 10, 600);
    auto& check = page.Add<TppDrawText>();
    check.Text = "\xC3\xBE"; // code 254 in WingDings: a check box
    check.Font.Name = "Wingdings";
    check.Left = check.Top = Microns(700);
    check.Width = check.Height = Microns(10);
    Run(pages);
    const std::string s = Read("out.htm");
    // The drawing order's fourth command, first in band order (the top
    // row): its bold Arial is the first class.
    EXPECT_NE(s.find("<div style=\"left: 96px;top: 48px;width: 200px;height: 20px;z-index: 3;"
                     "background-color: #FFFFFF;clip: rect(0,200,20,0);\" class=\"F1\">Total</div>"
                     "\r\n"),
              std::string::npos)
        << s;
    // Leading blanks become non-breaking spaces, since a browser would otherwise collapse them.
    EXPECT_NE(s.find("class=\"F2\">&nbsp;&nbsp;two blanks</div>"), std::string::npos);
    EXPECT_NE(s.find("z-index: 5;text-align: right;\" class=\"F2\">r</div>"), std::string::npos);
    // An address becomes a link whose visible text lacks the scheme, with the ampersand escaped in
    // both places. The literal is split after the hex escape because the letter a that follows
    // would be read as another hex digit.
    EXPECT_NE(s.find(">\x3C"
                     "a href=\"http://example.com/a?b=1&amp;c=2\">example.com/a?b=1&amp;c=2"
                     "</a></div>"),
              std::string::npos);
    EXPECT_NE(s.find("clip: rect(0,200,60,0);line-height: 13px;\" class=\"F2\">first "
                     "&lt;line&gt;<br>second line<br></div>"),
              std::string::npos);
    // The file is in windows-1252: a character outside it becomes a numeric reference (U+61C9 is
    // 25033), the e with acute its named entity, and the euro sign the single byte 80 hex.
    EXPECT_NE(s.find(">&#25033; caf&eacute; \x80</div>"), std::string::npos);
    // The check box as the Unicode ticked ballot box, in faces that hold it
    // (browsers have no WingDings face on Linux).
    EXPECT_NE(s.find("font-family: 'DejaVu Sans', 'Segoe UI Symbol', sans-serif;\" class=\"F"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\">&#9745;</div>"), std::string::npos) << s;
    // Three fillers and seven further texts make ten items, so none was dropped or split.
    EXPECT_EQ(Count(s, "<div style"), 10u);
}

// Two equal pages show that pictures are shared: each file name must occur twice in the page text,
// once per page, instead of new files being written for the second page.
TEST_F(HTMLDeviceTest, PicturesAreFilesBesideTheOutput) {
    Html().SingleFileOutput = true;
    Html().UseTextFileName = true;
    std::vector<std::unique_ptr<TppPage>> pages;
    for (int p = 0; p < 2; ++p) {
        pages.push_back(Page(p == 1));
        auto& line = pages.back()->Add<TppDrawLine>();
        line.Left = Microns(10), line.Top = Microns(10), line.Width = Microns(100);
        // The item is given 20 pixels of height, but the expected output follows the thickness of
        // the line and not this value.
        line.Height = Microns(20);
        auto& bar = pages.back()->Add<TppDrawBarCode>();
        bar.BarCodeType = TBarCodeType::bcCode128;
        bar.Data = "B-42";
        bar.Left = Microns(10), bar.Top = Microns(100), bar.Width = Microns(150);
        bar.Height = Microns(40);
    }
    Run(pages, false, "rep.htm");
    const std::string s = Read("rep.htm");
    // The line is 1 pixel high (a bitmap of 2) and its img one pixel larger
    // than the item; the second page's pictures are the first's files.
    EXPECT_NE(s.find("height: 1px;z-index: 0;\"><img src=\"rep0000.JPG\" width=\"101\" "
                     "height=\"2\" border=\"0\"></div>"),
              std::string::npos)
        << s;
    EXPECT_EQ(Count(s, "src=\"rep0000.JPG\""), 2u);
    // The bar code goes out as PNG and the line as JPEG, yet both draw from one running number,
    // 0000 and then 0001.
    EXPECT_EQ(Count(s, "src=\"rep0001.PNG\" width=\"150\" height=\"40\""), 2u);
    Bitmap line = DecodeJpeg(Read("rep0000.JPG"), "line");
    EXPECT_EQ(line.Width(), 100);
    EXPECT_EQ(line.Height(), 2);
    Bitmap bars = DecodePng(Read("rep0001.PNG"), "bar code");
    EXPECT_EQ(bars.Width(), 150);
    EXPECT_EQ(bars.Height(), 40);
    REQUIRE_TOOL("zbarimg");
    // Reading the code back from the file shows that the bars survive the drawing and the
    // encoding, which the size checks alone would not.
    EXPECT_EQ(test::RunTool("zbarimg -q " + (dir_ / "rep0001.PNG").string(), false).Output,
              "CODE-128:B-42\n");
}

// A zoomable item yields two files: one at the size shown on the page, used by the img, and one at
// the picture's own size, the target of the link. The picture of 40 by 20 is stretched to 80 by 40
// so that the two can be told apart by width.
TEST_F(HTMLDeviceTest, ZoomablePicturesLinkToACopyAtTheirOwnSize) {
    Html().SingleFileOutput = true;
    Html().ZoomableImages = true;
    Html().BaseURL = "img/";
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(Page(true));
    auto& image = pages[0]->Add<TppDrawImage>();
    Bitmap picture(40, 20, TPixelFormat::pf24bit);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            picture.SetPixel(x, y, clNavy);
    image.Picture = TPicture::FromBitmap(picture);
    image.Stretch = true;
    image.Left = image.Top = Microns(10);
    image.Width = Microns(80), image.Height = Microns(40);
    Run(pages);
    // The base address precedes both the link and the picture source, though the files are read
    // from the output folder itself.
    EXPECT_NE(Read("out.htm").find("z-index: 0;\"><a href=\"img/IMG0001.JPG\"><img "
                                   "src=\"img/IMG0000.JPG\" width=\"80\" height=\"40\" "
                                   "border=\"0\"></a></div>"),
              std::string::npos)
        << Read("out.htm");
    EXPECT_EQ(DecodeJpeg(Read("IMG0000.JPG"), "item").Width(), 80);
    EXPECT_EQ(DecodeJpeg(Read("IMG0001.JPG"), "zoom").Width(), 40);
}

// At 4 and 8 bits a picture's palette is its own colours: the navy of a
// logo and a light heading fill come out as they are, not as the nearest of
// the fixed VGA or halftone colours (teal, white, grey).
TEST_F(HTMLDeviceTest, PicturesKeepTheirColoursAtFourAndEightBits) {
    const TColor navy = RGB(31, 78, 121), light = RGB(232, 238, 246);
    for (TPixelFormat format : {TPixelFormat::pf4bit, TPixelFormat::pf8bit}) {
        SCOPED_TRACE(int(format));
        Html().SingleFileOutput = true;
        Html().PixelFormat = format;
        std::vector<std::unique_ptr<TppPage>> pages;
        pages.push_back(Page(true));
        auto& image = pages[0]->Add<TppDrawImage>();
        Bitmap picture(40, 20, TPixelFormat::pf24bit);
        // The left half is navy and the right half light, so both colours have to find a place in
        // one palette.
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 20; ++y)
                picture.SetPixel(x, y, x < 20 ? navy : light);
        image.Picture = TPicture::FromBitmap(picture);
        image.Left = image.Top = Microns(10);
        image.Width = Microns(40), image.Height = Microns(20);
        auto& shape = pages[0]->Add<TppDrawShape>();
        shape.Brush.Color = light;
        shape.Pen.Color = navy;
        shape.Left = Microns(10), shape.Top = Microns(100);
        shape.Width = Microns(60), shape.Height = Microns(30);
        Run(pages);
        // JPEG is lossy, so the three channel differences may add up to 12. That is still tight
        // enough to catch a fixed palette: navy is 88 away from teal (31 + 50 + 7), and the light
        // fill 49 away from white (23 + 17 + 9).
        auto near = [](const Bitmap& b, int x, int y, TColor want) {
            const TColor got = b.Pixel(x, y);
            const int d = std::abs(RedOf(got) - RedOf(want)) +
                          std::abs(GreenOf(got) - GreenOf(want)) +
                          std::abs(BlueOf(got) - BlueOf(want));
            EXPECT_LE(d, 12) << "pixel " << x << "," << y << " is " << std::hex << got << ", not "
                             << want;
        };
        const Bitmap logo = DecodeJpeg(Read("IMG0000.JPG"), "logo");
        // The sampled columns 8 and 32 lie well inside their halves, away from the edge at 20
        // where JPEG blurs the two colours.
        near(logo, 8, 10, navy);
        near(logo, 32, 10, light);
        const Bitmap fill = DecodeJpeg(Read("IMG0001.JPG"), "shape");
        // The middle of the 60 by 30 shape, clear of the navy outline.
        near(fill, 30, 15, light);
        // Both formats write the same picture names, so the files of the first pass are removed
        // before the second.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
}

TEST_F(HTMLDeviceTest, XHTMLFormsAndBytes) {
    // The XHTML device reads its own options; setting the single file on the HTML ones would have
    // no effect here.
    GlobalExportOptions().XHTML.SingleFileOutput = true;
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(Page(true));
    pages[0]->DocumentName = "Bills & invoices";
    TppDrawText& memo = Text(*pages[0], "", 10, 10, 200, 40);
    memo.IsMemo = true;
    memo.WrappedText = {"a", "\xE4\xB8\xAD caf\xC3\xA9"};
    auto& shape = pages[0]->Add<TppDrawShape>();
    shape.Left = shape.Top = Microns(300);
    shape.Width = shape.Height = Microns(30);
    Run(pages, true);
    const std::string s = Read("out.htm");
    EXPECT_EQ(s.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE html PUBLIC "
                      "\"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
                      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" "
                      "/>\r\n<title>Bills &amp; invoices</title>",
                      0),
              0u)
        << s;
    // The Chinese character stays as raw UTF-8, while the e with acute is written as the numeric
    // reference 233, not as the named entity of the HTML flavour. Breaks are closed as XML
    // demands.
    EXPECT_NE(s.find(">a<br />\xE4\xB8\xAD caf&#233;<br /></div>"), std::string::npos);
    EXPECT_NE(s.find("<img src=\"IMG0000.JPG\" width=\"30\" height=\"30\" border=\"0\" />"),
              std::string::npos);
    REQUIRE_TOOL("xmllint");
    auto r = test::RunTool("xmllint --noout " + (dir_ / "out.htm").string());
    EXPECT_EQ(r.Status, 0);
    // The output must be empty as well, so a mere warning from xmllint fails the test too.
    EXPECT_EQ(r.Output, "");
}

// Drives the device by hand instead of through Run, because the error has to be caught at the page
// that raises it. Setting the name and beginning the job must pass even though the folder does not
// exist.
TEST_F(HTMLDeviceTest, APageFileThatCannotBeMadeNamesIt) {
    std::vector<std::unique_ptr<TppPage>> pages;
    pages.push_back(Page(true));
    Text(*pages[0], "x", 1, 1);
    THTMLDevice device;
    const std::string out = (dir_ / "missing" / "out.htm").string();
    device.SetFileName(out);
    device.BeginJob();
    try {
        device.AcceptPage(*pages[0]);
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        // The message names the page file that could not be opened, not the out.htm that was asked
        // for, and ends with the system's reason.
        EXPECT_EQ(std::string(e.what()),
                  "File Error: " + (dir_ / "missing" / "RPT0001.HTM").string() +
                      " (No such file or directory)");
    }
    // After a failed page the job is ended by cancelling it, not by finishing it.
    device.CancelJob();
}

} // namespace
} // namespace repex
