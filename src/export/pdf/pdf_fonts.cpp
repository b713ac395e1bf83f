/*
 * Collects the fonts a PDF job uses and writes them when the job ends. Each text is registered
 * through RegisterText or Runs, which pick a simple font where a Windows code page holds the
 * characters and a composite font of another face where it does not, and record the characters
 * shown. A font's position in list_ is its resource number on the pages, and its object number is
 * taken at registration, so pages can name fonts not yet written. WriteFonts then uses the
 * recorded characters for embedding, subsets and Unicode maps, so it must run after the last
 * registration.
 */
#include "export/pdf/pdf_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "export/framework/conversions.h"
#include "export/pdf/pdf_cid_font.h"
#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_device.h"
#include "export/pdf/pdf_encodings.h"
#include "export/pdf/pdf_md5.h"
#include "export/pdf/pdf_recurring_streams.h"
#include "export/pdf/pdf_to_unicode.h"
#include "export/pdf/pdf_truetype_subset.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font_service.h"
#include "platform/settings.h"
#include "platform/units.h"

namespace repex {

TFontInfo::TFontInfo() = default;
TFontInfo::~TFontInfo() = default;

namespace {

// The report font at a 1000-pixel em, for widths in thousandths of the em.
TFont Font1000(const std::string& faceName, TFontStyles style, int charset) {
    TFont f;
    f.Name = faceName;
    f.Style = style;
    f.Charset = charset;
    // At 72 pixels per inch a point is a pixel, so the size of 1000 below gives an em of 1000
    // pixels.
    f.PixelsPerInch = 72;
    f.Size = 1000;
    return f;
}

// Plain ASCII is the same bytes in every code page a simple font uses, so
// it needs no conversion.
bool IsAscii(std::string_view s) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass for ASCII. An empty text counts as ASCII.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool ContainsUpper(const std::string& upperName, const char* word) {
    return upperName.find(word) != std::string::npos;
}

} // namespace

// Names the font in one of two ways. A TrueType face keeps its own name without spaces plus its
// style, so "Times New Roman" in bold italic becomes "TimesNewRoman,BoldItalic". Any other face is
// replaced by one of the standard Type 1 fonts, chosen by words in its name.
std::string BaseFontName(const TFont& font, bool isTrueType) {
    bool bold = font.Style & fsBold, italic = font.Style & fsItalic;
    if (isTrueType) {
        std::string name;
        for (char c : font.Name)
            if (c != ' ') name += c;
        if (bold && italic) return name + ",BoldItalic";
        if (bold) return name + ",Bold";
        if (italic) return name + ",Italic";
        return name;
    }
    auto pick = [&](const char* plain, const char* b, const char* i, const char* bi) {
        return std::string(bold && italic ? bi : bold ? b : italic ? i : plain);
    };
    std::string upper = ToUpperAscii(font.Name);
    // The tests below run in order and a later match replaces an earlier one. A name that matches
    // none still holds this value at the last test, which then applies the style: an unknown face
    // in bold ends as Times-Bold.
    std::string result = "Times-Roman";
    if (ContainsUpper(upper, "COURIER"))
        result = pick("Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique");
    if (ContainsUpper(upper, "ARIAL"))
        result = pick("Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique");
    // This font has a single face, so bold and italic are ignored.
    if (ContainsUpper(upper, "WINGDINGS")) result = "ZapfDingbats";
    if (ContainsUpper(upper, "TIMES") || result == "Times-Roman")
        result = pick("Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic");
    return result;
}

// Makes the six capital letters that mark a subset from the first six bytes of the seed's digest:
// a byte of 27 leaves 1 after division by 26 and gives "B". The same seed gives the same tag, so
// repeated runs name their fonts alike.
std::string SubsetTag(std::string_view seed) {
    std::string digest = TMD5::Digest(seed);
    std::string tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + uint8_t(digest[i]) % 26);
    return tag;
}

