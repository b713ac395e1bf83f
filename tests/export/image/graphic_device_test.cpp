// The graphic page writer: page-file names, formats by extension, and the
// pages of a small report opened by real readers (ImageMagick, libtiff,
// LibreOffice for the metafiles).
#include "export/image/graphic_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "device/print_job.h"
#include "export/framework/conversions.h"
#include "export/framework/device_options.h"
#include "export/framework/export_warning.h"
#include "export/framework/item_builder.h"
#include "export/framework/page_painter.h"
#include "export/image/emf_records.h"
#include "export/image/page_picture.h"
#include "platform/ascii.h"
#include "platform/byte_order.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/font_service.h"
#include "platform/image_codec.h"
#include "platform/own_palette.h"
#include "platform/whole_file.h"
#include "platform/worker_count.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

namespace fs = std::filesystem;
using test::HaveTool;
using test::RunTool;
using test::ShellQuote;
using test::TempDir;

// The file filter offers four endings, while FormatOfExtension also takes .tiff, .jpeg and .emf.
TEST(GraphicDeviceNames, ClassTexts) {
    TGraphicDevice d;
    EXPECT_EQ(d.DeviceTypeName(), "GraphicFile");
    EXPECT_EQ(d.FileExtension(), "BMP");
    EXPECT_EQ(d.FileFilter(), "BMP files|*.BMP|JPEG files|*.JPG|TIFF files|*.TIF|WMF files|*.WMF");
    EXPECT_EQ(d.FileDescription(0), "Graphic File");
}

// The numbers are 4 for TIFF, 5 for bitmaps, 6 for JPEG and 7 for metafiles. Case does not matter
// but the whole extension must match: .tifx is not taken for .tif and falls to 5, as do .png and
// an empty extension.
TEST(GraphicDeviceNames, FormatByExtension) {
    const std::pair<const char*, int> cases[] = {
        {".TIF", 4}, {".tiff", 4}, {".jpg", 6}, {".JPEG", 6}, {".emf", 7},
        {".WMF", 7}, {".bmp", 5},  {".png", 5}, {"", 5},      {".tifx", 5},
    };
    for (auto [ext, format] : cases) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(TGraphicDevice::FormatOfExtension(ext), format);
    }
}

// With UseTextFileName the page number goes between the output's own stem and its extension, whose
// case stays. Without it the stem becomes IMG and the extension turns to upper case. The folder is
// kept in both. The number is padded to four digits but not cut, so page 12345 keeps all five, and
// an output without an extension just ends in the number.
TEST(GraphicDeviceNames, PageFileNames) {
    struct Case {
        const char* Output;
        int Page;
        bool UseTextFileName;
        const char* File;
    };
    const Case cases[] = {
        {"/d/rep.bmp", 1, true, "/d/rep0001.bmp"},  {"/d/rep.bmp", 3, true, "/d/rep0003.bmp"},
        {"/d/rep.bmp", 1, false, "/d/IMG0001.BMP"}, {"/d/rep.bmp", 12345, false, "/d/IMG12345.BMP"},
        {"/d/x.jpeg", 2, false, "/d/IMG0002.JPEG"}, {"/d/x.jpeg", 2, true, "/d/x0002.jpeg"},
        {"/d/page", 1, true, "/d/page0001"},        {"rel.emf", 1, false, "IMG0001.EMF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(TGraphicDevice::PageFileName(c.Output, c.Page, c.UseTextFileName), c.File);
    }
}

// A small report page: a bold title, a memo, lines, shapes, a picture, a
// bar code and rich text, so every kind of item reaches the canvas.
std::unique_ptr<TppPage> SamplePage(int pageNo, bool last, bool richText = true) {
    // Positions and sizes are in thousandths of a millimetre: a left edge of 20000 is 20 mm, about
    // 76 pixels at 96 per inch. Tests that look for pixels or count records rely on these places,
    // so moving an item means checking them too.
    auto page = std::make_unique<TppPage>();
    page->AbsolutePageNo = pageNo;
    page->LastPage = last;
    auto& title = page->Add<TppDrawText>();
    title.Left = 20000, title.Top = 15000, title.Width = 120000, title.Height = 9000;
    title.Text = "Supplier bills, page " + std::to_string(pageNo);
    title.Font.Size = 18;
    title.Font.Style = fsBold;
    auto& memo = page->Add<TppDrawText>();
    memo.Left = 20000, memo.Top = 40000, memo.Width = 80000, memo.Height = 20000;
    memo.IsMemo = true;
    memo.WrappedText = {"Invoices of the month", "with their totals$\xC2\xB6"};
    auto& amount = page->Add<TppDrawText>();
    amount.Left = 120000, amount.Top = 40000, amount.Width = 50000, amount.Height = 5000;
    amount.Text = "1,234.50";
    amount.TextAlignment = TTextAlignment::taRightJustified;
    amount.Transparent = false;
    amount.Color = clYellow;
    auto& line = page->Add<TppDrawLine>();
    line.Left = 20000, line.Top = 30000, line.Width = 170000, line.Height = 1000;
    // Two pixels wide at 96 per inch; the metafile test expects at least two line records because
    // of it.
    line.Pen.Width = 2;
    auto& box = page->Add<TppDrawShape>();
    box.Left = 20000, box.Top = 70000, box.Width = 60000, box.Height = 30000;
    box.Brush = {clSilver, TBrushStyle::bsSolid};
    auto& round = page->Add<TppDrawShape>();
    round.Left = 90000, round.Top = 70000, round.Width = 40000, round.Height = 30000;
    round.ShapeType = TShapeType::stRoundRect;
    round.XCornerRound = round.YCornerRound = 5000;
    round.Brush = {clBlue, TBrushStyle::bsSolid};
    auto& circle = page->Add<TppDrawShape>();
    circle.Left = 140000, circle.Top = 70000, circle.Width = 40000, circle.Height = 30000;
    circle.ShapeType = TShapeType::stCircle;
    // With a clear brush the circle is only an outline, so both filled and unfilled shapes are
    // covered.
    circle.Brush.Style = TBrushStyle::bsClear;
    Bitmap logo(40, 20, TPixelFormat::pf24bit);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            logo.SetPixel(x, y, x < 20 ? clRed : clGreen);
    auto& image = page->Add<TppDrawImage>();
    image.Left = 20000, image.Top = 110000, image.Width = 40000, image.Height = 20000;
    image.Picture = TPicture::FromBitmap(logo);
    image.Stretch = true;
    auto& bar = page->Add<TppDrawBarCode>();
    bar.Left = 80000, bar.Top = 110000, bar.Width = 60000, bar.Height = 15000;
    bar.Data = "12345";
    // The note is added last, so a page without rich text is otherwise the same as one with it.
    if (!richText) return page;
    auto& note = page->Add<TppDrawRichText>();
    note.Left = 20000, note.Top = 140000, note.Width = 120000, note.Height = 20000;
    note.RichTextStream = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red200\green0\blue0;})"
                          R"(\f0\fs28\cf1\b Rich note\b0  in red\par})";
    // The range spans the whole note: nine characters of "Rich note", seven of " in red" and one
    // for the paragraph end make 17. The first blank after the b0 word only ends that word and is
    // not counted.
    note.StartCharPos = 0;
    note.EndCharPos = 17;
    return page;
}

