/*
 * Turns picture-like report items into PDF image objects and web addresses in text items into link
 * annotations. An image request first asks the picture cache; on a miss the item is drawn into a
 * bitmap, brought to the job's pixel format and compared with the images the device already knows,
 * and only a new one is written out. Object numbers are reserved before bodies are written, so a
 * dictionary can name its length object ahead of time. Rendering failures leave as PictureError
 * with the page and the item's position.
 */
#include "export/pdf/pdf_images.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "export/framework/conversions.h"
#include "export/framework/item_drawing.h"
#include "export/framework/rich_text_item.h"
#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_device.h"
#include "export/pdf/pdf_recurring_streams.h"
#include "platform/ascii.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/picture_limits.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Draws the item at the job's resolution. Each case gives the bitmap its size before drawing or
// hands it to a helper together with the target box; isMask is changed for check boxes only, so
// the caller must start it as false.
void RenderItem(TPDFDevice& device, TReportItem& item, Bitmap& bitmap, bool& isMask) {
    const TPDFDeviceOptions& options = *device.Options;
    int dpi = options.PixelsPerInch;
    TRect target{0, 0, MicronsToPixelsH(item.Width, dpi), MicronsToPixelsV(item.Height, dpi)};
    // A box no bitmap can hold at this resolution fails here, before any
    // memory is asked for.
    CheckPictureSize(target.Width(), target.Height(), 24, "the rendered item");
    switch (item.ItemType) {
    case riImage: {
        // The canvas paints a surface of the bitmap's size when it is made,
        // so the bitmap takes the size the picture will be drawn at first.
        if (const auto* image = item.As<TppDrawImage>(); image && !options.ScaleImages) {
            // Unscaled pictures keep their screen size: at 300 dpi on a 96 dpi screen the scale is
            // 3.125, so a picture 100 pixels wide gets 312, the fraction being cut off.
            long double scale = static_cast<long double>(dpi) / ScreenPixelsPerInch();
            bitmap.SetSize(
                static_cast<int>(image->PictureWidth() * scale),
                static_cast<int>((image->Picture ? image->Picture->Height() : 0) * scale));
        } else {
            bitmap.SetSize(target.Width(), target.Height());
        }
        RasterCanvas canvas(bitmap);
        DrawImageItem(bitmap, canvas, dpi, bitmap.PixelFormat(), !options.ScaleImages,
                      /*noFit=*/false, /*takePalette=*/true, target, item);
        break;
    }
    // A check box becomes a stencil: its bits say where to paint, and the colour comes from the
    // page content that uses the image.
    case riCheckBox:
        isMask = true;
        RenderTextBitmap(bitmap, *item.As<TppDrawText>(), dpi, target);
        break;
    case riBarCode: {
        bitmap.SetSize(target.Width(), target.Height());
        RasterCanvas canvas(bitmap);
        canvas.Pen.Color = clBlack;
        canvas.Brush.Style = TBrushStyle::bsClear;
        DrawBarCodeItem(canvas, *item.As<TppDrawBarCode>(), dpi,
                        TRect{0, 0, bitmap.Width(), bitmap.Height()});
        break;
    }
    case riRichText: {
        bitmap.SetSize(target.Width(), target.Height());
        RasterCanvas canvas(bitmap);
        TRect whole{0, 0, bitmap.Width(), bitmap.Height()};
        DrawRichTextItem(bitmap, canvas, dpi, /*scale300=*/true, whole, item);
        break;
    }
    // Other item types leave the bitmap as the caller created it.
    default:
        break;
    }
}

// True when palette entry 0 is the lighter one, so the bits must be
// inverted to make 0 black.
bool ZeroIsWhite(const Bitmap& bitmap) {
    // Compares the sums of red, green and blue: white gives 765 and black 0. A palette with fewer
    // than two entries, or two equally light ones, leaves the bits as they are.
    const auto& p = bitmap.Palette();
    if (p.size() < 2) return false;
    auto light = [](const PaletteEntry& e) { return int(e.Red) + e.Green + e.Blue; };
    return light(p[0]) > light(p[1]);
}