// A character set chosen in the font wins. The default set follows the system's ANSI code page, so
// 1251 gives 204; a code page not listed gives 0.
int FontCharset(const TFont& font) {
    if (font.Charset != DEFAULT_CHARSET) return font.Charset;
    switch (Settings().AnsiCodePage) {
    case 1250:
        return 238;
    case 1251:
        return 204;
    case 1253:
        return 161;
    case 1254:
        return 162;
    case 1255:
        return 177;
    case 1256:
        return 178;
    case 1257:
        return 186;
    default:
        return 0;
    }
}

// The way back from FontCharset's numbers: 204 gives 1251. The result 0 means that no single-byte
// code page serves the set. Runs then sends text beyond ASCII to a composite font, while the
// encoding and width code falls back to 1252.
int SimpleFontCodePage(int charset) {
    switch (charset) {
    case 0:
    case SYMBOL_CHARSET:
        return 1252;
    case 238:
        return 1250;
    case 204:
        return 1251;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    default:
        return 0;
    }
}

// Answers two questions from one metrics lookup: the return value tells whether the face is
// TrueType, and flags receives the number for the descriptor's /Flags. With PitchAndFamily 0x14
// and an italic face, flags becomes 34, then 98 with 64 added, and the result is true.
bool GetFontFlags(const TFont& font, int& flags) {
    TFont screen = font;
    screen.PixelsPerInch = ScreenPixelsPerInch();
    FontMetrics m = FontService::Instance().Metrics(screen);
    flags = 32;
    if (m.PitchAndFamily & 0x10) flags = 34;
    if (m.PitchAndFamily & 0x40) flags |= 2;
    if (m.Italic) flags |= 64;
    return m.PitchAndFamily & 0x04;
}

bool FontEmbeddable(const TFont& font) {
    const FaceInfo& face = FontService::Instance().Face(font.Name, font.Style);
    // The lowest bit of the licence type field; a restricted licence
    // (fsType 0x0002) forbids embedding as well.
    return !(face.EmbeddingFlags & 0x0001) && !(face.EmbeddingFlags & 0x0002);
}

TPDFFonts::TPDFFonts(TPDFDevice& device) : device_(device) {}
TPDFFonts::~TPDFFonts() = default;

// The position is taken before the push, so it is the index of the new entry. Keys are stored in
// upper case and every lookup must convert its key likewise. An existing key would keep its old
// position, so callers look first.
int TPDFFonts::Add(std::string key, std::unique_ptr<TFontInfo> info) {
    int position = static_cast<int>(list_.size());
    index_.emplace(ToUpperAscii(key), position);
    list_.push_back(std::move(info));
    return position;
}

int TPDFFonts::RegisterFont(const TFont& font) {
    // Spares the metrics lookup for a font seen before. The size is not compared, as one resource
    // serves all sizes of a face. Several entries here may point to the same resource.
    for (const Registered& r : registered_)
        if (r.Style == font.Style && r.Charset == font.Charset && r.Name == font.Name)
            return r.Resource;
    int flags = 32;
    // An archival file embeds every face, so the standard fonts become the
    // TrueType faces the texts were measured with (Liberation Sans for
    // Arial and Helvetica, Liberation Serif for Times, Liberation Mono for
    // Courier: the same widths).
    bool trueType = GetFontFlags(font, flags) || device_.EmbedsEveryFont();
    std::string name = BaseFontName(font, trueType);
    int charset = FontCharset(font);
    // The character set is part of the key because each set needs its own encoding: Arial in sets
    // 0 and 204 makes two fonts with the same base name.
    std::string key = name + " " + std::to_string(charset);
    auto it = index_.find(ToUpperAscii(key));
    // Different report fonts can end in the same key, as when two unknown faces both become
    // Times-Roman. The shared entry keeps the face name of the first.
    if (it != index_.end()) {
        registered_.push_back({font.Name, font.Style, font.Charset, it->second});
        return it->second;
    }
    auto info = std::make_unique<TFontInfo>();
    info->BaseFont = name;
    info->FaceName = font.Name;
    // Only the number is taken now, so that pages can refer to the font; the object itself follows
    // in WriteSimpleFont.
    info->ObjectNumber = device_.Objects().NewObject();
    info->Style = font.Style;
    info->Flags = flags;
    info->IsTrueType = trueType;
    info->Embeddable = FontEmbeddable(font);
    info->Charset = charset;
    // The set's number keeps the descriptors of one face apart, as in "Arial-204".
    info->DescriptorName = charset != 0 ? name + "-" + std::to_string(charset) : name;
    int resource = Add(key, std::move(info));
    registered_.push_back({font.Name, font.Style, font.Charset, resource});
    return resource;
}