// Runs small reports through the graphic device into a folder of its own and looks at the files
// that come out. A test sets Options first and then calls Run, or drives RunJob itself when it
// needs other pages. The options are global to the process, so they are dropped before and after
// each test; otherwise a resolution or pixel format set by one test would change the files of the
// next.
class GraphicDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { FreeGlobalExportOptions(); }
    void TearDown() override { FreeGlobalExportOptions(); }
    TGraphicDeviceOptions& Options() { return GlobalExportOptions().Graphic; }

    // Pages are numbered from 1 and just the final one is marked as last. Each page is destroyed
    // at the end of its turn of the loop, so the device must have taken what it needs by the time
    // accept returns, even when the painting happens later on a worker.
    void Run(const std::string& name, int pages) {
        TGraphicDevice device;
        device.SetFileName(dir_ / name);
        RunJob(device, [&](const auto& accept) {
            for (int i = 1; i <= pages; ++i) {
                auto page = SamplePage(i, i == pages);
                accept(*page);
            }
        });
    }

    // The names are put in a set because a directory is listed in no fixed order. Anything left in
    // the folder shows up, so comparing the whole set also catches stray or half-written files.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path()))
            names.insert(e.path().filename().string());
        return names;
    }

    // The format is quoted for the shell because it can hold blanks, brackets and parentheses.
    static std::string Identify(const std::string& path, const std::string& format) {
        return RunTool("identify -format " + ShellQuote(format) + " " + ShellQuote(path), false)
            .Output;
    }

    // The page size that the readers should report. The width of 210.079 mm is 794 pixels at 96
    // per inch and 2481 at 300; the height of 297.127 mm is 1123 and 3509.
    static std::string A4Size(int ppi) {
        return std::to_string(MicronsToPixelsH(210079, ppi)) + "x" +
               std::to_string(MicronsToPixelsV(297127, ppi));
    }

    // The framework builds a new fixture object for each test, so each one starts with an empty
    // folder.
    TempDir dir_;
};

TEST_F(GraphicDeviceTest, BitmapPagesNamedAfterTheOutput) {
    Options().UseTextFileName = true;
    Run("rep.bmp", 3);
    EXPECT_EQ(Files(), (std::set<std::string>{"rep0001.bmp", "rep0002.bmp", "rep0003.bmp"}));
}

// UseTextFileName is off unless a test sets it, which is why most tests here look for IMG0001.
TEST_F(GraphicDeviceTest, BitmapPagesNumberedIMG) {
    Run("rep.bmp", 3);
    EXPECT_EQ(Files(), (std::set<std::string>{"IMG0001.BMP", "IMG0002.BMP", "IMG0003.BMP"}));
}

TEST_F(GraphicDeviceTest, UnknownExtensionGivesBitmaps) {
    Run("pages.png", 1);
    ASSERT_EQ(Files(), (std::set<std::string>{"IMG0001.PNG"}));
    // The name keeps the extension that was asked for, in upper case, but the content is a bitmap:
    // "BM" is the signature that opens a BMP file.
    EXPECT_EQ(ReadWholeFile(dir_ / "IMG0001.PNG").substr(0, 2), "BM");
}

// File numbers count the pages written, not those received. The empty page takes no number, so the
// page with AbsolutePageNo 2 becomes IMG0001.
TEST_F(GraphicDeviceTest, PageWithoutDrawCommandsMakesNoFile) {
    TGraphicDevice device;
    device.SetFileName(dir_ / "rep.bmp");
    RunJob(device, [&](const auto& accept) {
        TppPage empty;
        accept(empty);
        auto page = SamplePage(2, true);
        accept(*page);
    });
    EXPECT_EQ(Files(), (std::set<std::string>{"IMG0001.BMP"}));
}

TEST_F(GraphicDeviceTest, FailedJobLeavesNoPageFilesAndKeepsEarlierOnes) {
    { std::ofstream(dir_ / "IMG0001.BMP") << "earlier export"; }
    TGraphicDevice device;
    device.SetFileName(dir_ / "rep.bmp");
    EXPECT_THROW(RunJob(device,
                        [&](const auto& accept) {
                            for (int p = 1; p <= 2; ++p) {
                                auto page = SamplePage(p, true);
                                accept(*page);
                            }
                            // The error comes from the source of the pages after two were
                            // accepted, and it must leave RunJob as the same type.
                            throw InputError("data.csv", 501, "bad bar code");
                        }),
                 InputError);
    // The earlier file has the very name that page 1 of the failed job would get. That its text is
    // unchanged and no IMG0002 exists shows that finished pages do not replace files before the
    // job has succeeded.
    EXPECT_EQ(Files(), (std::set<std::string>{"IMG0001.BMP"}));
    EXPECT_EQ(ReadWholeFile(dir_ / "IMG0001.BMP"), "earlier export");
}

