/*
 * Collects the glyphs a job uses from one face and writes them as an embedded composite font. Use
 * records glyphs and their characters, while HexString and Width1000 look glyphs up without
 * recording them. Each text therefore has to pass through Use before Write, which builds the
 * subset, the widths and the ToUnicode map from those records. Glyph ids serve as the character
 * codes throughout, so the strings in the page and the embedded font must keep the same numbering.
 */
#include "export/pdf/pdf_cid_font.h"

#include "export/pdf/pdf_content.h"
#include "export/pdf/pdf_device.h"
#include "export/pdf/pdf_md5.h"
#include "export/pdf/pdf_recurring_streams.h"
#include "export/pdf/pdf_to_unicode.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/font_service.h"

namespace repex {

namespace {

// The face's bytes as a standalone font (a collection's face taken out),
// shared with the font service, which has usually read them already.
const std::string& FaceData(const FaceRef& face) {
    const std::string& data = FontService::Instance().FaceFileData(face.File, face.Index);
    if (data.empty()) throw InputError(face.File, "the font file cannot be read");
    return data;
}

// Fills four uppercase digits from the right and keeps the low 16 bits, so 0x2A becomes 002A.
std::string Hex4(unsigned v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4)
        s[i] = kDigits[v & 15];
    return s;
}

} // namespace

// The index is 0 because FaceData has already taken the face out of its collection. A face without
// TrueType outlines is refused, since CIDFontType2 and /FontFile2 both require them.
TCIDFont::TCIDFont(const FaceRef& face)
    : face_(face), font_(TTrueTypeFont::Shared(FaceData(face), /*faceIndex=*/0, face.File)) {
    if (!font_->HasGlyphOutlines())
        throw InputError(face.File, "the face has no TrueType outlines to embed");
}

// Glyph 0 stands for a missing character. Control characters below 32 are not looked up, and an
// empty text counts as covered.
bool TCIDFont::Covers(std::u32string_view chars) const {
    for (char32_t c : chars)
        if (c >= 32 && !font_->GlyphFor(c)) return false;
    return true;
}

void TCIDFont::Use(std::u32string_view chars) {
    for (char32_t c : chars) {
        uint16_t g = font_->GlyphFor(c);
        used_.insert(g);
        // emplace leaves an existing entry alone, so when two characters share a glyph the earlier
        // one is what extraction returns.
        unicode_.emplace(g, c);
    }
}

std::string TCIDFont::HexString(std::u32string_view chars) const {
    std::string out = "<";
    for (char32_t c : chars)
        out += Hex4(font_->GlyphFor(c));
    return out + ">";
}

// Widths of 500 and 250 add up to 750, which is 7.5 points at size 10. No kerning enters the sum.
long double TCIDFont::Width1000(std::u32string_view chars) const {
    long double sum = 0;
    for (char32_t c : chars)
        sum += font_->Width1000(font_->GlyphFor(c));
    return sum;
}

// The set is sorted, so the tag depends on which glyphs were used and not on the order they came
// in.
std::string TCIDFont::SubsetTag() const {
    std::string ids;
    for (uint16_t g : used_)
        AppendBE16(ids, g);
    return repex::SubsetTag(face_.File + "#" + std::to_string(face_.Index) + ids);
}

// Consecutive glyph ids share one bracketed group. Glyphs 3, 4 and 7 with widths 500, 600 and 250
// give 3 [500 600] and 7 [250]. The start value -2 matches no glyph id and also tells that no
// group is open yet.
std::string TCIDFont::WidthsArray() const {
    std::string out = "/W [";
    int next = -2;
    for (uint16_t g : used_) {
        if (g != next) {
            if (next >= 0) out += "]";
            out += "\r\n" + std::to_string(g) + " [";
        } else {
            out += " ";
        }
        out += std::to_string(font_->Width1000(g));
        next = g + 1;
    }
    if (next >= 0) out += "]";
    return out + " ]";
}

std::string TCIDFont::ToUnicodeCMap() const {
    std::vector<std::pair<uint32_t, char32_t>> pairs;
    // Glyph 0 is left out because it may stand for many different missing characters.
    for (const auto& [g, c] : unicode_)
        if (g != 0) pairs.emplace_back(g, c);
    return repex::ToUnicodeCMap(pairs, /*codeBytes=*/2);
}