// Records the characters of a text and returns the one resource that shows it, or kMixedRuns when
// the text has to be split; the pieces then come from Runs.
int TPDFFonts::RegisterText(const TFont& font, std::string_view utf8) {
    if (IsAscii(utf8)) { // Runs' first case, without building the run
        int resource = RegisterFont(font);
        TFontInfo& info = *list_[resource];
        for (char c : utf8)
            info.Use(static_cast<unsigned char>(c));
        return resource;
    }
    std::vector<TextRun> runs = Runs(font, utf8);
    return runs.size() == 1 ? runs.front().Resource : kMixedRuns;
}

std::vector<TPDFFonts::TextRun> TPDFFonts::Runs(const TFont& font, std::string_view utf8) {
    // ASCII is the same bytes in WinAnsi whatever the character set, so it
    // keeps the simple font even for a double-byte set.
    if (IsAscii(utf8)) {
        int resource = RegisterFont(font);
        TFontInfo& info = *list_[resource];
        for (char c : utf8)
            info.Use(static_cast<unsigned char>(c));
        return {{resource, std::string(utf8)}};
    }
    // A set without a single-byte code page gives 0 here, and then only the ASCII characters of
    // the text keep the simple font.
    int codePage = SimpleFontCodePage(FontCharset(font));
    std::u32string chars = Utf8ToUtf32(utf8);
    // The common case for text beyond ASCII: the code page holds all of it, so one run is enough.
    if (codePage && CanEncode(utf8, codePage)) {
        int resource = RegisterFont(font);
        for (char32_t c : chars)
            list_[resource]->Use(c);
        return {{resource, std::string(utf8)}};
    }
    // Which characters the simple font shows: the code page's bytes for the
    // text with two different replacements differ where it holds none.
    std::vector<bool> simple(chars.size());
    std::string a, b;
    if (codePage) {
        a = EncodeToCodePage(utf8, codePage, '\x01');
        b = EncodeToCodePage(utf8, codePage, '\x02');
    }
    // For "aЖ" in code page 1252 the two encodings are "a" then 1 and "a" then 2, so the second
    // character differs and is not simple. The sizes are compared first because positions match
    // only when each character gave one byte; otherwise only ASCII counts as simple.
    for (size_t i = 0; i < chars.size(); ++i)
        simple[i] = chars[i] < 0x80 || (a.size() == chars.size() && a[i] == b[i]);
    // Spaces between two stretches of fallback characters go with them, so
    // words of one script stay in one face.
    for (size_t i = 0; i < chars.size();) {
        size_t j = i;
        while (j < chars.size() && simple[j] && chars[j] == U' ')
            ++j;
        // Both neighbours must be fallback characters. The space in "Ж Ж" joins them and makes one
        // run, while the space in "Ж a" stays with the "a", and spaces at either end of the text
        // stay simple.
        if (j > i && i > 0 && j < chars.size() && !simple[i - 1] && !simple[j])
            std::fill(simple.begin() + std::ptrdiff_t(i), simple.begin() + std::ptrdiff_t(j),
                      false);
        // Moves on by at least one character, so the loop ends even where no space was found.
        i = j == i ? i + 1 : j;
    }
    std::vector<TextRun> runs;
    // Cuts the text into the longest stretches of equal flags and registers each with the font
    // that can show it.
    for (size_t i = 0; i < chars.size();) {
        size_t j = i;
        while (j < chars.size() && simple[j] == simple[i])
            ++j;
        std::u32string piece = chars.substr(i, j - i);
        int resource;
        if (simple[i]) {
            resource = RegisterFont(font);
            for (char32_t c : piece)
                list_[resource]->Use(c);
        } else {
            resource = RegisterComposite(font, piece);
        }
        std::string text = Utf32ToUtf8(piece);
        // Neighbouring stretches can come back with the same resource, as when no covering face is
        // installed and RegisterComposite returns the simple font. They are joined, so the caller
        // sees one run.
        if (!runs.empty() && runs.back().Resource == resource)
            runs.back().Text += text;
        else
            runs.push_back({resource, std::move(text)});
        i = j;
    }
    return runs;
}