TEST_F(GraphicDeviceTest, PageFileThatCannotBeWrittenIsNamed) {
    TGraphicDevice device;
    const std::string missing = dir_ / "missing";
    // The folder does not exist, so creating the page file fails. The message must name that page
    // file, not the output name that was set, and carry the system's reason.
    device.SetFileName(missing + "/rep.bmp");
    try {
        RunJob(device, [&](const auto& accept) {
            auto page = SamplePage(1, true);
            accept(*page);
        });
        // Reached only if the job ends without an error. An exception of another type is not
        // caught below and fails the test as well.
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File Error: " + missing + "/IMG0001.BMP (No such file or directory)");
    }
}

// Pages painted on worker threads are the pages painted on the calling
// thread, written in the same order: every format and pixel format gives the
// same files at one thread and at four. The first page holds rich text,
// which is painted on the calling thread between the others.
TEST_F(GraphicDeviceTest, EveryThreadCountWritesTheSameFiles) {
    struct Case {
        const char* Name;
        const char* Output;
        TPixelFormat Format;
        bool Gray;
        int Ppi;
    };
    const Case cases[] = {
        {"8-bit bitmaps", "p.bmp", TPixelFormat::pf8bit, false, 96},
        {"4-bit bitmaps", "p.bmp", TPixelFormat::pf4bit, false, 96},
        {"JPEG", "p.jpg", TPixelFormat::pf8bit, false, 96},
        {"grey JPEG", "p.jpg", TPixelFormat::pf8bit, true, 96},
        {"8-bit TIFF at 300", "p.tif", TPixelFormat::pf8bit, false, 300},
        {"1-bit TIFF", "p.tif", TPixelFormat::pf1bit, false, 96},
        {"24-bit TIFF", "p.tif", TPixelFormat::pf24bit, false, 96},
        {"grey TIFF", "p.tif", TPixelFormat::pf8bit, true, 96},
        {"metafiles", "p.emf", TPixelFormat::pf8bit, false, 96},
    };
    // Unlike Files, this keeps the bytes under each name, so one comparison covers both the names
    // and the contents.
    auto files = [](const fs::path& dir) {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator(dir))
            all[e.path().filename().string()] = ReadWholeFile(e.path().string());
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture resets the options between tests but not between cases, so each case sets
        // all three.
        Options().PixelFormat = c.Format;
        Options().GrayScale = c.Gray;
        Options().PixelsPerInch = c.Ppi;
        std::map<std::string, std::string> written[2];
        for (int run = 0; run < 2; ++run) {
            // The first run uses one worker and gives the files that the run with four has to
            // match.
            SetWorkerCount(run == 0 ? 1 : 4);
            // Each run has its own folder, such as p.bmp0 and p.bmp1. Cases with the same output
            // name share the two folders, but they write the same file names over the old ones, so
            // the count stays right.
            const fs::path dir = dir_ / (std::string(c.Output) + std::to_string(run));
            fs::create_directories(dir);
            TGraphicDevice device;
            device.SetFileName((dir / c.Output).string());
            RunJob(device, [&](const auto& accept) {
                // Rich text on every other page: laid out on several
                // workers at once.
                for (int i = 1; i <= 7; ++i) {
                    auto page = SamplePage(i, i == 7, /*richText=*/i % 2 == 1);
                    accept(*page);
                }
            });
            // The files are read only after RunJob has returned, when all pages are written.
            written[run] = files(dir);
        }
        // The worker count is global to the process too, and the fixture does not reset it.
        SetWorkerCount(1);
        // A TIFF file takes all seven pages, while the other formats write a file for each page.
        EXPECT_EQ(written[0].size(), std::string(c.Output) == "p.tif" ? 1u : 7u);
        // A plain truth check keeps whole binary files out of the failure message.
        EXPECT_TRUE(written[1] == written[0]);
    }
}

