/*
 * Turns report pages into HTML or XHTML text plus picture files. A page passes through BeginPage,
 * ProcessBand and FinishPage; ProcessBand sorts the items and sends a div for each exported one to
 * WriteOutput, which encodes the text and picks its destination. In single-file mode the pages
 * wait in spool_, because the head needs the font rules of later pages and is written in
 * FinishJob. Otherwise a page's file stays open until the next BeginPage or FinishJob. BeginJob
 * must come first: it sets Options, which the other steps read, and clears what an earlier job
 * left.
 */
#include "export/html/html_device.h"

#include <cmath>
#include <cstdlib>

#include "export/framework/conversions.h"
#include "export/framework/item_builder.h"
#include "export/framework/item_drawing.h"
#include "export/html/html_charset.h"
#include "export/html/html_chart.h"
#include "export/html/html_text.h"
#include "export/html/rich_text_html.h"
#include "platform/barcode.h"
#include "platform/canvas.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/own_palette.h"
#include "platform/settings.h"

namespace repex {

namespace {

constexpr std::string_view kCRLF = "\r\n";
// The argument's type picks the overload: item positions and sizes are int and come here, while
// the offset of a page in a long document is long long and takes the wide one below.
int Pixels(int microns) {
    return MicronsToPixelsH(microns, ScreenPixelsPerInch());
}

// Micrometres that may pass the 32-bit range (the height of all earlier
// pages of a long report), converted as the engine converts.
long long Pixels(long long microns) {
    return RoundHalfEven(static_cast<long double>(microns) / 1000 * kPixelInchesPerMillimetre *
                         ScreenPixelsPerInch());
}

std::string Str(long long n) {
    return std::to_string(n);
}

// The commas keep neighbouring numbers apart: colour 1 with width 23 must not give the same key as
// colour 12 with width 3.
std::string PenKey(const TPen& pen) {
    return Str(pen.Color) + "," + Str(pen.Width) + "," + Str(int(pen.Style));
}

} // namespace

THTMLDevice::~THTMLDevice() = default;

// Names both the files and the links to them: BeginPage asks with the path to open the file,
// ClosePageFile without it for the href, so the two agree on the number.
std::string THTMLDevice::PageFileName(const std::string& outputName, int n, bool useTextFileName,
                                      bool withPath) {
    if (useTextFileName) return NumberedFileName(outputName, n, withPath);
    return NumberedFileName(ExtractFileDir(outputName) + "RPT.HTM", n, withPath);
}

void THTMLDevice::BeginJob() {
    ExportOptionsHolder& holder = GlobalExportOptions();
    // Chosen before anything else, since SingleFile() and the lines below read the job's settings
    // through this pointer.
    Options = xhtml_ ? &holder.XHTML : &holder.HTML;
    // One file per page writes only the page files: no empty output file is
    // made (and none removed afterwards).
    NoFile = !Options->SingleFileOutput;
    TExportDevice::BeginJob();
    ItemsToExport = Options->ItemsToExport;
    OutputFormat = xhtml_ ? 1 : 0;
    HeaderPending = true;
    FontClasses.Clear();
    BandByRow = false;
    barCodes_.Reset();
    title_.clear();
    drawn_.clear();
    finishing_ = false;
    pageFile_.reset();
    spool_.reset();
    if (SingleFile()) spool_ = std::make_unique<SpoolFile>();
}

void THTMLDevice::WriteOutput(std::string_view s) {
    if (s.empty()) return;
    // Each call is encoded by itself, so a caller must pass whole UTF-8 characters and whole
    // entity references; one split over two calls could not be recognised. What reaches the spool
    // or a page file is therefore already in its final bytes.
    const std::string bytes = xhtml_ ? XHTMLReferences(s) : HTMLWindows1252(s);
    if (!SingleFile()) {
        if (pageFile_) pageFile_->Write(bytes);
    } else if (finishing_) {
        TExportDevice::WriteOutput(bytes);
    } else {
        spool_->Write(bytes);
    }
}

void THTMLDevice::BeginPage() {
    TExportDevice::BeginPage();
    if (SingleFile()) return;
    // The base class has already moved PageNo on to the new page, which is why ClosePageFile
    // subtracts one for the file still waiting. That file must be completed before pageFile_ is
    // replaced below.
    if (pageFile_) ClosePageFile(/*nextPageFollows=*/true);
    const std::string path = PageFileName(FileName(), PageNo, Options->UseTextFileName, true);
    pageFile_ = OpenBesideOutput(path);
    PageFileWritten(path);
}

std::string THTMLDevice::Head(const std::string& title) const {
    std::string s;
    if (xhtml_) {
        s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
             "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
             "<head>\r\n"
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\r\n";
    } else {
        s += "<html>\r\n"
             "<head>\r\n"
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n";
    }
    s += "<title>" + HTMLEncode(title) + "</title>\r\n";
    s += StyleBlock();
    s += "</head>\r\n";
    s += "<body leftmargin=\"0\" topmargin=\"0\">\r\n";
    return s;
}

// The div rule is what makes the left and top values from ItemDiv count from the page's corner.
// The font rules are those registered up to this call, so a later page file also carries the
// classes of earlier pages.
std::string THTMLDevice::StyleBlock() const {
    std::string s = "<style>\r\ndiv { position: absolute }\r\n";
    for (const std::string& rule : FontClasses.FontStyles()) {
        s += rule;
        s += kCRLF;
    }
    s += "</style>\r\n";
    return s;
}

void THTMLDevice::ProcessBand(TReportBand& band) {
    // Every text font of the page gets its class before anything is
    // written, in band order, so each file's style block defines every
    // class the file uses.
    for (TReportItem* item : band)
        if (item->ItemType == riText)
            if (const auto* text = item->As<TppDrawText>()) FontClasses.Register(text->Font);
    if (!SingleFile()) {
        WriteOutput(Head(Page->DocumentName));
    } else if (HeaderPending) {
        // The head of a single file is written last, so the first page's title is kept until then;
        // HeaderPending stays false afterwards and later pages do not replace it.
        title_ = Page->DocumentName;
    }
    HeaderPending = false;

    const int pw = Pixels(Page->PageDef.mmWidth);
    const int ph = Pixels(Page->PageDef.mmHeight);
    // An empty table cell of the page's size reserves the space, since absolutely positioned divs
    // take up none. It stays open until FinishPage, so this counts on one band for each page.
    WriteOutput("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"" + Str(pw) +
                "\">\r\n<tr valign=\"top\">\r\n  <td height=\"" + Str(ph) + "\">\r\n");
    SortByDrawIndex(band);
    for (TReportItem* item : band)
        WriteOutput(ItemDiv(*item));
}

std::string THTMLDevice::ItemDiv(TReportItem& item) {
    switch (item.ItemType) {
    case riText:
    case riImage:
    case riLine:
    case riShape:
    case riRichText:
    case riBarCode:
    case riCheckBox:
    case riChart:
        break;
    default:
        return std::string(); // items not exported
    }
    const int x = Pixels(item.Left);
    // In a single file the heights of the earlier pages are added in micrometres and converted
    // once, so rounding does not build up. Page 3 of pages 297000 high starts near pixel 2245 at
    // 96 pixels per inch, where two rounded pages would give 2246. The product is computed as long
    // long because 297000 * 7231 already passes 32 bits.
    long long y = Pixels(item.Top);
    const int w = Pixels(item.Width);
    const int h = Pixels(item.Height);
    // One document: the pages stand one below the other.
    if (SingleFile()) y += Pixels(static_cast<long long>(Page->PageDef.mmHeight) * (PageNo - 1));
    // The style attribute is left open here. Each branch below must close it with a quote and end
    // the tag: the text and check box parts first add CSS and then a class, the others begin
    // directly with the closing quote.
    std::string s = "<div style=\"left: " + Str(x) + "px;top: " + Str(y) + "px;width: " + Str(w) +
                    "px;height: " + Str(h) + "px;z-index: " + Str(item.DrawIndex) + ";";
    switch (item.ItemType) {
    case riText:
        s += TextPart(*item.As<TppDrawText>(), w, h);
        break;
    case riRichText:
        s += "\">" + RichTextToHTML(item, xhtml_);
        break;
    case riCheckBox:
        s += CheckBoxPart(*item.As<TppDrawText>());
        break;
    case riChart:
        s += "\">" + ChartSvg(*item.As<TppDrawChart>(), w, h);
        break;
    default:
        s += PicturePart(item, w, h);
        break;
    }
    s += "</div>\r\n";
    return s;
}

// Continues the open style attribute, so all CSS must be added before the class is appended; what
// follows the class is the div's content.
std::string THTMLDevice::TextPart(const TppDrawText& text, int w, int h) {
    std::string s;
    if (!text.Transparent) s += "background-color: " + HTMLColor(text.Color) + ";";
    const bool lines = text.IsMemo || text.WordWrap;
    if (!text.AutoSize) {
        s += "clip: rect(0," + Str(w) + "," + Str(h) + ",0);";
        if (lines) {
            TFont font = text.Font;
            font.PixelsPerInch = ScreenPixelsPerInch();
            s += "line-height: " + Str(std::abs(font.Height())) + "px;";
        }
    }
    if (text.TextAlignment == TTextAlignment::taRightJustified) s += "text-align: right;";
    if (text.TextAlignment == TTextAlignment::taCentered) s += "text-align: center;";
    s += "\" class=\"" + FontClasses.Register(text.Font) + "\">";
    if (lines) {
        std::string joined;
        for (const std::string& line : text.WrappedText) {
            joined += line;
            joined += kCRLF;
        }
        // Encoding comes before the breaks are put in, or the encoder would turn the tags into
        // visible text. Each CR then becomes a break and each LF is dropped, so one CR LF gives
        // one break.
        std::string encoded = HTMLEncode(WithoutWrapMarkers(joined));
        std::string withBreaks;
        withBreaks.reserve(encoded.size() + 32);
        for (char c : encoded) {
            if (c == '\r')
                withBreaks += xhtml_ ? "<br />" : "<br>";
            else if (c != '\n')
                withBreaks += c;
        }
        s += withBreaks;
        return s;
    }
    std::string rest;
    // The link target is the full text while the reader sees it without the prefix: "mailto:sales"
    // is shown as "sales".
    if (SplitURLPrefix(text.Text, rest))
        s += "<a href=\"" + HTMLEncode(text.Text) + "\">" + HTMLEncode(rest) + "</a>";
    else
        s += HTMLEncode(text.Text);
    return s;
}

// A WingDings check mark as its Unicode character (a ballot box, a tick) in
// faces that hold it: browsers have no WingDings face on Linux, and one
// that has it shows none of these characters by its code either.
std::string THTMLDevice::CheckBoxPart(const TppDrawText& text) {
    std::u32string chars = Utf8ToUtf32(text.Text);
    // Only the first character counts. An empty text or a character without a counterpart gives 0,
    // and the div then stays empty but keeps its place.
    const char32_t mark = chars.empty() ? 0 : CheckMarkUnicode(chars[0]);
    return "font-family: 'DejaVu Sans', 'Segoe UI Symbol', sans-serif;\" class=\"" +
           FontClasses.Register(text.Font) + "\">" +
           (mark ? "&#" + Str(static_cast<long long>(mark)) + ";" : std::string());
}

// BaseURL is put straight before the file name, with no separator added, so it has to end in one
// itself where one is needed.
std::string THTMLDevice::ImageTag(const std::string& name, int w, int h) const {
    return "<img src=\"" + Options->BaseURL + name + "\" width=\"" + Str(w) + "\" height=\"" +
           Str(h) + (xhtml_ ? "\" border=\"0\" />" : "\" border=\"0\">");
}

std::string THTMLDevice::PicturePart(TReportItem& item, int w, int h) {
    const int screen = ScreenPixelsPerInch();
    const bool named = Options->UseTextFileName;
    const TPixelFormat format = Options->PixelFormat;
    // A bitmap needs a pixel at least.
    const int bw = std::max(1, w), bh = std::max(1, h);
    switch (item.ItemType) {
    case riLine: {
        const auto& line = *item.As<TppDrawLine>();
        // The key has to hold every value the picture depends on, because items with equal keys
        // share one file. Position is left out, so the same ruling elsewhere on the page or on
        // another page finds the stored name.
        const std::string key = "L" + Str(w) + "," + Str(h) + "," + PenKey(line.Pen) + "," +
                                Str(int(line.LinePosition)) + "," + Str(int(line.LineStyle));
        if (auto known = drawn_.find(key); known != drawn_.end())
            return "\">" + ImageTag(known->second, w + 1, h + 1);
        // Painted in true colour and mapped to the pixel format once, on
        // the picture's own colours: a light fill stays that fill at 4 and
        // 8 bits.
        Bitmap bitmap(bw, std::max(bh, 2), TPixelFormat::pf24bit);
        ClearBitmap(bitmap);
        {
            RasterCanvas canvas(bitmap);
            DrawLineItem(canvas, line, {0, 0, w, h});
        }
        ReduceToPixelFormat(bitmap, format);
        // The bitmap has at least two rows and the tag is one pixel larger than the item each way:
        // a line of width 100 and height 0 is painted at 100 by 2 and shown at 101 by 1, so the
        // tag has no zero size.
        return "\">" + ImageTag(drawn_[key] = SaveJPEGImage(bitmap, named), w + 1, h + 1);
    }
    case riShape: {
        const auto& shape = *item.As<TppDrawShape>();
        // The leading "S" keeps shapes apart from lines, whose keys start with "L" in the same
        // map. Brush and corner rounding join the key because they change the picture.
        const std::string key = "S" + Str(w) + "," + Str(h) + "," + PenKey(shape.Pen) + "," +
                                Str(shape.Brush.Color) + "," + Str(int(shape.Brush.Style)) + "," +
                                Str(int(shape.ShapeType)) + "," + Str(shape.XCornerRound) + "," +
                                Str(shape.YCornerRound);
        if (auto known = drawn_.find(key); known != drawn_.end())
            return "\">" + ImageTag(known->second, w, h);
        Bitmap bitmap(bw, bh, TPixelFormat::pf24bit);
        ClearBitmap(bitmap);
        {
            RasterCanvas canvas(bitmap);
            DrawShapeItem(canvas, shape, {0, 0, w, h});
        }
        ReduceToPixelFormat(bitmap, format);
        return "\">" + ImageTag(drawn_[key] = SaveJPEGImage(bitmap, named), w, h);
    }
    case riBarCode: {
        // Lossless and at whole-pixel modules, shown at its own size, so
        // that scanners read it from the screen.
        const auto& barCode = *item.As<TppDrawBarCode>();
        barCodes_.Check(barCode, screen, bw, bh, FileName());
        Bitmap bars = RenderBarCodeInBox(barCode.Spec(), screen, bw, bh);
        return "\">" + ImageTag(SavePNGImage(bars, named), w, h);
    }
    case riImage: {
        // The bitmap starts at one pixel and DrawImageItem receives it together with the target
        // box, so the tag further down takes its size from the bitmap after drawing instead of
        // from w and h.
        Bitmap bitmap(1, 1, format);
        {
            RasterCanvas canvas(bitmap);
            DrawImageItem(bitmap, canvas, screen, format, /*naturalSize=*/false, /*noFit=*/false,
                          /*takePalette=*/true, {0, 0, bw, bh}, item);
        }
        std::string name = SaveJPEGImage(bitmap, named);
        std::string s = "\">";
        std::string zoom;
        const auto* image = item.As<TppDrawImage>();
        // Draws the picture a second time in a box of its own pixel size and links the smaller
        // image to that file. The name in zoom also tells below whether a link was opened and
        // needs closing.
        if (Options->ZoomableImages && image && image->Picture) {
            const int pw = std::max(1, image->Picture->Width());
            const int ph = std::max(1, image->Picture->Height());
            Bitmap full(1, 1, format);
            {
                RasterCanvas canvas(full);
                DrawImageItem(full, canvas, screen, format, /*naturalSize=*/false,
                              /*noFit=*/true, /*takePalette=*/true, {0, 0, pw, ph}, item);
            }
            zoom = SaveJPEGImage(full, named);
            s += "<a href=\"" + Options->BaseURL + zoom + "\">";
        }
        s += ImageTag(name, bitmap.Width(), bitmap.Height());
        if (!zoom.empty()) s += "</a>";
        return s;
    }
    default:
        return "\">";
    }
}

void THTMLDevice::FinishPage() {
    // The row is closed too, so that XHTML pages are well-formed.
    WriteOutput("  </td>\r\n</tr>\r\n</table>\r\n");
    // A page file waits for its navigation line until the job shows
    // whether another page follows: a forward link always has a file.
    TExportDevice::FinishPage();
}

void THTMLDevice::ClosePageFile(bool nextPageFollows) {
    const int n = PageNo - (nextPageFollows ? 1 : 0); // the waiting page's number
    // A first page with a successor links only forward, a middle page both ways and the last page
    // only back; a single page gets no line. When page 3 begins, n is 2 and the links go to pages
    // 1 and 3.
    if (Options->ShowLinks && (n > 1 || nextPageFollows)) {
        const std::string& base = Options->BaseURL;
        auto name = [&](int k) {
            return PageFileName(FileName(), k, Options->UseTextFileName, false);
        };
        std::string line = "<h1><b><p align=\"center\"><a href=\"";
        if (n > 1) {
            line += base + name(n - 1) + "\">" + Options->BackLink + "</a>";
            if (nextPageFollows)
                line += " <a href=\"" + base + name(n + 1) + "\">" + Options->ForwardLink + "</a>";
        } else {
            line += base + name(n + 1) + "\">" + Options->ForwardLink + "</a>";
        }
        line += "</p></b></h1>";
        WriteOutput(line);
    }
    WriteOutput("</body>\r\n</html>\r\n");
    KeepBesideOutput(std::move(pageFile_));
}

void THTMLDevice::FinishJob() {
    if (SingleFile()) {
        finishing_ = true;
        // HeaderPending is still true when no band was processed, and there is then neither a
        // title nor spooled text to write.
        if (!HeaderPending) { // a page was written
            WriteOutput(Head(title_));
            // The spooled bytes are already encoded and go directly to the output; passing them
            // through WriteOutput would encode them a second time.
            spool_->CopyTo(Output());
        }
        WriteOutput("</body>\r\n</html>\r\n");
        spool_.reset();
    } else if (pageFile_) {
        ClosePageFile(/*nextPageFollows=*/false);
    }
    // Cleared only after the head is written, since its style block reads the font classes.
    FontClasses.Clear();
    drawn_.clear();
    TExportDevice::FinishJob();
}

// Font classes and stored picture names may remain after a cancelled job; the next BeginJob clears
// them.
void THTMLDevice::CancelJob() noexcept {
    pageFile_.reset(); // removes the unfinished page file
    spool_.reset();
    TExportDevice::CancelJob();
}

} // namespace repex