// The composite font that shows `chars` for a report font: one already used
// for it that holds them, else the covering face's (one face makes one
// composite font whichever report fonts it serves); the simple font when no
// installed face can do better.
int TPDFFonts::RegisterComposite(const TFont& font, const std::u32string& chars) {
    std::vector<int>& known =
        compositeFor_[ToUpperAscii(font.Name) + "/" + std::to_string(font.Style)];
    // Fonts already used for this name and style are tried first, in order of first use, which
    // keeps the number of embedded faces low. Use must record the characters here as well, or the
    // written font would not know of them.
    for (int resource : known) {
        TCIDFont& cid = *list_[resource]->Composite;
        if (cid.Covers(chars)) {
            cid.Use(chars);
            return resource;
        }
    }
    std::optional<CoveringFace> covering = FontService::Instance().FindCoveringFace(
        font.Name, font.Style, chars, CoveringFaceKind::TrueTypeOutlines);
    // The text still gets a font and its characters are still recorded, so the caller needs no
    // case for failure.
    if (!covering) {
        int resource = RegisterFont(font);
        for (char32_t c : chars)
            list_[resource]->Use(c);
        return resource;
    }
    const FaceRef& face = covering->Face;
    // The leading control character keeps these keys apart from those of simple fonts, which begin
    // with a font name. The index tells the faces of one collection file apart.
    std::string key = "\x01" + face.File + "#" + std::to_string(face.Index);
    int resource;
    if (auto it = index_.find(ToUpperAscii(key)); it != index_.end()) {
        resource = it->second;
    } else {
        auto info = std::make_unique<TFontInfo>();
        info->Composite = std::make_unique<TCIDFont>(face);
        info->FaceName = font.Name;
        info->Style = font.Style;
        info->IsTrueType = true;
        info->ObjectNumber = device_.Objects().NewObject();
        resource = Add(key, std::move(info));
    }
    list_[resource]->Composite->Use(chars);
    known.push_back(resource);
    return resource;
}

std::string FontStringToken(const TFontInfo& info, std::string_view utf8) {
    // Tested before the ASCII case, because a composite font is written with its own codes and
    // even plain ASCII has to go through HexString.
    if (info.Composite) return info.Composite->HexString(Utf8ToUtf32(utf8));
    if (IsAscii(utf8)) return "(" + EscapePDFString(utf8) + ")";
    // The same fallback to 1252 as in WriteToUnicode and WriteWidths. The three must agree, or the
    // bytes on the page would not match the font's widths and Unicode map.
    int codePage = SimpleFontCodePage(info.Charset);
    return "(" + EscapePDFString(EncodeToCodePage(utf8, codePage ? codePage : 1252)) + ")";
}