// Pages are painted a strip of rows at a time: items that cross from one
// strip into the next (a dashed rule, a hatched box, an ellipse, a text, a
// picture) come out exactly as on the page painted whole and converted.
TEST_F(GraphicDeviceTest, PagesPaintedInStripsAreThePagePaintedWhole) {
    auto page = SamplePage(1, true, /*richText=*/false);
    auto& rule = page->Add<TppDrawLine>();
    // The rule is 150 mm long, about 567 pixels at 96 per inch. Its dashes must go on where the
    // strip above left off; starting the pattern again in each strip would show up as a
    // difference.
    rule.Left = 15000, rule.Top = 50000, rule.Width = 1000, rule.Height = 150000;
    rule.LinePosition = TppLinePosition::lpLeft;
    rule.Pen.Style = TPenStyle::psDash;
    auto& hatched = page->Add<TppDrawShape>();
    hatched.Left = 100000, hatched.Top = 60000, hatched.Width = 50000, hatched.Height = 25000;
    // A hatch has the same need: its diagonals must keep their position from one strip to the
    // next.
    hatched.Brush = {clNavy, TBrushStyle::bsDiagCross};
    auto& ellipse = page->Add<TppDrawShape>();
    ellipse.Left = 150000, ellipse.Top = 125000, ellipse.Width = 40000, ellipse.Height = 25000;
    ellipse.ShapeType = TShapeType::stEllipse;
    ellipse.Brush = {clAqua, TBrushStyle::bsSolid};
    auto& text = page->Add<TppDrawText>();
    text.Left = 100000, text.Top = 66000, text.Width = 80000, text.Height = 6000;
    text.Text = "Across the strips";
    text.Font.Size = 14;
    auto& picture = page->Add<TppDrawImage>();
    picture.Left = 100000, picture.Top = 130000, picture.Width = 30000, picture.Height = 15000;
    picture.Picture = TPicture::FromBitmap(Bitmap(30, 15, TPixelFormat::pf24bit));
    picture.Stretch = true;
    TReportItemList list;
    BuildItemList(*page, list, TReportExportItems::All());
    // The band holds plain pointers into the list, so the list has to outlive the band and
    // whatever is built from it.
    TReportBand band;
    for (auto& item : list)
        band.push_back(item.get());
    for (int ppi : {96, 300})
        for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf4bit}) {
            SCOPED_TRACE(std::to_string(ppi) + " ppi, format " + std::to_string(int(format)));
            const int width = MicronsToPixelsH(210079, ppi), height = MicronsToPixelsV(297127, ppi);
            PagePaintOptions paint;
            paint.PixelsPerInch = ppi;
            paint.ImageFormat = format;
            // The reference page is painted in full colour and reduced afterwards, so colours are
            // chosen from the complete page.
            Bitmap whole(width, height, TPixelFormat::pf32bit);
            {
                // The canvas refers to the bitmap, and its scope ends before the bitmap changes
                // its pixel format.
                RasterCanvas canvas(whole);
                PaintBand(canvas, whole, paint, band);
            }
            // Eight bits take a palette made from the page's own colours, four bits the ordinary
            // conversion. The strips must arrive at the same palette though they are painted piece
            // by piece.
            if (format == TPixelFormat::pf8bit)
                ReduceToOwnPalette(whole);
            else
                whole.SetPixelFormat(format);
            // The page and its items stay alive through the whole loop, so the commands need not
            // be owned here.
            PageItems items(band, /*ownCommands=*/false);
            PagePictureSettings settings;
            settings.Format = TGraphicDevice::kBitmap;
            settings.PixelsPerInch = ppi;
            settings.PixelFormat = format;
            // The files are compared byte for byte, so a difference of one pixel, one palette
            // entry or the recorded resolution fails.
            EXPECT_TRUE(MakePagePicture(items, width, height, settings).File ==
                        EncodeBmp(whole, ppi));
        }
}

TEST_F(GraphicDeviceTest, JobFailingWhilePagesAreOnWorkersLeavesNoFiles) {
    // With four workers and six pages, some pages may still be in work when the error is thrown.
    // The job has to deal with those as well, or a late worker could leave a file behind.
    SetWorkerCount(4);
    TGraphicDevice device;
    device.SetFileName(dir_ / "rep.bmp");
    EXPECT_THROW(RunJob(device,
                        [&](const auto& accept) {
                            for (int p = 1; p <= 6; ++p) {
                                auto page = SamplePage(p, false, /*richText=*/false);
                                accept(*page);
                            }
                            throw InputError("data.csv", 501, "bad bar code");
                        }),
                 InputError);
    // A failed EXPECT_THROW does not end the test, so the count is put back in either case.
    SetWorkerCount(1);
    EXPECT_TRUE(Files().empty());
}

// A bar code whose box is too small at the resolution still prints, and
// the job says once that it will not scan; a box that holds it says nothing.
TEST_F(GraphicDeviceTest, BarCodesTooNarrowToScanAreReportedOnce) {
    std::vector<std::string> warnings;
    auto previous = SetExportWarningHandler([&](std::string_view m) { warnings.emplace_back(m); });
    // A box of 30 mm is about 113 pixels wide at 96 per inch. At 0.86 pixels a module that makes
    // about 132 modules. The same code in 70 mm, about 265 pixels, gets 2.0 pixels a module, which
    // is above the limit of 1.5.
    for (int width : {30000, 70000}) {
        SCOPED_TRACE(width);
        warnings.clear();
        TGraphicDevice device;
        device.SetFileName(dir_ / "codes.bmp");
        RunJob(device, [&](const auto& accept) {
            for (int i = 1; i <= 2; ++i) {
                auto page = std::make_unique<TppPage>();
                page->AbsolutePageNo = i;
                page->LastPage = i == 2;
                // Two codes on each of two pages make four that are too narrow, yet one message is
                // expected. It names the first code, whose data ends in 0.
                for (int k = 0; k < 2; ++k) {
                    auto& bar = page->Add<TppDrawBarCode>();
                    bar.BarCodeType = TBarCodeType::bcCode128;
                    bar.Data = "B202600007" + std::to_string(k);
                    bar.Left = 10000, bar.Top = 10000 + 20000 * k;
                    bar.Width = width, bar.Height = 10000;
                }
                accept(*page);
            }
        });
        // The wide box must give no message at all, so there is no text to compare.
        if (width == 70000) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], (dir_ / "codes.bmp").string() +
                                   ": the bar code \"B2026000070\" has modules of 0.86 pixels at "
                                   "96 pixels per inch, narrower than the 1.5 that scanners read "
                                   "from a picture; a wider box or a higher resolution makes it "
                                   "scan (said once for the job)");
    }
    SetExportWarningHandler(previous);
}