void TCIDFont::Write(TPDFDevice& device, int objectNumber, int resource) {
    TPDFObjectWriter& w = device.Objects();
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    std::string name = font_->PostScriptName();
    if (name.empty()) name = "Face" + std::to_string(resource);
    std::string baseFont = SubsetTag() + "+" + name;
    // Numbers are reserved before the objects that refer to them are written, here for the two
    // references in the Type0 dictionary.
    int descendant = w.NewObject();
    int toUnicode = w.NewObject();

    w.BeginObject(objectNumber);
    w.WriteLine("<< /Type /Font /Subtype /Type0 /Name /F" + std::to_string(resource));
    w.WriteLine("/BaseFont /" + baseFont + " /Encoding /Identity-H");
    w.WriteLine("/DescendantFonts [ " + ref(descendant) + " ]");
    w.WriteLine("/ToUnicode " + ref(toUnicode) + " >>");
    w.EndObject();

    // Strings inside objects are encrypted with their object's key.
    auto str = [&](const std::string& s) {
        // The key is derived from the number of the object that holds the string, so this helper
        // fits strings in the descendant font alone.
        return "(" + EscapeEncryptedString(device.Encryption->EncryptString(s, descendant, 0)) +
               ")";
    };
    int descriptor = w.NewObject();
    w.BeginObject(descendant);
    w.WriteLine("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseFont);
    w.WriteLine("/CIDSystemInfo << /Registry " + str("Adobe") + " /Ordering " + str("Identity") +
                " /Supplement 0 >>");
    w.WriteLine("/FontDescriptor " + ref(descriptor) + " /CIDToGIDMap /Identity");
    // The default width applies to glyphs that /W does not list, and it is that of the missing
    // glyph.
    w.WriteLine("/DW " + std::to_string(font_->Width1000(0)));
    w.WriteLine(WidthsArray());
    w.WriteLine(">>");
    w.EndObject();

    TTrueTypeFont::Metrics m = font_->DescriptorMetrics();
    int fontFile = w.NewObject();
    w.BeginObject(descriptor);
    w.WriteLine("<< /Type /FontDescriptor /FontName /" + baseFont);
    // Flag 4 marks a symbolic font and 1 a fixed pitch, so a fixed-pitch face gets 5.
    w.WriteLine("/Flags " + std::to_string(m.FixedPitch ? 5 : 4));
    w.WriteLine("/FontBBox [ " + std::to_string(m.XMin) + " " + std::to_string(m.YMin) + " " +
                std::to_string(m.XMax) + " " + std::to_string(m.YMax) + " ]");
    w.WriteLine("/ItalicAngle " + std::to_string(m.ItalicAngle) + " /Ascent " +
                std::to_string(m.Ascent) + " /Descent " + std::to_string(m.Descent) +
                " /CapHeight " + std::to_string(m.CapHeight) + " /StemV 80");
    w.WriteLine("/FontFile2 " + ref(fontFile) + " >>");
    w.EndObject();

    std::set<char32_t> chars;
    for (const auto& [glyph, c] : unicode_)
        chars.insert(c);
    std::string subset = font_->Subset(used_, chars);
    int fileLength = w.NewObject();
    // /Length1 is the size of the font before compression, while /Length refers to the compressed
    // size.
    w.WriteDeflatedStreamObject(fontFile, fileLength,
                                {"<< /Filter /FlateDecode /Length " + ref(fileLength) +
                                 " /Length1 " + std::to_string(subset.size()) + " >>"},
                                DeflateRecurring(subset, w.DeflateLevel()),
                                TPDFObjectWriter::LengthEntry::Exact);

    int cmapLength = w.NewObject();
    w.WriteStreamObject(toUnicode, cmapLength,
                        {"<< /Filter /FlateDecode /Length " + ref(cmapLength) + " >>"},
                        ToUnicodeCMap(), TPDFObjectWriter::LengthEntry::Exact);
}

} // namespace repex