long double FontTextWidthPoints(const TFontInfo& info, const TFont& font, std::string_view utf8) {
    // A font size can be negative; only its amount matters for a width.
    long double size = std::abs(font.Size);
    if (info.Composite) return info.Composite->Width1000(Utf8ToUtf32(utf8)) * size / 1000.0L;
    TFont f1000 = Font1000(font.Name, font.Style, font.Charset);
    thread_local std::vector<int> widths; // a buffer for every text of the thread
    FontService::Instance().CharWidths1000(f1000, utf8, widths);
    // Each character's share rounded on its own, as the sum was always made.
    long double sum = 0;
    // Widths of 722 and 556 at 10 points add 7.22 and 5.56, which makes 12.78 points.
    for (int w : widths)
        sum += w * size / 1000.0L;
    return sum;
}

// Tells whether the writer has to thicken the glyphs itself: the report font asks for bold and the
// face in use has no bold of its own. For a composite font the covering face decides, not the
// report's face.
bool FontSyntheticBold(const TFontInfo& info, const TFont& font) {
    if (!(font.Style & fsBold)) return false;
    if (info.Composite) return !info.Composite->IsBold();
    // A standard Type 1 name (Helvetica-Bold) is bold in every reader.
    return info.IsTrueType && FontService::Instance().Face(info.FaceName, info.Style).SyntheticBold;
}

std::string TPDFFonts::StringToken(int resource, std::string_view utf8) const {
    // A negative resource turns into a huge index, so at() throws instead of reading outside the
    // list. The same holds for TextWidthPoints.
    return FontStringToken(*list_.at(size_t(resource)), utf8);
}

long double TPDFFonts::TextWidthPoints(int resource, const TFont& font,
                                       std::string_view utf8) const {
    return FontTextWidthPoints(*list_.at(size_t(resource)), font, utf8);
}

bool TPDFFonts::SyntheticBold(int resource, const TFont& font) const {
    // Here a negative resource, which names no single font, is answered with false.
    return resource >= 0 && FontSyntheticBold(*list_.at(size_t(resource)), font);
}

long double TPDFFonts::FontLineHeight(const TFont& font) {
    TFont screen = font;
    // The height is taken in screen pixels and converted after that: 15 pixels at 96 per inch come
    // to about 11.25 points.
    screen.PixelsPerInch = ScreenPixelsPerInch();
    FontMetrics m = FontService::Instance().Metrics(screen);
    return MicronsToPointsReal(PixelsToMicrons(m.Height, screen.PixelsPerInch));
}

void TPDFFonts::WriteFonts() {
    // The index is handed on because it is the number the pages use after /F. The list must not be
    // reordered between registration and this loop.
    for (size_t i = 0; i < list_.size(); ++i) {
        TFontInfo& info = *list_[i];
        if (info.Composite)
            info.Composite->Write(device_, info.ObjectNumber, static_cast<int>(i));
        else
            WriteSimpleFont(i, info);
    }
}