TEST_F(GraphicDeviceTest, BitmapAndJpegPagesAtBothResolutions) {
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick missing";
    for (int ppi : {96, 300}) {
        for (const char* ext : {".bmp", ".jpg"}) {
            SCOPED_TRACE(std::to_string(ppi) + ext);
            // Each combination gets its own folder, hiding none of its results behind a file of an
            // earlier resolution with the same name.
            TempDir dir;
            Options().PixelsPerInch = ppi;
            TGraphicDevice device;
            device.SetFileName(dir / (std::string("rep") + ext));
            RunJob(device, [&](const auto& accept) {
                auto page = SamplePage(1, true);
                accept(*page);
            });
            const std::string page = dir / (std::string("IMG0001") + ToUpperAscii(ext));
            std::string info = Identify(page, "%m %wx%h");
            // The letter after the dot tells the two formats apart. BMP3 is ImageMagick's name for
            // the Windows 3 kind of bitmap.
            EXPECT_EQ(info, std::string(ext[1] == 'b' ? "BMP3 " : "JPEG ") + A4Size(ppi));
            // JPEG pages record their resolution (the JFIF density), so
            // viewers and word processors size them right.
            if (ext[1] == 'j') {
                EXPECT_EQ(Identify(page, "%x %y %U"),
                          std::to_string(ppi) + " " + std::to_string(ppi) + " PixelsPerInch");
            }
            // Something was painted: the page is not plain white.
            std::string min = Identify(page, "%[fx:minima]");
            // The minimum runs from 0 for black to 1 for white. If the reader printed nothing, the
            // value is taken as 1, so the check fails plainly instead of the number conversion
            // throwing.
            EXPECT_LT(std::stod(min.empty() ? "1" : min), 0.5) << min;
        }
    }
    // A fixed size, because A4Size is itself computed with the conversion functions and would
    // follow a mistake in them.
    EXPECT_EQ(A4Size(96), "794x1123");
}

TEST_F(GraphicDeviceTest, GrayScaleSwitch) {
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick missing";
    Options().GrayScale = true;
    // Both runs can share the folder because their files differ in the extension.
    Run("rep.bmp", 1);
    Run("rep.jpg", 1);
    // 24-bit colour bitmaps (not the 8-bit palette of the default), and
    // grayscale JPEG files.
    std::string bmp = ReadWholeFile(dir_ / "IMG0001.BMP");
    ASSERT_GT(bmp.size(), 30u);
    // Byte 28 is the low byte of the bits per pixel: 14 bytes of file header, then 14 bytes into
    // the information header.
    EXPECT_EQ(uint8_t(bmp[28]), 24);
    EXPECT_EQ(Identify(dir_ / "IMG0001.JPG", "%[channels]"), "gray");
}

// The tag numbers of every directory, in the order tiffdump lists them
// (the file's order): each entry line starts "Name (tag) TYPE (n) ...".
std::vector<std::vector<int>> DumpedTags(const std::string& dump) {
    // Each "Directory" line opens a new list and the entry lines after it add to that list. From
    // "ImageWidth (256) SHORT (3) 1" the text between the first " (" and the next ")" is taken,
    // which gives 256.
    std::vector<std::vector<int>> dirs;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        // The last line may lack a line break; it then runs to the end of the text.
        if (end == std::string::npos) end = dump.size();
        std::string line = dump.substr(start, end - start);
        start = end + 1;
        if (line.rfind("Directory ", 0) == 0) {
            dirs.emplace_back();
            continue;
        }
        size_t open = line.find(" (");
        size_t close = line.find(')', open);
        // Lines before the first directory have no list to go to, and lines without parentheses
        // hold no tag.
        if (dirs.empty() || open == std::string::npos || close == std::string::npos) continue;
        std::string number = line.substr(open + 2, close - open - 2);
        // Only plain digits are converted, since stoi would throw on a text that does not start
        // with a number.
        if (!number.empty() && std::all_of(number.begin(), number.end(), ::isdigit))
            dirs.back().push_back(std::stoi(number));
    }
    return dirs;
}

TEST_F(GraphicDeviceTest, TiffHoldsOneDirectoryPerPage) {
    if (!HaveTool("tiffdump") || !HaveTool("tiffinfo")) GTEST_SKIP() << "libtiff-tools missing";
    for (int ppi : {96, 300}) {
        SCOPED_TRACE(ppi);
        Options().PixelsPerInch = ppi;
        Run("x.tif", 3);
        EXPECT_EQ(Files(), (std::set<std::string>{"x.tif"}));
        const std::string path = dir_ / "x.tif";
        auto dump = RunTool("tiffdump " + ShellQuote(path));
        ASSERT_EQ(dump.Status, 0) << dump.Output;
        // Tag 320 is the colour map in TIFF, so each page is a palette image that carries its own
        // colours. TIFF wants the entries of a directory in ascending order, and comparing the
        // lists in file order checks that too.
        const std::vector<int> palettePage = {256, 257, 258, 259, 262, 273,
                                              278, 279, 282, 283, 296, 320};
        EXPECT_EQ(DumpedTags(dump.Output),
                  (std::vector<std::vector<int>>{palettePage, palettePage, palettePage}))
            << dump.Output.substr(0, 2000);
        auto info = RunTool("tiffinfo " + ShellQuote(path));
        EXPECT_EQ(info.Status, 0) << info.Output;
        // Without the first letter the search finds the word whether or not it is capitalised; the
        // next check does the same for warnings.
        EXPECT_EQ(info.Output.find("rror"), std::string::npos) << info.Output;
        EXPECT_EQ(info.Output.find("arning"), std::string::npos) << info.Output;
        if (HaveTool("identify")) {
            // ImageMagick prints the format once for each page, so three pages give three equal
            // lines.
            std::string sizes = Identify(path, "%wx%h %x\n");
            std::string one = A4Size(ppi) + " " + std::to_string(ppi) + "\n";
            EXPECT_EQ(sizes, one + one + one);
        }
        // The file is removed so that the second resolution cannot be judged by the file of the
        // first.
        fs::remove(path);
    }
}