// Makes the bytes of an address plain ASCII: a space becomes %20 and the UTF-8 pair C3 A9 becomes
// %C3%A9. A percent sign passes unchanged, so an address that is already escaped is not escaped
// twice.
std::string PercentEncodeHigh(const std::string& s) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x80 || c < 0x21) {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

static int RenderImageObject(TPDFDevice& device, TReportItem& item);

// The result points into the cache entry and is null on a miss; the caller copies the number at
// once.
const int* TPictureCache::Find(const Key& key) const {
    auto it = objects_.find(key);
    return it == objects_.end() ? nullptr : &it->second.second;
}

// The key holds the picture's bare address, so the entry also keeps a share in the picture.
// Otherwise a freed picture's address could be reused by another one, which would then be shown
// with the old image.
void TPictureCache::Add(const Key& key, std::shared_ptr<const TPicture> picture, int object) {
    objects_[key] = {std::move(picture), object};
}

// Returns the object number of the item's image, rendering it only when needed. Items other than
// pictures, and pictures drawn unscaled, skip the cache and are rendered each time, though the
// bitmap comparison can still find them an existing object.
int ImageObjectFor(TPDFDevice& device, TReportItem& item) {
    // Scaled pictures do not move their item, so a picture drawn before at
    // the same size and settings gives the same bitmap.
    const auto* image = item.ItemType == riImage ? item.As<TppDrawImage>() : nullptr;
    std::optional<TPictureCache::Key> key;
    if (image && image->Picture && device.Options->ScaleImages) {
        int dpi = device.Options->PixelsPerInch;
        key = TPictureCache::Key{image->Picture.get(),
                                 MicronsToPixelsH(item.Width, dpi),
                                 MicronsToPixelsV(item.Height, dpi),
                                 image->Stretch,
                                 image->MaintainAspectRatio,
                                 image->Center};
        if (const int* known = device.Pictures.Find(*key)) return *known;
    }
    int n = RenderImageObject(device, item);
    // Reached only when rendering succeeded, so a failed picture leaves no entry behind.
    if (key) device.Pictures.Add(*key, image->Picture, n);
    return n;
}

static int RenderImageObject(TPDFDevice& device, TReportItem& item) {
    bool oneBit = device.Options->PixelFormat == TPixelFormat::pf1bit;
    Bitmap bitmap(1, 1, oneBit ? TPixelFormat::pf1bit : TPixelFormat::pf24bit);
    bool isMask = false;
    try {
        RenderItem(device, item, bitmap, isMask);
    } catch (const std::exception& e) {
        throw PictureError("Page " + std::to_string(device.PageNo) + ": the item at " +
                           std::to_string(item.Left) + ", " + std::to_string(item.Top) +
                           " micrometres cannot be rendered: " + e.what());
    }
    if (bitmap.Empty())
        throw PictureError("Page " + std::to_string(device.PageNo) + ": the item at " +
                           std::to_string(item.Left) + ", " + std::to_string(item.Top) +
                           " micrometres rendered to an empty picture");
    // A mask must have one bit per pixel even in a colour job. The conversion comes before the
    // search, so bitmaps are compared in the form in which they would be written.
    TPixelFormat wanted = (isMask || oneBit) ? TPixelFormat::pf1bit : TPixelFormat::pf24bit;
    if (bitmap.PixelFormat() != wanted) bitmap.SetPixelFormat(wanted);
    // The result is used as a position in ImageObjects, negative when nothing matches; each new
    // object's number is therefore appended there in the same order.
    int found = device.FindImage(bitmap, "", /*asBitmap=*/true);
    if (found >= 0) return device.ImageObjects.at(found);
    int n = device.Objects().NewObject();
    device.ImageObjects.push_back(n);
    WriteImageObject(device, n, bitmap, isMask);
    return n;
}

// The caller has already reserved objectNumber; the object for the stream's length is reserved
// here. Expects a bitmap of one or 24 bits per pixel, as the row size allows for no other.
void WriteImageObject(TPDFDevice& device, int objectNumber, const Bitmap& bitmap, bool isMask) {
    TPDFObjectWriter& w = device.Objects();
    int length = w.NewObject();
    bool oneBit = bitmap.PixelFormat() == TPixelFormat::pf1bit;
    // PDF rows start on a byte boundary: 10 pixels take 2 bytes at one bit each and 30 bytes in
    // colour. Copying just this many bytes keeps any padding of the scan line out of the samples.
    size_t rowSize = oneBit ? (size_t(bitmap.Width()) + 7) / 8 : size_t(bitmap.Width()) * 3;
    bool invert = oneBit && ZeroIsWhite(bitmap);
    std::string samples;
    samples.reserve(rowSize * size_t(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        size_t at = samples.size();
        samples.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), rowSize);
        char* row = samples.data() + at;
        if (invert)
            for (size_t k = 0; k < rowSize; ++k)
                row[k] = char(~uint8_t(row[k]));
        // The bitmap stores blue first while DeviceRGB expects red first, so the outer bytes of
        // each pixel change places.
        if (!oneBit)
            for (size_t k = 0; k + 2 < rowSize; k += 3)
                std::swap(row[k], row[k + 2]);
    }
    std::vector<std::string> dictionary = {
        "<< /Type /XObject /Subtype /Image", "/Name /Im" + std::to_string(objectNumber),
        "/Width " + std::to_string(bitmap.Width()) + " /Height " + std::to_string(bitmap.Height())};
    // With this Decode array a 0 sample paints and a 1 leaves the page untouched. Since the
    // inversion above has made 0 the dark value, the dark parts of the drawing are what gets
    // painted.
    if (isMask) {
        dictionary.insert(dictionary.end(),
                          {"/ImageMask true", "/BitsPerComponent 1", "/Decode [0 1]"});
        // Archival files keep to the samples as they are: no smoothing.
        if (!device.PDFA.Active()) dictionary.push_back("/Interpolate true");
    } else if (oneBit)
        dictionary.insert(dictionary.end(), {"/BitsPerComponent 1", "/ColorSpace /DeviceGray"});
    else
        dictionary.insert(dictionary.end(), {"/BitsPerComponent 8", "/ColorSpace /DeviceRGB"});
    dictionary.push_back("/Filter /FlateDecode");
    // This entry closes the dictionary, so anything added must go in before it.
    dictionary.push_back("/Length " + std::to_string(length) + " 0 R >> ");
    // A picture of the file before (a burst's logo or note) is deflated once.
    w.WriteDeflatedStreamObject(objectNumber, length, dictionary,
                                DeflateRecurring(samples, w.DeflateLevel()),
                                TPDFObjectWriter::LengthEntry::PlusTwo);
}