void TPDFFonts::WriteSimpleFont(size_t i, TFontInfo& info) {
    TPDFObjectWriter& w = device_.Objects();
    // A subset's names carry its tag, so readers see it is one.
    bool embed = ShouldEmbed(info);
    std::string tag;
    // The tag depends on the face, the style and the characters. These come from an ordered set,
    // so the same characters give the same seed whatever order the texts came in. The comma keeps
    // 1 and 23 apart from 12 and 3.
    if (embed && device_.Options->SubsetFonts) {
        std::string seed = info.FaceName + "/" + std::to_string(info.Style);
        for (char32_t c : info.UsedChars)
            seed += std::to_string(uint32_t(c)) + ",";
        // From here on a tag that is not empty also means a subset: WriteFontDescriptor passes
        // that on to WriteFontFile.
        tag = SubsetTag(seed) + "+";
    }
    w.BeginObject(info.ObjectNumber);
    w.WriteLine("<< /Type /Font ");
    w.WriteLine("/Name /F" + std::to_string(i) + " ");
    w.WriteLine("/BaseFont /" + tag + EscapePDFName(info.BaseFont) + " ");
    // Only numbers are taken while this dictionary is open. The encoding, the descriptor and the
    // Unicode map are objects of their own and are written once it is closed.
    int encoding = w.NewObject();
    w.WriteLine("/Encoding " + std::to_string(encoding) + " 0 R");
    int descriptor = 0;
    // A TrueType font has to state its widths and a descriptor; readers know the measures of the
    // standard Type 1 fonts.
    if (info.IsTrueType) {
        w.WriteLine("/Subtype /TrueType ");
        WriteWidths(info);
        descriptor = w.NewObject();
        w.WriteLine("/FontDescriptor " + std::to_string(descriptor) + " 0 R ");
    } else {
        w.WriteLine("/Subtype /Type1 ");
    }
    int toUnicode = 0;
    if (device_.EmbedsEveryFont() || device_.Access.Tagged) {
        toUnicode = w.NewObject();
        w.WriteLine("/ToUnicode " + std::to_string(toUnicode) + " 0 R ");
    }
    w.WriteLine(">>");
    w.EndObject();
    WriteEncoding(encoding, info);
    if (info.IsTrueType) WriteFontDescriptor(descriptor, info, embed, tag);
    if (toUnicode) WriteToUnicode(toUnicode, info);
}

// The code of each character the font shows, in its code page.
void TPDFFonts::WriteToUnicode(int objectNumber, const TFontInfo& info) {
    int codePage = SimpleFontCodePage(info.Charset);
    std::vector<std::pair<uint32_t, char32_t>> pairs;
    for (char32_t c : info.UsedChars) {
        std::string code = c < 0x80 ? std::string(1, char(c))
                                    : EncodeToCodePage(Utf32ToUtf8(std::u32string(1, c)),
                                                       codePage ? codePage : 1252);
        // A character that does not encode to exactly one byte has no code in a simple font and is
        // left out of the map.
        if (code.size() == 1) pairs.emplace_back(uint8_t(code[0]), c);
    }
    // Sorted by code and then by character, so that unique, which keeps the first of equal
    // neighbours, leaves the lowest character where several share one code.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                pairs.end());
    TPDFObjectWriter& w = device_.Objects();
    int length = w.NewObject();
    w.WriteStreamObject(objectNumber, length,
                        {"<< /Filter /FlateDecode /Length " + std::to_string(length) + " 0 R >>"},
                        ToUnicodeCMap(pairs, /*codeBytes=*/1),
                        TPDFObjectWriter::LengthEntry::Exact);
}

void TPDFFonts::WriteWidths(const TFontInfo& info) {
    TFont f1000 = Font1000(info.FaceName, info.Style, info.Charset);
    FontMetrics m = FontService::Instance().Metrics(f1000);
    int codePage = SimpleFontCodePage(info.Charset);
    if (!codePage) codePage = 1252;
    TPDFObjectWriter& w = device_.Objects();
    w.WriteLine("/FirstChar " + std::to_string(m.FirstChar));
    w.WriteLine("/LastChar " + std::to_string(m.LastChar));
    w.WriteLine("/Widths [");
    std::string line;
    // The array needs exactly one entry for each code from first to last: codes 32 to 255 make 224
    // numbers. The counter is an int, since a char could not pass 255 to end the loop.
    for (int code = m.FirstChar; code <= m.LastChar; ++code) {
        std::u32string c = Utf8ToUtf32(DecodeFromCodePage(std::string(1, char(code)), codePage));
        // A code without a character still writes a 0; leaving it out would shift the widths of
        // all codes after it.
        int width = c.empty() ? 0 : FontService::Instance().CharWidth1000(f1000, c[0]);
        line += std::to_string(width) + " ";
        // Breaks the array into short lines. What is left over is written after the loop.
        if (line.size() > 80) {
            w.WriteLine(line);
            line.clear();
        }
    }
    w.WriteLine(line);
    w.WriteLine("]");
}