TEST_F(GraphicDeviceTest, TiffOfTrueColourPages) {
    if (!HaveTool("tiffinfo")) GTEST_SKIP() << "libtiff-tools missing";
    // Three samples to a pixel and an RGB colour model mean that the pages are stored without a
    // palette.
    Options().PixelFormat = TPixelFormat::pf24bit;
    Run("x.tiff", 2);
    auto info = RunTool("tiffinfo " + ShellQuote(dir_ / "x.tiff"));
    EXPECT_EQ(info.Status, 0) << info.Output;
    EXPECT_NE(info.Output.find("Samples/Pixel: 3"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("RGB color"), std::string::npos) << info.Output;
}

// 8-bit pages keep their colours: the palette is the page's own, so a navy
// logo and a pale group fill come out as they are in BMP and TIFF, on a page
// of few colours and on one whose gradient picture brings more than 256.
TEST_F(GraphicDeviceTest, EightBitPagesKeepTheirColours) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    const TColor navy = RGB(0x1F, 0x4E, 0x79), fill = RGB(0xE8, 0xEE, 0xF6);
    // With few colours the palette can hold each of them exactly. With the gradient it has to
    // choose, and the colours that cover large areas must still come out exact.
    for (bool gradient : {false, true})
        for (const char* name : {"c.bmp", "c.tif"}) {
            SCOPED_TRACE(std::string(name) + (gradient ? " with a gradient" : ""));
            TGraphicDevice device;
            device.SetFileName(dir_ / name);
            RunJob(device, [&](const auto& accept) {
                TppPage page;
                page.AbsolutePageNo = 1;
                page.LastPage = true;
                auto& group = page.Add<TppDrawShape>();
                group.Left = 10000, group.Top = 10000, group.Width = 150000, group.Height = 40000;
                group.Brush = {fill, TBrushStyle::bsSolid};
                // Without an outline the shape brings in no colour but its fill.
                group.Pen.Style = TPenStyle::psClear;
                // With the gradient, rows 32 to 63 give each pixel a colour of its own, 64 times
                // 32 or 2048 in all, far beyond 256. Rows 0 to 31 stay navy, so the colour under
                // test still covers half of the logo.
                Bitmap logo(64, 64, TPixelFormat::pf24bit);
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x)
                        logo.SetPixel(x, y, gradient && y >= 32 ? RGB(x * 4, y * 4, 128) : navy);
                auto& image = page.Add<TppDrawImage>();
                image.Left = 20000, image.Top = 60000, image.Width = 30000, image.Height = 30000;
                image.Picture = TPicture::FromBitmap(logo);
                image.Stretch = true;
                auto& title = page.Add<TppDrawText>();
                title.Left = 60000, title.Top = 60000, title.Width = 100000, title.Height = 9000;
                title.Text = "Customer balances";
                title.Font.Size = 14;
                accept(page);
            });
            // A TIFF file keeps the output's name. A bitmap page is looked for under the output's
            // stem first and then under IMG0001, the name it gets while UseTextFileName is off.
            std::string path = dir_ / (std::string(name) == "c.bmp" ? "c0001.bmp" : name);
            if (!fs::exists(path)) path = dir_ / "IMG0001.BMP";
            ASSERT_TRUE(fs::exists(path)) << path;
            std::string histogram =
                RunTool("convert " + ShellQuote(path) + " -format %c histogram:info:-").Output;
            // PseudoClass is ImageMagick's word for an image with a palette. The blank at the end
            // belongs to what it prints.
            EXPECT_EQ(Identify(path, "%r"), "PseudoClass sRGB ") << histogram.substr(0, 400);
            // The histogram lists exact colours, so a near shade of navy, of the pale fill or of
            // the black text would not be found.
            EXPECT_NE(histogram.find("#1F4E79"), std::string::npos) << histogram.substr(0, 600);
            EXPECT_NE(histogram.find("#E8EEF6"), std::string::npos) << histogram.substr(0, 600);
            EXPECT_NE(histogram.find("#000000"), std::string::npos) << histogram.substr(0, 600);
            fs::remove(path);
        }
}

// The records of a metafile, walked by their sizes.
std::vector<uint32_t> RecordTypes(const std::string& emf) {
    // A record starts with its type and its size in bytes, four bytes each, and the size includes
    // those eight. Adding the size therefore leads to the next record.
    std::vector<uint32_t> types;
    auto u32 = [&](size_t at) { return ReadLE32(emf, at); };
    for (size_t at = 0; at + 8 <= emf.size();) {
        uint32_t size = u32(at + 4);
        types.push_back(u32(at));
        // A size of zero would keep the loop in place forever, and one that is not a multiple of
        // four would put the next record off its boundary. The type is stored before the walk
        // stops, so the broken record is still the last one listed.
        if (size < 8 || size % 4) break;
        at += size;
    }
    return types;
}

TEST_F(GraphicDeviceTest, MetafilePagesAreVectorRecords) {
    Run("rep.emf", 2);
    EXPECT_EQ(Files(), (std::set<std::string>{"IMG0001.EMF", "IMG0002.EMF"}));
    std::string emf = ReadWholeFile(dir_ / "IMG0001.EMF");
    ASSERT_GT(emf.size(), 108u);
    // The signature stands at byte 40 of the metafile header.
    EXPECT_EQ(emf.substr(40, 4), " EMF");
    std::vector<uint32_t> types = RecordTypes(emf);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), emf::EMR_HEADER);
    EXPECT_EQ(types.back(), emf::EMR_EOF);
    auto count = [&](uint32_t t) { return std::count(types.begin(), types.end(), t); };
    EXPECT_GE(count(emf::EMR_EXTTEXTOUTW), 5); // title, memo lines, amount, rich text
    EXPECT_GE(count(emf::EMR_LINETO), 2);      // the two-pixel line
    EXPECT_GE(count(emf::EMR_RECTANGLE), 1);
    EXPECT_EQ(count(emf::EMR_ROUNDRECT), 1);
    EXPECT_EQ(count(emf::EMR_ELLIPSE), 1);
    EXPECT_EQ(count(emf::EMR_STRETCHDIBITS), 1);        // the picture; the bar code is vectors
    EXPECT_EQ(count(emf::EMR_MODIFYWORLDTRANSFORM), 1); // its bars in sixteenths of a pixel
    // The header's byte and record counts match the file.
    auto u32 = [&](size_t at) { return ReadLE32(emf, at); };
    // Bytes 48 and 52 of the header hold the file's length and its number of records. The second
    // is compared with the records actually walked, so a record that is written but not counted is
    // noticed.
    EXPECT_EQ(u32(48), emf.size());
    EXPECT_EQ(u32(52), types.size());
}

