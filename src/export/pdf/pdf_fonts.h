// The job's font table: every font a page's text uses becomes one PDF font
// resource shared by all pages. Text that the font's single-byte code page
// holds is written with the simple fonts (a standard Type 1 name, or the
// TrueType face with its widths, descriptor and, when wanted, the embedded
// file); text it cannot hold goes to a composite font (pdf_cid_font.h).
// Records are created while pages are written and their objects are
// written once, at the end of the job.
#pragma once

#include <bitset>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace repex {

class TPDFDevice;
class TCIDFont;

struct TFontInfo {
    int ObjectNumber = 0;       // the font dictionary, allocated at registration
    std::string BaseFont;       // after "/BaseFont /"
    std::string DescriptorName; // after "/FontName /"
    std::string FaceName;       // the report font's face name
    int Charset = 0;            // Windows character set (encoding, embedding rule)
    bool IsTrueType = false;
    bool Embeddable = false;
    TFontStyles Style = 0;
    int Flags = 32;
    // The characters the job's texts show in this simple font.
    std::set<char32_t> UsedChars;
    // Adds a character to UsedChars; the first 256 are looked up in a bit
    // set, as almost every text repeats characters already used.
    void Use(char32_t c) {
        if (c < 256) {
            if (usedLatin_[c]) return;
            usedLatin_[c] = true;
        }
        UsedChars.insert(c);
    }
    // Set for the composite font that holds text no code page can; it
    // owns the face and the glyphs used so far.
    std::unique_ptr<TCIDFont> Composite;

    TFontInfo();
    ~TFontInfo();

private:
    std::bitset<256> usedLatin_;
};

// PDF name of a report font: the face name without spaces plus ",Bold",
// ",Italic" or ",BoldItalic" for TrueType faces; a standard Type 1 name
// otherwise.
std::string BaseFontName(const TFont& font, bool isTrueType);
// The font's character set; DEFAULT_CHARSET is decided by the ANSI code page.
int FontCharset(const TFont& font);
// Descriptor flags from the face's pitch and family; returns IsTrueType.
bool GetFontFlags(const TFont& font, int& flags);
bool FontEmbeddable(const TFont& font);
// Six capitals derived from `seed`, the tag of a subset's font name: the same
// subset gets the same name, so two exports of one report stay identical.
std::string SubsetTag(std::string_view seed);
// The single-byte code page whose bytes a simple font of this character
// set shows correctly (WinAnsi plus the set's differences), or 0 when no
// simple font can show text of that set.
int SimpleFontCodePage(int charset);

// The answers of a simple or composite font for the text it shows, which
// read only what registration set and so are safe on any thread while the
// job goes on registering (a page's content is written on a worker): the
// PDF string operand ("(...)" with the code page's bytes escaped, or
// "<...>" with two-byte glyph codes), the width in points at the font's
// size without kerning, and whether a bold text is emboldened (filled and
// stroked: the font asks for bold and the face has none, as a CJK face
// with one weight, which the pictures and the other writers embolden too).
std::string FontStringToken(const TFontInfo& info, std::string_view utf8);
long double FontTextWidthPoints(const TFontInfo& info, const TFont& font, std::string_view utf8);
bool FontSyntheticBold(const TFontInfo& info, const TFont& font);

class TPDFFonts {
public:
    explicit TPDFFonts(TPDFDevice& device);
    ~TPDFFonts();

    // The simple font of a report font: its 0-based resource number.
    int RegisterFont(const TFont& font);
    // The resource that shows `utf8` in `font`: the simple font when its
    // code page holds the text, the composite font of a covering face when
    // it holds none of it (whose glyph set then grows by the text's
    // characters), kMixedRuns when the text needs both (see Runs).
    int RegisterText(const TFont& font, std::string_view utf8);
    static constexpr int kMixedRuns = -1;

    // A piece of a text shown in one resource.
    struct TextRun {
        int Resource = 0;
        std::string Text;
    };
    // The text cut where the font changes, as browsers fall back: the
    // characters the simple font's code page holds stay in it, each stretch
    // of the others goes to the composite font of a face that covers it
    // (spaces between two such stretches go with them). One run for a text
    // RegisterText gives one resource; the fonts are registered.
    std::vector<TextRun> Runs(const TFont& font, std::string_view utf8);

    // The answers above for a resource of this table.
    std::string StringToken(int resource, std::string_view utf8) const;
    long double TextWidthPoints(int resource, const TFont& font, std::string_view utf8) const;
    bool SyntheticBold(int resource, const TFont& font) const;
    // The stroke width of that emboldening for a font size in points.
    static long double SyntheticBoldStroke(long double size) { return size / 30; }

    // The distance between a memo's lines as the engine lays them out (the
    // font's height at screen resolution), in points.
    static long double FontLineHeight(const TFont& font);

    // Writes every font's objects (the first step of finishing the job).
    void WriteFonts();

    size_t Count() const { return list_.size(); }
    const TFontInfo& At(size_t i) const { return *list_[i]; }

private:
    int Add(std::string key, std::unique_ptr<TFontInfo> info);
    void WriteSimpleFont(size_t i, TFontInfo& info);
    void WriteWidths(const TFontInfo& info);
    void WriteEncoding(int objectNumber, const TFontInfo& info);
    void WriteFontDescriptor(int objectNumber, const TFontInfo& info, bool embed,
                             const std::string& tag);
    void WriteFontFile(int objectNumber, const TFontInfo& info, bool subset);
    void WriteToUnicode(int objectNumber, const TFontInfo& info);
    bool ShouldEmbed(const TFontInfo& info) const;
    int RegisterComposite(const TFont& font, const std::u32string& chars);

    // A report font registered before: the font's name, style and character
    // set decide its resource (RegisterFont), so a repeat skips the lookup.
    struct Registered {
        std::string Name;
        TFontStyles Style = 0;
        int Charset = 0;
        int Resource = 0;
    };

    TPDFDevice& device_;
    std::vector<Registered> registered_;
    std::vector<std::unique_ptr<TFontInfo>> list_;
    std::map<std::string, int> index_; // upper-cased key -> position
    // Composite fonts by the report font (name and style) they served.
    std::map<std::string, std::vector<int>> compositeFor_;
};

} // namespace repex
