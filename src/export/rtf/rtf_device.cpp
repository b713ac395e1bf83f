#include "export/rtf/rtf_device.h"

#include <algorithm>

#include "export/framework/conversions.h"
#include "export/framework/item_drawing.h"
#include "export/framework/rich_text_item.h"
#include "export/rtf/rtf_rich_text.h"
#include "export/rtf/windows_metafile.h"
#include "platform/ascii.h"
#include "platform/canvas.h"
#include "platform/picture_limits.h"
#include "platform/settings.h"

namespace repex {

namespace {

// A text box without border and fill.
constexpr const char* kFrame = "\\dplinehollow\\dplinecor0\\dplinecog0\\dplinecob0\\dplinew0"
                               "\\dpfillfgcr0\\dpfillfgcg0\\dpfillfgcb0"
                               "\\dpfillbgcr0\\dpfillbgcg0\\dpfillbgcb0\\dpfillpat0";
// Leaves two groups open; whoever appends the text has to close both, as WriteRichText does with
// its final "}}".
constexpr const char* kTextBox =
    "{\\*\\do\\dobxpage\\dobypage\\dodhgt8192\\dptxbx{\\dptxbxtext\\pard\\plain ";

std::string Num(long long v) {
    return std::to_string(v);
}

// These items share the band's text row; the other kinds are written as objects, or not at all.
bool IsTextItem(const TReportItem& item) {
    return item.ItemType == riText || item.ItemType == riCheckBox;
}

// Tells where the text is kept: wrapped items are read line by line from WrappedText, others as a
// single line from Text.
bool IsWrapped(const TppDrawText& text) {
    return text.IsMemo || text.WordWrap;
}

// "\dplinecor".. "\dplinecob" (or another prefix) with a colour's digits.
std::string ColorWords(const std::string& prefix, TColor color) {
    // The digits are cut as three per channel, so "255128000" with prefix "dplineco" gives
    // \dplinecor255\dplinecog128\dplinecob000.
    std::string d = RTFColorDigits(color);
    return "\\" + prefix + "r" + d.substr(0, 3) + "\\" + prefix + "g" + d.substr(3, 3) + "\\" +
           prefix + "b" + d.substr(6, 3);
}

std::string Property(const char* name, long long value) {
    return std::string("{\\sp{\\sn ") + name + "}{\\sv " + Num(value) + "}}";
}

// A drawing object as Word 97 and later read it ("\shp", placed in front of
// the text, which flows as if it were not there) with the older "\do" form
// as its result for readers that know only that. Readers that take the "\do"
// form alone let the text flow around the objects, so rows under a shape or
// beside a picture drift down the page.
std::string ShapeGroup(int left, int top, int width, int height, int z,
                       const std::string& properties, const std::string& legacy) {
    // Positions are twips from the page's corner, and the right and bottom edges are derived from
    // the size. With an empty `legacy` the \shprslt group is left out, so readers that know only
    // the older form get no object.
    return "{\\shp{\\*\\shpinst\\shpleft" + Num(left) + "\\shptop" + Num(top) + "\\shpright" +
           Num(left + width) + "\\shpbottom" + Num(top + height) +
           "\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz" +
           Num(z) + Property("fBehindDocument", 1) + properties + "}" +
           (legacy.empty() ? "" : "{\\shprslt " + legacy + "}") + "}\r\n";
}

// Colours of the shape properties: red in the low byte, as TColor.
long long ShapeColor(TColor c) {
    // The mask drops the byte above the three channels: pure red gives 255 and pure blue 16711680.
    return ResolveColor(c) & 0xFFFFFF;
}

// A text box without border, fill or inner margins holding `text`.
std::string TextBoxProperties(const std::string& text) {
    // The margins are set to zero explicitly because a text box otherwise has inner margins of its
    // own, which would shift the content away from the item's position.
    return Property("shapeType", 202) + Property("fFilled", 0) + Property("fLine", 0) +
           Property("dxTextLeft", 0) + Property("dyTextTop", 0) + Property("dxTextRight", 0) +
           Property("dyTextBottom", 0) + "{\\shptxt \\pard\\plain " + text + "\\par }";
}

// The shape drawn as a metafile in twips (coarser past the 16-bit range),
// as a "\\pict" group.
std::string ShapePicture(const TppDrawShape& shape, const TReportItem& item) {
    int w = MicronsToTwips(item.Width), h = MicronsToTwips(item.Height);
    int unit = std::max(1, (std::max(w, h) + 32766) / 32767);
    auto units = [unit](int twips) { return std::max(1, twips / unit); };
    WindowsMetafile wmf(units(w), units(h));
    WindowsMetafile::Figure figure = WindowsMetafile::Figure::Rectangle;
    if (shape.ShapeType == TShapeType::stRoundRect || shape.ShapeType == TShapeType::stRoundSquare)
        figure = WindowsMetafile::Figure::RoundRectangle;
    else if (shape.ShapeType == TShapeType::stEllipse || shape.ShapeType == TShapeType::stCircle)
        figure = WindowsMetafile::Figure::Ellipse;
    WindowsMetafile::Paint paint;
    paint.Filled = shape.Brush.Style != TBrushStyle::bsClear;
    paint.Fill = shape.Brush.Color;
    paint.Outlined = shape.Pen.Style != TPenStyle::psClear;
    paint.Outline = shape.Pen.Color;
    paint.PenWidth = units(std::max(PixelsToTwips(shape.Pen.Width), 1));
    wmf.DrawFigure(figure, {0, 0, wmf.Width(), wmf.Height()},
                   units(std::max(MicronsToTwips(shape.XCornerRound), 0)),
                   units(std::max(MicronsToTwips(shape.YCornerRound), 0)), paint);
    return "{\\pict\\wmetafile8\\picw" + Num(item.Width / 10) + "\\pich" + Num(item.Height / 10) +
           "\\picwgoal" + Num(w) + "\\pichgoal" + Num(h) + "\r\n" + HexPictureData(wmf.Bytes()) +
           "}";
}

} // namespace

TRTFDevice::TRTFDevice() = default;
TRTFDevice::~TRTFDevice() = default;

void TRTFDevice::BeginJob() {
    TExportDevice::BeginJob();
    Options = &GlobalExportOptions().RTF;
    ItemsToExport = Options->ItemsToExport;
    DefaultFontName = "Times New Roman";
    DefaultFontSize = 12;
    CurrentY = MarginTop = MarginBottom = MarginLeft = MarginRight = 0;
    encoder_ = std::make_unique<RTFTextEncoder>(Settings().AnsiCodePage);
    tables_ = std::make_unique<RTFTables>(DefaultFontName);
    spill_.reset();
    pagesBegun_ = 0;
    objectsOpen_ = false;
    paperWidth_ = paperHeight_ = 0;
    landscape_ = false;
    WriteOutput("{\\rtf1\\ansi\\ansicpg" + Num(encoder_->CodePage()) + "\\deff0\\deftab720");
}

void TRTFDevice::BeginPage() {
    TExportDevice::BeginPage();
    // The page break goes between pages: none after the last one written,
    // whether or not it is the report's last (a page range ends earlier).
    if (pagesBegun_++ > 0) WriteToBuffer("\\page \r\n");
    const TppPageDef& def = Page->PageDef;
    MarginTop = MicronsToTwips(def.mmMarginTop);
    MarginLeft = MicronsToTwips(def.mmMarginLeft);
    MarginRight = MicronsToTwips(def.mmMarginRight);
    MarginBottom = MicronsToTwips(def.mmMarginBottom);
    paperWidth_ = MicronsToTwips(def.mmWidth);
    paperHeight_ = MicronsToTwips(def.mmHeight);
    landscape_ = Page->PrinterSetup.Orientation == TppPrinterOrientation::poLandscape;
    if (!Options->UseTextBox)
        WriteToBuffer("\\sectd \\sectdefaultcl \\marglsxn" + Num(MarginLeft) + "\\margrsxn" +
                      Num(MarginRight) + "\\margtsxn" + Num(MarginTop) + "\\margbsxn" +
                      Num(MarginBottom) + "{ ");
    CurrentY = MarginTop;
    objectsOpen_ = false;
}

void TRTFDevice::FinishPage() {
    // Objects after the page's last text (a chart or a picture in a band of
    // its own) belong to the paragraph they were written in: ended here,
    // it stays on this page instead of moving to the next with the page
    // break, taking them along.
    if (objectsOpen_) WriteToBuffer("\\sl-20\\par \r\n");
    objectsOpen_ = false;
    if (!Options->UseTextBox) WriteToBuffer("\\sect \\pard }");
    if (Buffer.size() >= kBodyInMemory) SpillBody();
    TExportDevice::FinishPage();
}

void TRTFDevice::SpillBody() {
    // Only beside a named output; a job written into a caller's sink keeps
    // its body in memory.
    if (FileName().empty()) return;
    // The scratch file is created on the first spill and reused by later ones: it holds the
    // earlier pages and Buffer the later ones.
    if (!spill_) spill_ = std::make_unique<OutputFile>(FileName() + ".body");
    spill_->Write(Buffer);
    Buffer.clear();
}

void TRTFDevice::FinishJob() {
    // With no open output or no tables there is no document to complete, but the base class still
    // has to end the job.
    if (!FileOpen() || !tables_) {
        TExportDevice::FinishJob();
        return;
    }
    WriteOutput(tables_->FontTable(*encoder_));
    WriteOutput(tables_->ColorTable());
    std::string words;
    // 12240 by 15840 twips (8.5 by 11 inches) is what RTF assumes without these words, so only
    // other sizes are written. Zero means that no page was begun.
    if (paperWidth_ != 0 && paperWidth_ != 12240) words += "\\paperw" + Num(paperWidth_);
    if (paperHeight_ != 0 && paperHeight_ != 15840) words += "\\paperh" + Num(paperHeight_);
    words += "\\margl" + Num(MarginLeft) + "\\margr" + Num(MarginRight) + "\\margt" +
             Num(MarginTop) + "\\margb" + Num(MarginBottom) + "\r\n";
    if (landscape_) words += "\\landscape";
    WriteOutput(words);
    // The spilled pages come before those still in memory; swapping these two steps would put the
    // pages out of order.
    if (spill_) spill_->CopyTo(Output());
    SaveToOutput(Buffer);
    WriteOutput("\\viewkind1}\r\n");
    spill_.reset();
    tables_.reset();
    encoder_.reset();
    TExportDevice::FinishJob();
}

void TRTFDevice::CancelJob() noexcept {
    spill_.reset(); // removes the scratch file
    tables_.reset();
    encoder_.reset();
    TExportDevice::CancelJob();
}

std::string TRTFDevice::FontIndex(const std::string& name) {
    // Indexes have to be requested before FinishJob writes the table, or the body would refer to
    // entries that the document does not list. The same holds for ColorIndex.
    return tables_->FontIndex(name);
}

std::string TRTFDevice::ColorIndex(TColor color) {
    return tables_->ColorIndex(color);
}

std::string TRTFDevice::ConvertRichText(const TReportItem& item) {
    // Rich text gets the job's own tables, so its font and colour numbers agree with those of
    // plain text. The `repex::` is needed because the member function hides the free one of the
    // same name.
    return repex::ConvertRichText(RichTextRTF(item), *tables_, *encoder_);
}

void TRTFDevice::ProcessBand(TReportBand& band) {
    // Row measures.
    bool hasTop = false;
    int rowTop = 0, rowHeight = 0;
    size_t lineCount = 1;
    for (const TReportItem* item : band) {
        if (!IsTextItem(*item)) continue;
        if (!hasTop) rowTop = MicronsToTwips(item->Top);
        hasTop = true;
        rowHeight = std::max(rowHeight, MicronsToTwips(item->Height));
        const auto* text = item->As<TppDrawText>();
        if (item->ItemType == riText && text && IsWrapped(*text))
            lineCount = std::max(lineCount, text->WrappedText.size());
    }
    // Vertical spacing: an empty paragraph of exactly the gap.
    if (hasTop && rowTop >= CurrentY) {
        // After the objects of a band without text the paragraph is still
        // the one the last row's "\\pard" began: a second "\\pard" there
        // makes LibreOffice put a picture in a line of its own, moving all
        // that follows down a line.
        if (rowTop - CurrentY > 0)
            WriteToBuffer(std::string(objectsOpen_ ? "" : "\\pard") + "\\sl-" +
                          Num(rowTop - CurrentY) + "\\par \r\n");
        objectsOpen_ = false;
        CurrentY = rowTop + rowHeight;
    }
    // Tab stops, rising by at least 28 twips from one to the next.
    std::string tabs;
    int prev = 0;
    size_t firstTabbed = band.size();
    for (size_t i = 0; i < band.size(); ++i) {
        const TReportItem& item = *band[i];
        const auto* text = item.As<TppDrawText>();
        if (!IsTextItem(item) || !text) continue;
        int x = MicronsToTwips(item.Left) - MarginLeft;
        int w = MicronsToTwips(item.Width);
        TTextAlignment align = text->TextAlignment;
        if (x <= 0 && align == TTextAlignment::taLeftJustified) continue;
        if (firstTabbed == band.size()) firstTabbed = i;
        int position;
        if (align == TTextAlignment::taRightJustified) {
            position = std::max(prev + 28, x + w);
            tabs += "\\tqr\\tx" + Num(position);
        } else if (align == TTextAlignment::taCentered) {
            position = std::max(prev + 28, x + w / 2);
            tabs += "\\tqc\\tx" + Num(position);
        } else {
            position = std::max(prev + 28, x);
            tabs += "\\tx" + Num(position);
        }
        prev = position;
    }
    if (rowHeight > 0) WriteToBuffer("\\sl-" + Num(rowHeight / int(lineCount)));
    // Objects.
    for (const TReportItem* item : band) {
        switch (item->ItemType) {
        case riRichText:
            if (Options->RichTextAsImage)
                WritePicture(*item);
            else
                WriteRichText(*item);
            break;
        case riImage:
        case riBarCode:
        case riChart:
            WritePicture(*item);
            break;
        case riShape:
            WriteShape(*item);
            break;
        case riLine:
            WriteLine(*item);
            break;
        default:
            break;
        }
    }
    // Text lines.
    for (size_t j = 0; j < lineCount; ++j) {
        WriteToBuffer(tabs);
        for (size_t i = 0; i < band.size(); ++i)
            if (IsTextItem(*band[i])) WriteTextRun(*band[i], int(j), i >= firstTabbed);
        if (rowHeight > 0) WriteToBuffer("\\par ");
    }
    if (rowHeight > 0) WriteToBuffer("\\pard \r\n");
    objectsOpen_ = rowHeight <= 0 && (objectsOpen_ || !band.empty());
}

void TRTFDevice::WriteTextRun(const TReportItem& item, int line, bool tabbed) {
    const auto* text = item.As<TppDrawText>();
    if (!text) return;
    const TFont& font = text->Font;
    std::string out = tabbed ? "\\tab " : "";
    size_t start = out.size();
    if (font.Name != DefaultFontName) out += "\\f" + FontIndex(font.Name) + " ";
    if (text->Color != clWhite && !text->Transparent) out += "\\cb" + ColorIndex(text->Color) + " ";
    if (font.Color != clBlack) out += "\\cf" + ColorIndex(font.Color) + " ";
    if (font.Size != DefaultFontSize) out += "\\fs" + Num(2 * font.Size) + " ";
    if (font.Italic()) out += "\\i ";
    if (font.Bold()) out += "\\b ";
    if (font.Style & fsUnderline) out += "\\ul ";
    bool formatted = out.size() > start;
    std::string_view content;
    if (IsWrapped(*text)) {
        if (size_t(line) < text->WrappedText.size()) content = text->WrappedText[line];
    } else if (line == 0) {
        content = text->Text;
    }
    out += IsSymbolFontName(font.Name)
               ? encoder_->SymbolText(content, StartsWithIgnoringCase(font.Name, "Wingdings"))
               : encoder_->Text(content);
    if (formatted) out += "\\plain ";
    WriteToBuffer(out);
}

void TRTFDevice::WriteRichText(const TReportItem& item) {
    std::string r = ConvertRichText(item);
    // Without text boxes the converted text simply joins the band's paragraph, and the item's own
    // position is not used.
    if (!Options->UseTextBox) {
        WriteToBuffer(r);
        return;
    }
    int x = MicronsToTwips(item.Left), y = MicronsToTwips(item.Top);
    int w = MicronsToTwips(item.Width) + 72, h = MicronsToTwips(item.Height);
    std::string legacy = kTextBox + r + "\\dpx" + Num(x) + "\\dpy" + Num(y) + "\\dpxsize" + Num(w) +
                         "\\dpysize" + Num(h) + kFrame + " }}";
    // The converted text is written twice, once in the \shp form and once in the older form, so
    // both kinds of reader show it.
    WriteToBuffer(ShapeGroup(x, y, w, h, item.DrawIndex, TextBoxProperties(r), legacy));
}

void TRTFDevice::WritePicture(const TReportItem& item) {
    if (item.ItemType == riChart) {
        const auto* chart = item.As<TppDrawChart>();
        if (!chart || !chart->Chart || item.Width <= 0 || item.Height <= 0) return;
        // Vectors and text, as sharp in a word processor as in the PDF.
        WriteMetafile(ChartMetafile(*chart->Chart, item.Width, item.Height).Bytes(), item);
        return;
    }
    if (item.ItemType == riBarCode) {
        const auto* barCode = item.As<TppDrawBarCode>();
        if (!barCode || item.Width <= 0 || item.Height <= 0) return;
        // Vector bars at exact module widths: a bitmap stretched to the box
        // would blur them past what a scanner reads.
        WriteMetafile(BarCodeMetafile(barCode->Spec(), item.Width, item.Height).Bytes(), item);
        return;
    }
    const int ppi = ScreenPixelsPerInch();
    int w = MicronsToPixelsH(item.Width, ppi), h = MicronsToPixelsV(item.Height, ppi);
    if (w <= 0 || h <= 0) return;
    CheckPictureSize(w, h, 24, "the picture of an RTF item");
    Bitmap bitmap(w, h, TPixelFormat::pf24bit);
    ClearBitmap(bitmap);
    TReportItem drawn = item; // the drawing services may move the item
    TRect rect{0, 0, w, h};
    {
        RasterCanvas canvas(bitmap);
        if (item.ItemType == riImage)
            DrawImageItem(bitmap, canvas, ppi, TPixelFormat::pf24bit, /*naturalSize=*/false,
                          /*noFit=*/false, /*takePalette=*/false, rect, drawn);
        else
            DrawRichTextItem(bitmap, canvas, ppi, /*scale300=*/true, rect, drawn);
    }
    WindowsMetafile wmf(bitmap.Width(), bitmap.Height());
    wmf.StretchBitmap(bitmap, 0, 0, bitmap.Width(), bitmap.Height());
    WriteMetafile(wmf.Bytes(), item);
}

void TRTFDevice::WriteMetafile(const std::string& metafile, const TReportItem& item) {
    int x = MicronsToTwips(item.Left), y = MicronsToTwips(item.Top);
    int w = MicronsToTwips(item.Width), h = MicronsToTwips(item.Height);
    // Hexadecimal picture data, which every RTF reader takes (pandoc and
    // unrtf stop at raw bytes); the raw bytes after "\bin", half the size,
    // when the option asks for them.
    std::string data = Options->BinaryPictures
                           ? "\\bin" + Num(static_cast<long long>(metafile.size())) + " " + metafile
                           : HexPictureData(metafile);
    std::string picture = "{\\pict\\wmetafile8\\picw" + Num(item.Width / 10) + "\\pich" +
                          Num(item.Height / 10) + "\\picwgoal" + Num(w) + "\\pichgoal" + Num(h) +
                          "\r\n" + data + "}\r\n";
    // The picture once, in the "\\shp" form only: a second copy in a "\\do"
    // text box for readers older than Word 97 would double the file.
    WriteToBuffer(ShapeGroup(x, y, w, h, item.DrawIndex, TextBoxProperties(picture), ""));
}

void TRTFDevice::WriteShape(const TReportItem& item) {
    const auto* shape = item.As<TppDrawShape>();
    if (!shape) return;
    std::string kind;
    int shapeType = 1;
    switch (shape->ShapeType) {
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare:
        kind = "\\dprect\\dproundr";
        shapeType = 2;
        break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
        kind = "\\dpellipse";
        shapeType = 3;
        break;
    default:
        kind = "\\dprect";
        break;
    }
    int x = MicronsToTwips(item.Left), y = MicronsToTwips(item.Top);
    int wt = MicronsToTwips(item.Width), ht = MicronsToTwips(item.Height);
    std::string w = Num(wt), h = Num(ht);
    bool filled = shape->Brush.Style != TBrushStyle::bsClear;
    bool outlined = shape->Pen.Style != TPenStyle::psClear;
    std::string fill = filled ? ColorWords("dpfillbgc", shape->Brush.Color) + "\\dpfillpat1"
                              : std::string("\\dpfillpat0");
    int penTwips = PixelsToTwips(shape->Pen.Width);
    // A shape whose pen is clear has no outline (the words for one would
    // draw it in the pen's colour).
    std::string legacy =
        "{\\do\\dobxpage\\dobypage\\dodhgt" + Num(item.DrawIndex) + kind + "\\dpx" + Num(x) +
        "\\dpy" + Num(y) + "\\dpptx" + w + "\\dppty" + h + "\\dpxsize" + w + "\\dpysize" + h +
        (outlined ? "\\dplinesolid" : "\\dplinehollow") + ColorWords("dplineco", shape->Pen.Color) +
        fill + "\\dplinew" + Num(penTwips) + "}";
    if (filled && wt > 0 && ht > 0) {
        // LibreOffice draws a filled drawing object over the text of the
        // paragraphs after the document's first, though it is marked behind
        // the text, and keeps pictures behind as marked: a filled shape goes
        // as a metafile of itself in a picture frame, which Word also draws
        // behind the text.
        WriteToBuffer(ShapeGroup(x, y, wt, ht, item.DrawIndex,
                                 Property("shapeType", 75) + "{\\sp{\\sn pib}{\\sv " +
                                     ShapePicture(*shape, item) + "}}",
                                 legacy));
        return;
    }
    std::string properties = Property("shapeType", shapeType) + Property("fFilled", filled) +
                             Property("fillColor", ShapeColor(shape->Brush.Color)) +
                             Property("fLine", outlined) +
                             Property("lineColor", ShapeColor(shape->Pen.Color)) +
                             Property("lineWidth", std::max(penTwips, 1) * 635LL);
    if (shapeType == 2) {
        // The corner's radius as a share of the shorter side (21600 = all).
        int radius = std::max(MicronsToTwips(shape->XCornerRound), 0);
        int side = std::max(1, std::min(wt, ht));
        properties += Property("adjustValue", std::min(10800LL, radius * 21600LL / side));
    }
    WriteToBuffer(ShapeGroup(x, y, wt, ht, item.DrawIndex, properties, legacy));
}

void TRTFDevice::WriteLine(const TReportItem& item) {
    const auto* line = item.As<TppDrawLine>();
    if (!line) return;
    int x = MicronsToTwips(item.Left), y = MicronsToTwips(item.Top);
    int w = MicronsToTwips(item.Width), h = MicronsToTwips(item.Height);
    // The far edges are converted from the sum in microns, so rounding happens once and they match
    // an item that starts at the same place.
    int right = MicronsToTwips(item.Left + item.Width);
    int bottom = MicronsToTwips(item.Top + item.Height);
    int weight = PixelsToTwips(line->Weight);
    // Writes one stroke. `height` is the stacking value of the older form, and `second` selects
    // the inner stroke of a double line.
    auto object = [&](const char* height, int second) {
        int dx = x, dy = y;
        bool horizontal = true;
        switch (line->LinePosition) {
        case TppLinePosition::lpTop:
            // The two strokes of a double line lie 35 twips apart, the second further inside the
            // item. Vertical strokes have the same distance, but start 15 twips in from the edge:
            // 15 and 50.
            dy = y + 35 * second;
            break;
        case TppLinePosition::lpBottom:
            dy = bottom - 35 * second;
            break;
        case TppLinePosition::lpLeft:
            dx = second ? x + 50 : x + 15;
            horizontal = false;
            break;
        case TppLinePosition::lpRight:
            dx = second ? right - 50 : right - 15;
            horizontal = false;
            break;
        }
        std::string points =
            horizontal ? "\\dpptx" + Num(w) + "\\dppty0" : "\\dpptx0\\dppty" + Num(h);
        std::string sx = horizontal ? Num(w) : "0", sy = horizontal ? "0" : Num(h);
        std::string legacy =
            std::string("{\\do\\dobxpage\\dobypage\\dodhgt") + height + "\\dpline\\dpx" + Num(dx) +
            "\\dpy" + Num(dy) + points + "\\dpxsize" + sx + "\\dpysize" + sy + "\\dplinesolid" +
            ColorWords("dplineco", line->Pen.Color) + "\\dplinew" + Num(weight) + "}";
        std::string properties = Property("shapeType", 20) +
                                 Property("lineColor", ShapeColor(line->Pen.Color)) +
                                 Property("lineWidth", std::max(weight, 1) * 635LL);
        // One dimension is always 0, so the box shrinks to the stroke itself: full width for top
        // and bottom lines, full height for left and right ones.
        WriteToBuffer(ShapeGroup(dx, dy, horizontal ? w : 0, horizontal ? 0 : h, item.DrawIndex,
                                 properties, legacy));
    };
    object("12288", 0);
    // The second stroke gets the next higher \dodhgt value in the older form; in the \shp form
    // both share the item's DrawIndex.
    if (line->LineStyle == TppLineStyle::lsDouble) object("12289", 1);
}

} // namespace repex