TEST_F(GraphicDeviceTest, LibreOfficeDrawsTheMetafile) {
    if (!HaveTool("soffice") || !HaveTool("convert")) GTEST_SKIP() << "LibreOffice missing";
    Run("rep.emf", 1);
    const std::string out = dir_ / "png";
    fs::create_directories(out);
    // LibreOffice gets a profile inside the test's folder, so neither the user's settings nor a
    // running copy gets in the way. The time limit keeps a hanging conversion from stopping the
    // whole run.
    auto conv = RunTool("timeout 120 soffice -env:UserInstallation=file://" +
                        (dir_ / "lo-profile").string() + " --headless --convert-to png --outdir " +
                        ShellQuote(out) + " " + ShellQuote(dir_ / "IMG0001.EMF"));
    // The converter names its result after the metafile.
    const std::string png = out + "/IMG0001.png";
    ASSERT_TRUE(fs::exists(png)) << conv.Output;
    // Flattened on white, some pixels are dark: the page is not blank.
    auto min = RunTool("convert " + ShellQuote(png) +
                       " -background white -flatten -colorspace Gray -format '%[fx:minima]' info:");
    EXPECT_LT(std::stod(min.Output), 0.5) << min.Output;
    auto mean = RunTool("convert " + ShellQuote(png) +
                        " -background white -flatten -colorspace Gray -format '%[fx:mean]' info:");
    // One dark pixel is enough for the check above. The mean asks for more: over the whole page,
    // at least a thousandth of full black.
    EXPECT_LT(std::stod(mean.Output), 0.999) << mean.Output;
}