void TPDFFonts::WriteEncoding(int objectNumber, const TFontInfo& info) {
    TPDFObjectWriter& w = device_.Objects();
    w.BeginObject(objectNumber);
    w.WriteLine("<< /Type /Encoding ");
    w.WriteLine(info.FaceName == "ZapfDingbats" ? "/BaseEncoding /StandardEncoding "
                                                : "/BaseEncoding /WinAnsiEncoding ");
    auto differences = DifferencesFor(info.Charset);
    // Sets without a table keep the base encoding alone. Each line states its own code, so the
    // entries need not follow one another without gaps.
    if (!differences.empty()) {
        w.WriteLine("/Differences [");
        for (const TDifference& d : differences)
            w.WriteLine(std::to_string(d.Code) + " /" + d.GlyphName);
        w.WriteLine("]");
    }
    w.WriteLine(">>");
    w.EndObject();
}

// Works under two rules. Where every font must be embedded, a face that cannot be ends the job
// with an error, so the result is true or an exception. In a plain PDF a face that cannot or need
// not be embedded is simply left out.
bool TPDFFonts::ShouldEmbed(const TFontInfo& info) const {
    if (device_.EmbedsEveryFont()) {
        // Every face is embedded, or the file is no archival (or PDF/UA) one.
        const std::string name = device_.PDFA.Active() ? device_.PDFA.Name() : "PDF/UA-1";
        if (!info.Embeddable)
            throw PrintError(name + ": the font \"" + info.FaceName +
                             "\" may not be embedded (its licence forbids it); choose another "
                             "face or write a plain PDF");
        const std::string& data = FontService::Instance().FontFileData(info.FaceName, info.Style);
        if (data.empty() || data.starts_with("OTTO"))
            throw PrintError(name + ": the font \"" + info.FaceName +
                             "\" has no TrueType outlines to embed; choose a TrueType face");
        return true;
    }
    if (!info.IsTrueType || !info.Embeddable) return false;
    // The automatic choice covers only the sets other than 0. A font of set 0 has to be named in
    // FontsToEmbed, where upper and lower case are the same for ASCII letters.
    bool wanted = device_.Options->AutoEmbedFonts && info.Charset != 0;
    std::string face = ToUpperAscii(info.FaceName);
    for (const std::string& listed : device_.Options->FontsToEmbed)
        if (ToUpperAscii(listed) == face) wanted = true;
    // A font that shows no character (only empty strings) needs no file.
    if (!wanted || info.UsedChars.empty()) return false;
    // A FontFile2 holds TrueType outlines only; an OpenType face with
    // PostScript outlines stays unembedded rather than make the file invalid.
    const std::string& data = FontService::Instance().FontFileData(info.FaceName, info.Style);
    return !data.starts_with("OTTO");
}