// Returns the first address in the text, up to the next blank or line end, or an empty string if
// there is none. The search runs on an upper-cased copy, and the position found is applied to the
// original, whose letter case is kept. The trimming loop stops at 7 characters, the length of the
// scheme, and recounts brackets each round: an ending "x(1))." loses the full stop, then one
// bracket, and stays at "x(1)" because the counts now match.
std::string LinkAddress(const std::string& text) {
    size_t at = ToUpperAscii(text).find("HTTP://");
    if (at == std::string::npos) return {};
    size_t end = text.find_first_of(" \t\r\n", at);
    std::string address = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Punctuation that ends the sentence is not part of the address, as
    // browsers and mail readers read it: a full stop, comma, semicolon or
    // colon at the end, and a ")" that closes no "(" of the address.
    while (address.size() > 7) {
        char last = address.back();
        bool unmatched = last == ')' && std::count(address.begin(), address.end(), '(') <
                                            std::count(address.begin(), address.end(), ')');
        if (last != '.' && last != ',' && last != ';' && last != ':' && !unmatched) break;
        address.pop_back();
    }
    return address;
}

// Writes a link over the item's box and returns its object number, or 0 when the item is a memo,
// not a text, or holds no address. An empty takeKey leaves out the structure entries.
int WriteLinkAnnotation(TPDFDevice& device, const TReportItem& item,
                        const std::function<int()>& takeKey) {
    const auto* text = item.As<TppDrawText>();
    if (!text || text->IsMemo) return 0;
    std::string address = LinkAddress(text->Text);
    if (address.empty()) return 0;
    TPDFObjectWriter& w = device.Objects();
    int a = w.NewObject();
    device.AnnotList.push_back(a);
    // Report positions run down from the top and PDF ones up from the bottom: on a page 842 points
    // high, an item 100 points down and 20 high spans 722 to 742.
    long double top = device.PageHeightPt - MicronsToPointsReal(item.Top);
    long double x = MicronsToPointsReal(item.ContentLeft);
    long double h = MicronsToPointsReal(item.Height), width = MicronsToPointsReal(item.Width);
    // Encryption depends on the object number, so the number is reserved first. Escaping must come
    // after it, because encrypted bytes can themselves be brackets or backslashes that would break
    // the string.
    std::string uri = device.Encryption->EncryptString(PercentEncodeHigh(address), a, 0);
    uri = device.Encryption->Enabled() ? EscapeEncryptedString(uri) : EscapePDFString(uri);
    w.BeginObject(a);
    w.WriteLine("<<");
    w.WriteLine("/Type /Annot /Subtype /Link");
    w.WriteLine("/Rect [" + PDFNumber(x) + " " + PDFNumber(top - h) + " " + PDFNumber(x + width) +
                " " + PDFNumber(top) + " ]");
    w.WriteLine("/C [ 0.7 0 0 ]");
    w.WriteLine("/Border [ 0 0 0 ]");
    w.WriteLine("/A << /S /URI /URI (" + uri + ") >>");
    // The key is taken only once a link is really being written, so items without one use up no
    // number.
    if (takeKey) {
        std::string contents = device.Encryption->EncryptString(PercentEncodeHigh(address), a, 0);
        contents = device.Encryption->Enabled() ? EscapeEncryptedString(contents)
                                                : EscapePDFString(contents);
        w.WriteLine("/StructParent " + std::to_string(takeKey()) + " /Contents (" + contents + ")");
    }
    int appearance = 0;
    if (device.PDFA.Active()) {
        // An archival file's annotations print, and show what they look like
        // in their own appearance: the link draws nothing over its text.
        appearance = w.NewObject();
        w.WriteLine("/F 4 /AP << /N " + std::to_string(appearance) + " 0 R >>");
    }
    w.WriteLine(">>");
    w.EndObject();
    // Only the number was reserved while the annotation was open; the form itself has to wait
    // until that object has ended, as PDF objects cannot nest.
    if (appearance) {
        int length = w.NewObject();
        w.WriteStreamObject(appearance, length,
                            {"<< /Type /XObject /Subtype /Form /BBox [0 0 " + PDFNumber(width) +
                                 " " + PDFNumber(h) + "] /Resources << >>",
                             "/Filter /FlateDecode /Length " + std::to_string(length) + " 0 R >>"},
                            "", TPDFObjectWriter::LengthEntry::Exact);
    }
    return a;
}

} // namespace repex