// A text whose font lacks some characters names the covering face for them
// in a font record of its own, as the pages draw them: LibreOffice draws the
// Latin words in the report font and the Chinese ones in that face.
TEST_F(GraphicDeviceTest, MetafileNamesTheCoveringFaceForMixedScripts) {
    // The font service may answer with another face when the one asked for is not installed, so
    // the name of the face it returns is compared.
    if (FontService::Instance().Face("WenQuanYi Micro Hei", 0).FamilyName != "WenQuanYi Micro Hei")
        GTEST_SKIP() << "no sans-serif CJK face installed (fonts-wqy-microhei)";
    TGraphicDevice device;
    device.SetFileName(dir_ / "mixed.emf");
    RunJob(device, [&](const auto& accept) {
        TppPage page;
        page.AbsolutePageNo = 1;
        page.LastPage = true;
        auto& t = page.Add<TppDrawText>();
        t.Left = 20000, t.Top = 20000, t.Width = 150000, t.Height = 8000;
        // English words, a dash and four Chinese characters in one text, so a single item needs
        // two faces.
        t.Text = "Customer balances \xE2\x80\x94 \xE5\xAE\xA2\xE6\x88\xB7\xE4\xBD\x99\xE9\xA2\x9D";
        t.Font.Name = "Arial";
        t.Font.Size = 14;
        accept(page);
    });
    const std::string emf = ReadWholeFile(dir_ / "IMG0001.EMF");
    // Metafiles store face names as UTF-16 with the low byte first. For plain ASCII that is each
    // character followed by a zero byte.
    auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    EXPECT_NE(emf.find(utf16("Arial")), std::string::npos);
    EXPECT_NE(emf.find(utf16("WenQuanYi Micro Hei")), std::string::npos);
    // The checks on the bytes of the metafile are done by now and need no LibreOffice; only the
    // drawing is skipped.
    if (!HaveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
    const std::string out = dir_ / "svg";
    fs::create_directories(out);
    auto conv = RunTool("timeout 120 soffice -env:UserInstallation=file://" +
                        (dir_ / "lo-profile").string() + " --headless --convert-to svg --outdir " +
                        ShellQuote(out) + " " + ShellQuote(dir_ / "IMG0001.EMF"));
    const std::string svg = ReadWholeFile(out + "/IMG0001.svg");
    ASSERT_FALSE(svg.empty()) << conv.Output;
    // The closing quote is left out of the search so that the value may go on, for example with
    // fallback families.
    EXPECT_NE(svg.find("font-family=\"Arial"), std::string::npos) << svg.substr(0, 3000);
    EXPECT_NE(svg.find("font-family=\"WenQuanYi Micro Hei"), std::string::npos)
        << svg.substr(0, 3000);
}

// A Wingdings check box: the font record carries the symbol character set
// and the text the symbol codes (U+F0A8), so LibreOffice draws the box glyph
// of a symbol font rather than the "¨" of the Western code page.
TEST_F(GraphicDeviceTest, MetafileCheckBoxIsASymbol) {
    if (!HaveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
    TGraphicDevice device;
    device.SetFileName(dir_ / "box.emf");
    RunJob(device, [&](const auto& accept) {
        TppPage page;
        auto& t = page.Add<TppDrawText>();
        t.Left = 25400, t.Top = 25400, t.Width = 8000, t.Height = 8000;
        t.Font.Name = "Wingdings";
        t.Font.Size = 14;
        t.DataType = TppDataType::dtBoolean;
        // The text is U+00A8, the code 168 in the Western code page. The metafile must carry it as
        // U+F0A8, which is 0xF000 plus the same code.
        t.Text = "\xC2\xA8"; // the empty box
        accept(page);
    });
    std::string emf = ReadWholeFile(dir_ / "IMG0001.EMF");
    // LOGFONTW.lfCharSet of the one font record (record header, handle,
    // then height, width, escapement, orientation, weight, three flags).
    size_t font = emf.find(std::string("\x52\x00\x00\x00", 4));
    ASSERT_NE(font, std::string::npos);
    // Type, size and handle take 12 bytes, the five numbers 20 and the three flags 3, so the
    // character set is byte 35 of the record.
    EXPECT_EQ(uint8_t(emf[font + 12 + 20 + 3]), SYMBOL_CHARSET);
    auto conv = RunTool("timeout 120 soffice -env:UserInstallation=file://" +
                        (dir_ / "lo-profile").string() + " --headless --convert-to svg --outdir " +
                        ShellQuote(dir_ / "svg") + " " + ShellQuote(dir_ / "IMG0001.EMF"));
    std::string svg = ReadWholeFile(dir_ / "svg/IMG0001.svg");
    ASSERT_FALSE(svg.empty()) << conv.Output;
    // Both checks are needed: the Western character must be gone and the symbol code must be there
    // in its place.
    EXPECT_EQ(svg.find("\xC2\xA8"), std::string::npos) << svg.substr(0, 3000);
    EXPECT_NE(svg.find("\xEF\x82\xA8"), std::string::npos) << svg.substr(0, 3000); // U+F0A8
}

// An auto-sized right-aligned text is drawn from its item's left edge,
// which the item model moved to the right edge minus the text's width.
TEST_F(GraphicDeviceTest, AutoSizedRightAlignedTextStartsAtItsLeft) {
    // In 24 bits no palette conversion stands between the painted colours and those read back.
    Options().PixelFormat = TPixelFormat::pf24bit;
    TGraphicDevice device;
    device.SetFileName(dir_ / "t.bmp");
    RunJob(device, [&](const auto& accept) {
        TppPage page;
        auto& t = page.Add<TppDrawText>();
        // In inches the box starts at 1 and is 4 wide: pixels 96 to 480 at 96 per inch.
        t.Left = 25400, t.Top = 25400, t.Width = 101600, t.Height = 6000;
        t.Text = "MMMM";
        t.AutoSize = true;
        t.TextAlignment = TTextAlignment::taRightJustified;
        accept(page);
    });
    Bitmap bmp = DecodeBmp(ReadWholeFile(dir_ / "IMG0001.BMP"), "page");
    // These starting values mean that no dark pixel was found; rightmost then stays at -1 and the
    // check after the scan stops the test.
    int leftmost = bmp.Width(), rightmost = -1;
    // The box is 6 mm high, about 23 pixels from row 96, so the scan takes in the whole line of
    // text with some room below.
    for (int y = 96; y < 130; ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (RedOf(bmp.Pixel(x, y)) < 128) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    // The box's right edge is at 5 inches (480 pixels); the text ends there
    // and begins well right of the box's original left edge (96).
    ASSERT_GE(rightmost, 0);
    EXPECT_LE(rightmost, 481);
    EXPECT_GT(rightmost, 440);
    EXPECT_GT(leftmost, 300);
}

// The sample page's rich-text note is painted, in its own colour, inside
// its box (5.5 to 6.3 inches down).
TEST_F(GraphicDeviceTest, RichTextIsPainted) {
    Options().PixelFormat = TPixelFormat::pf24bit;
    Run("rich.bmp", 1);
    Bitmap bmp = DecodeBmp(ReadWholeFile(dir_ / "IMG0001.BMP"), "page");
    int red = 0;
    // The limits are the note's box in pixels: 140 to 160 mm down is 529 to 605, and 20 to 140 mm
    // across is 75 to 530. The red half of the logo ends at 130 mm, about row 491, and cannot be
    // counted by mistake.
    for (int y = 529; y < 605; ++y)
        for (int x = 75; x < 530; ++x) {
            TColor c = bmp.Pixel(x, y);
            // The note's red is 200, 0, 0. The limits leave room for the paler pixels at the edges
            // of the letters but exclude black and grey.
            if (RedOf(c) > 150 && GreenOf(c) < 90 && BlueOf(c) < 90) ++red;
        }
    EXPECT_GT(red, 50);
}

} // namespace
} // namespace repex

namespace repex {
namespace {

// The pages in flight grow with the workers, about 40 MB a worker and at
// most 1 GB, never with the pages: A4 at 300 pixels per inch in 8 bits goes
// on every worker of a 15-core machine, and a page too large for the budget
// still goes, alone.
TEST(PictureWorkPlan, PagesInFlightFollowTheWorkersWithinTheBudget) {
    PagePictureSettings settings; // 8 bits
    settings.PixelsPerInch = 300;
    // The sizes are those of an A4 page at the two resolutions. The bytes come from
    // PagePictureBytes, so the expected plans follow if the cost of a page changes.
    const uint64_t a4At300 = PagePictureBytes(2481, 3509, settings);
    settings.PixelsPerInch = 96;
    const uint64_t a4At96 = PagePictureBytes(794, 1123, settings);
    struct Case {
        const char* Name;
        uint64_t PerPage;
        int Workers, Threads;
    } cases[] = {
        {"one worker", a4At300, 1, 1},
        {"300 ppi, 2", a4At300, 2, 2},
        {"300 ppi, 15", a4At300, 15, 15},
        {"96 ppi, 15", a4At96, 15, 15},
        {"300 ppi, 64", a4At300, 64, int(kMaxPicturesInFlightBytes / a4At300)},
        {"a huge page", uint64_t(900) << 20, 15, 1},
    };
    // With 64 workers the share for each would add up to more than the overall limit, so the
    // number of whole pages that fit into the limit decides. The page of 900 MB is larger than
    // what 15 workers bring together, about 600 MB, and runs on one thread.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const PictureWork plan = PlanPictureWork(c.PerPage, c.Workers);
        EXPECT_EQ(plan.Threads, c.Threads);
        // Each thread needs a page to work on, so there are never fewer pages in flight than
        // threads.
        EXPECT_GE(plan.PagesInFlight, size_t(plan.Threads));
        const uint64_t budget = std::min<uint64_t>(kMaxPicturesInFlightBytes,
                                                   kPictureBytesPerWorker * uint64_t(c.Workers));
        // The larger of the two values allows the one case in which a single page exceeds the
        // budget: one page of 900 MB is then the limit.
        EXPECT_LE(plan.PagesInFlight * c.PerPage, std::max(budget, c.PerPage));
    }
}

} // namespace
} // namespace repex