void TPDFFonts::WriteFontDescriptor(int objectNumber, const TFontInfo& info, bool embed,
                                    const std::string& tag) {
    TPDFObjectWriter& w = device_.Objects();
    w.BeginObject(objectNumber);
    w.WriteLine("<< /Type /FontDescriptor ");
    w.WriteLine("/FontName /" + tag + EscapePDFName(info.DescriptorName));
    if (device_.EmbedsEveryFont()) {
        // The embedded face's own measures, as an archival file describes it.
        const FaceInfo& face = FontService::Instance().Face(info.FaceName, info.Style);
        // A copy, because Parse takes over the bytes while the font service keeps its own.
        std::string data = FontService::Instance().FontFileData(info.FaceName, info.Style);
        // Worked out before data is moved from. Only a collection, which starts with "ttcf", holds
        // several faces; any other file is read at index 0.
        int index = data.starts_with("ttcf") ? face.Index : 0;
        TTrueTypeFont::Metrics m =
            TTrueTypeFont::Parse(std::move(data), index, face.File)->DescriptorMetrics();
        w.WriteLine("/FontBBox [ " + std::to_string(m.XMin) + " " + std::to_string(m.YMin) + " " +
                    std::to_string(m.XMax) + " " + std::to_string(m.YMax) + " ] ");
        w.WriteLine("/Flags " + std::to_string(info.Flags));
        w.WriteLine("/StemV 84");
        w.WriteLine("/ItalicAngle " + std::to_string(m.ItalicAngle));
        w.WriteLine("/CapHeight " + std::to_string(m.CapHeight));
        w.WriteLine("/Ascent " + std::to_string(m.Ascent));
        w.WriteLine("/Descent " + std::to_string(m.Descent));
    } else {
        // A plain PDF gets fixed values whatever the face. The advance of each character comes
        // from the font's /Widths, not from here.
        w.WriteLine("/FontBBox [ 0 0 0 0 ] ");
        w.WriteLine("/Flags " + std::to_string(info.Flags));
        w.WriteLine("/StemV 84");
        w.WriteLine("/ItalicAngle 0");
        w.WriteLine("/CapHeight 1000");
        w.WriteLine("/Ascent 1000");
        w.WriteLine("/Descent -250");
        w.WriteLine("/MaxWidth 1000");
    }
    int fontFile = 0;
    if (embed) {
        // The number is taken while the descriptor is open, and the font file is written after it
        // is closed.
        fontFile = w.NewObject();
        w.WriteLine("/FontFile2 " + std::to_string(fontFile) + " 0 R");
    }
    w.WriteLine(">>");
    w.EndObject();
    if (fontFile) WriteFontFile(fontFile, info, !tag.empty());
}

void TPDFFonts::WriteFontFile(int objectNumber, const TFontInfo& info, bool subset) {
    TPDFObjectWriter& w = device_.Objects();
    int length = w.NewObject();
    const std::string& file = FontService::Instance().FontFileData(info.FaceName, info.Style);
    const FaceInfo& face = FontService::Instance().Face(info.FaceName, info.Style);
    int index = file.starts_with("ttcf") ? face.Index : 0;
    std::string built; // the subset, or the collection's face alone
    // A view of either the whole file or the string above, which is declared outside the branches
    // so that it outlives them. Its size also becomes /Length1, the length before deflating, so it
    // must be final by then.
    std::string_view data = file;
    if (subset) {
        // The glyphs of the characters shown, found through the subset's
        // cmap as the codes' glyph names lead a reader to them; a symbol
        // face maps its codes at U+F000 on.
        std::set<char32_t> chars = info.UsedChars;
        int codePage = SimpleFontCodePage(info.Charset);
        for (char32_t c : info.UsedChars) {
            std::string code =
                EncodeToCodePage(Utf32ToUtf8(std::u32string(1, c)), codePage ? codePage : 1252);
            // The character itself stays in the set and its code is added beside it: "A", code
            // 0x41, also asks for U+F041.
            if (code.size() == 1) chars.insert(0xF000 + uint8_t(code[0]));
        }
        data = built = TTrueTypeFont::Shared(file, index, face.File)->Subset({}, chars);
    } else if (file.starts_with("ttcf")) {
        // A face of a collection is embedded as that face alone: a FontFile2
        // must be a single TrueType font.
        data = built = TTrueTypeFont::Shared(file, index, face.File)->Standalone();
    }
    // The files of a burst embed the same faces, mostly with the same
    // characters: each font file is deflated once.
    w.WriteDeflatedStreamObject(
        objectNumber, length,
        {"<< /Filter /FlateDecode ",
         "/Length " + std::to_string(length) + " 0 R /Length1 " + std::to_string(data.size()),
         ">>"},
        DeflateRecurring(data, w.DeflateLevel()), TPDFObjectWriter::LengthEntry::PlusTwo);
}

} // namespace repex
