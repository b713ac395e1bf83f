// The font service: names to faces through fontconfig, with the
// metric-compatible substitutions report templates written on Windows need,
// and text metrics and advance widths from FreeType, scaled from the font-unit
// values the way the system's text metrics are. Everything a measurement
// needs is cached on first use.
#include "platform/font_service.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/covering_face.h"
#include "platform/errors.h"
#include "platform/font_face.h"
#include "platform/font_substitution.h"
#include "platform/fontconfig_pattern.h"
#include "platform/shared_cairo_faces.h"

#include FT_MODULE_H
#include FT_OUTLINE_H

namespace repex {

namespace {

// Turns a font name and style into one opened face, then measures, lays out and exports text with
// that face. Each call goes through Resolve, which returns a cached ResolvedFont or has Build ask
// fontconfig, except those given a file, a face id or a family to search for. Glyph then finds a
// character in that face or in a covering one, and Pixels scales its advance, so widths, layout
// and drawing use the same numbers. Face ids index the faces vector of one service, which only
// grows, so an id stays valid as long as its service does.
struct FcConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FtLibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); } // also frees its memory object
};

// A fontconfig match: file, face index and family names.
struct Match {
    std::string File;
    int Index = 0;
    std::vector<std::string> Families;
    std::string Family; // the English family name, or the first
};

// Copies what it needs out of the pattern: the strings fontconfig returns belong to the pattern,
// which MatchFamily releases right after. A missing file leaves File empty, which callers take as
// no match.
Match ReadMatch(FcPattern* p) {
    Match m;
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &s) == FcResultMatch) m.File = reinterpret_cast<char*>(s);
    int i = 0;
    if (FcPatternGetInteger(p, FC_INDEX, 0, &i) == FcResultMatch) m.Index = i;
    // Names and their languages are parallel lists, so entry k of one belongs to entry k of the
    // other. With a Japanese name at 0 and an English one at 1, Family becomes the name at 1.
    for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k) {
        m.Families.emplace_back(reinterpret_cast<char*>(s));
        FcChar8* lang = nullptr;
        if (m.Family.empty() && FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
            std::string_view(reinterpret_cast<char*>(lang)) == "en")
            m.Family = m.Families.back();
    }
    if (m.Family.empty() && !m.Families.empty()) m.Family = m.Families.front();
    return m;
}

// The second argument must already be in lower case, since only the face's own names are folded
// here. Any of the family names may match, not just the English one.
bool HasFamily(const Match& m, const std::string& folded) {
    return std::any_of(m.Families.begin(), m.Families.end(),
                       [&](const std::string& f) { return ToLowerAscii(f) == folded; });
}

// A glyph as measured: which face, which glyph, its advance in that face's
// units, and whether that face must be emboldened or slanted to give the
// requested style.
struct GlyphRef {
    // Index into Impl::faces; differs from the font's own FaceId when a covering face supplies the
    // glyph.
    int FaceId = 0;
    uint32_t Glyph = 0;
    // Together with a zero Glyph, a zero advance marks a character that takes no room; a zero
    // Glyph with an advance is the missing-glyph box.
    int Advance = 0;
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
};

} // namespace

// A requested name and style, resolved to a face.
struct ResolvedFont {
    FaceInfo Info;
    TFontStyles Style = 0;
    int FaceId = 0;
    bool WingdingsMap = false; // codes of a Wingdings text drawn with Unicode glyphs
    std::string MatchedFamily; // what was asked of fontconfig, for the fallback search
    std::unordered_map<char32_t, GlyphRef> FallbackGlyphs;
    std::map<std::pair<int, int>, FontMetrics> Metrics; // by (em pixels, charset)
    // CharWidth1000 of the characters below 256, -1 until measured.
    std::array<int, 256> Latin1000;
    // The same at the em sizes text was measured at (TextWidth).
    std::map<int, std::array<int, 256>> LatinPixels;
    // CharInk1000 of the characters below 256, once asked for.
    std::unique_ptr<std::array<std::optional<InkBox>, 256>> LatinInk;
    // Zero is a valid width, so an unmeasured entry needs a value of its own.
    ResolvedFont() { Latin1000.fill(-1); }
};

namespace {

// Names as the reports spell them ("Arial", " arial "), looked up without
// building a key: C++20 heterogeneous lookup by string_view.
struct NameHash {
    using is_transparent = void;
    // Gives a std::string key and a string_view of the same text the same hash, which lookup
    // without building a key depends on.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

} // namespace

struct FontService::Impl {
    // Declared before the covering search, which is given its raw pointer, so that it is destroyed
    // after it.
    std::unique_ptr<FcConfig, FcConfigDeleter> config;
    std::unique_ptr<CoveringFaceSearch> covering;
    // Must stay above faces: members are destroyed in reverse order, and FT_Done_FreeType would
    // otherwise release faces that their owners then release again.
    std::unique_ptr<FT_LibraryRec_, FtLibraryDeleter> library;
    // Held by pointer, so a FontFace reference stays good when opening a covering face makes the
    // vector grow in the middle of a measurement.
    std::vector<std::unique_ptr<FontFace>> faces;
    std::map<std::pair<std::string, int>, int> faceIds;
    // Keyed by the folded name, a zero byte and the style digit. The fonts are held by pointer, so
    // the addresses in byName and lastFont, and the references handed out, survive a rehash.
    std::unordered_map<std::string, std::unique_ptr<ResolvedFont>> resolved;
    // The resolved fonts by the name exactly as asked for, one per
    // bold/italic combination: a repeat request skips trimming and folding.
    std::unordered_map<std::string, std::array<ResolvedFont*, 4>, NameHash, NameEqual> byName;
    // This thread's faces to the process's cairo faces (shared_cairo_faces.h).
    std::map<std::tuple<int, bool, bool>, cairo_font_face_t*> cairoFaces;
    std::string lastName;
    int lastStyle = 0;
    ResolvedFont* lastFont = nullptr;
    const std::string empty;

    Impl() {
        config.reset(FcInitLoadConfigAndFonts());
        covering = std::make_unique<CoveringFaceSearch>(config.get());
        FT_Library lib = nullptr;
        // A throw here leaves the thread's service unconstructed, so the next call to Instance
        // tries again.
        if (FT_Init_FreeType(&lib) != 0) throw Error("Cannot initialise FreeType");
        library.reset(lib);
    }

    // Opens a face once per file and index. If the FontFace constructor throws, neither the vector
    // nor the map has changed, so no id is used up and a later call tries again.
    int FaceId(const std::string& file, int index) {
        auto key = std::make_pair(file, index);
        auto it = faceIds.find(key);
        if (it != faceIds.end()) return it->second;
        faces.push_back(std::make_unique<FontFace>(library.get(), file, index));
        int id = int(faces.size()) - 1;
        faceIds.emplace(key, id);
        return id;
    }

    // True means only that fontconfig named some file: it returns its nearest font for an unknown
    // family. A caller that needs the family itself must also check HasFamily. The family asked
    // for is recorded even when the match fails.
    bool MatchFamily(const std::string& family, TFontStyles style, Match& out, std::string& asked) {
        asked = family;
        FcPatternPtr pattern = FacePattern(config.get(), family, style);
        FcResult result = FcResultNoMatch;
        FcPatternPtr match(FcFontMatch(config.get(), pattern.get(), &result));
        if (!match) return false;
        out = ReadMatch(match.get());
        return !out.File.empty();
    }

    ResolvedFont& Resolve(const std::string& name, TFontStyles style) {
        // Only bold and italic choose a face, so fonts that differ in other style bits share one
        // ResolvedFont. The result also indexes the four-entry arrays of byName.
        const int styleBits = style & (fsBold | fsItalic);
        // Runs of text in one font: the last font asked for, by its name.
        if (lastFont != nullptr && styleBits == lastStyle && name == lastName) return *lastFont;
        ResolvedFont& font = ResolveByName(name, style, styleBits);
        lastName = name;
        lastStyle = styleBits;
        lastFont = &font;
        return font;
    }

    // Two levels of lookup: the exact spelling first, then the trimmed and folded key. " Arial "
    // and "arial" get an entry each in byName, but both point to the same ResolvedFont, so
    // fontconfig is asked once.
    ResolvedFont& ResolveByName(const std::string& name, TFontStyles style, int styleBits) {
        auto named = byName.find(std::string_view(name));
        if (named != byName.end() && named->second[styleBits]) return *named->second[styleBits];
        std::string requested = Trim(name);
        std::string folded = ToLowerAscii(requested);
        std::string key = folded;
        // The zero byte keeps the style digit apart from the name, so a family whose name ends in
        // a digit cannot run into it.
        key += '\0';
        key += char('0' + styleBits);
        auto it = resolved.find(key);
        // Build runs before anything is stored, so when it throws, no half-made font stays in the
        // cache. It does not touch byName, which keeps the iterator found above usable below.
        if (it == resolved.end()) it = resolved.emplace(key, Build(requested, folded, style)).first;
        if (named == byName.end())
            named = byName.emplace(name, std::array<ResolvedFont*, 4>{}).first;
        named->second[styleBits] = it->second.get();
        return *it->second;
    }

    int Width1000(ResolvedFont& font, char32_t c) {
        if (c < 256) {
            int& w = font.Latin1000[c];
            // At an em of 1000 pixels one pixel is one thousandth of the em. An advance of 1139 in
            // a face of 2048 units gives 556, and a synthetic bold makes it 557.
            if (w < 0) w = Pixels(Glyph(font, c), 1000);
            return w;
        }
        return Pixels(Glyph(font, c), 1000);
    }

    // Tries the requested family, then a check-box face for Wingdings, then the substitute, then
    // plain sans-serif. Each attempt overwrites the match and MatchedFamily, so the later fallback
    // search starts from the family asked for last.
    std::unique_ptr<ResolvedFont> Build(const std::string& requested, const std::string& folded,
                                        TFontStyles style) {
        auto font = std::make_unique<ResolvedFont>();
        font->Style = style;
        Match m;
        bool found = false;
        if (!folded.empty()) {
            // The family check is what rejects fontconfig's nearest font, so that the substitution
            // table below decides instead.
            found = MatchFamily(requested, style, m, font->MatchedFamily) && HasFamily(m, folded);
        }
        if (!found && IsWingdings(folded)) {
            // No Wingdings installed: a face with the check-box glyphs.
            font->WingdingsMap = true;
            // No family check here: whatever face fontconfig offers is taken. The character
            // mapping stays on even if this fails and a later step finds the face.
            found = MatchFamily("DejaVu Sans", style, m, font->MatchedFamily);
        }
        if (!found) {
            const char* substitute = SubstituteFamily(folded);
            std::string family = substitute ? substitute : "Liberation Sans";
            if (!MatchFamily(family, style, m, font->MatchedFamily) || m.File.empty())
                MatchFamily("sans-serif", style, m, font->MatchedFamily);
        }
        if (m.File.empty()) throw Error("No font is installed (fontconfig found none)");
        font->FaceId = FaceId(m.File, m.Index);
        FontFace& face = *faces[font->FaceId];
        FaceInfo& info = font->Info;
        info.RequestedName = requested;
        info.FamilyName = m.Family.empty() ? face.FamilyName() : m.Family;
        info.File = m.File;
        info.Index = m.Index;
        info.IsTrueType = face.IsTrueType;
        // Judged on the face finally chosen, so a Wingdings text shown through another family
        // counts as substituted.
        info.Substituted = !HasFamily(m, folded);
        info.EmbeddingFlags = face.FsType;
        info.Symbol = font->WingdingsMap || face.SymbolCmap;
        // The face file's own style decides: fontconfig reports a requested
        // weight it will embolden as if the face had it.
        info.SyntheticBold = (style & fsBold) && !face.StyleBold;
        info.SyntheticItalic = (style & fsItalic) && !face.StyleItalic;
        return font;
    }

    // A negative height is the em itself and a positive one the cell height. With ascent 1854,
    // descent 434 and 2048 units per em, a height of 20 gives 20 * 2048 / 2288 = 17.9, so 18. Zero
    // means 12 points, 16 pixels at 96 per inch.
    int Em(const ResolvedFont& font, const TFont& f) {
        int h = f.Height();
        if (h < 0) return -h;
        if (h == 0) return MulDiv(12, f.PixelsPerInch, 72);
        const FontFace& face = *faces[font.FaceId];
        int cell = face.WinAscent + face.WinDescent;
        if (cell <= 0) return h;
        return std::max(1, int(std::nearbyint(double(h) * face.UnitsPerEm / cell)));
    }

    // Looks in the font's own face first, then in the cached fallbacks, then searches. Every width
    // and layout comes through here, so they agree on which face shows a character.
    GlyphRef Glyph(ResolvedFont& font, char32_t c) {
        if (font.WingdingsMap) c = WingdingsStandIn(c);
        FontFace& face = *faces[font.FaceId];
        FontFace::Glyph g = face.Lookup(c);
        if (g.Index != 0)
            return {font.FaceId, g.Index, g.Advance, font.Info.SyntheticBold,
                    font.Info.SyntheticItalic};
        // Tested only after the lookup, so a control character the face does map keeps its glyph.
        // Otherwise this also avoids a pointless search for a covering face.
        if (c < 0x20) return {font.FaceId, 0, 0}; // control characters take no room
        auto it = font.FallbackGlyphs.find(c);
        if (it != font.FallbackGlyphs.end()) return it->second;
        GlyphRef ref = FindFallback(font, c);
        font.FallbackGlyphs.emplace(c, ref);
        return ref;
    }

    // The covering face for the character, searched with what the font
    // asked of fontconfig; the face's missing-glyph box when none has it.
    GlyphRef FindFallback(ResolvedFont& font, char32_t c) {
        std::optional<GlyphRef> found;
        // Called by the search for each candidate. The glyph is kept as a side effect on
        // acceptance, which is why the result of Find is not used. Candidates opened on the way
        // keep their ids, even when rejected.
        auto usable = [&](const FaceRef& ref) {
            try {
                int id = FaceId(ref.File, ref.Index);
                FontFace& face = *faces[id];
                FontFace::Glyph g = face.Lookup(c);
                if (g.Index == 0) return false;
                // Worked out against the candidate's own style: a bold font may need no
                // emboldening itself while its covering face does.
                found = GlyphRef{id, g.Index, g.Advance, (font.Style & fsBold) && !face.StyleBold,
                                 (font.Style & fsItalic) && !face.StyleItalic};
                return true;
            } catch (const Error&) {
                return false; // an unreadable candidate: try the next one
            }
        };
        std::u32string one(1, c);
        covering->Find(font.MatchedFamily, font.Style, one, CoveringFaceKind::Any, usable);
        if (found) return *found;
        // Glyph 0 with the box's advance, so a character no face has still takes up room in the
        // text.
        return {font.FaceId, 0, faces[font.FaceId]->MissingAdvance(), font.Info.SyntheticBold,
                font.Info.SyntheticItalic};
    }

    InkBox Ink1000(ResolvedFont& font, char32_t c) {
        const GlyphRef g = Glyph(font, c);
        // A glyph from another face or a character without room gives a box that is not Known. The
        // missing-glyph box is measured like any other glyph, as it comes from the font's own
        // face.
        if (g.FaceId != font.FaceId || (g.Glyph == 0 && g.Advance == 0)) return {};
        const FontFace& face = *faces[g.FaceId];
        FT_Face ft = face.Ft();
        // Loaded unscaled, so the outline is in font units. The load replaces the glyph held in
        // the face's single slot, so the outline must be read before anything else is loaded from
        // that face.
        if (FT_Load_Glyph(ft, g.Glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
            ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return {};
        InkBox box;
        box.Known = true;
        if (ft->glyph->outline.n_points == 0) return box; // inks nothing
        FT_BBox b;
        FT_Outline_Get_CBox(&ft->glyph->outline, &b);
        const double s = 1000.0 / face.UnitsPerEm;
        // Rounding away from the glyph keeps all of the outline inside. In a face of 2048 units,
        // xMin -20 is -9.8 and becomes -10, and xMax 1100 is 537.1 and becomes 538.
        box.Left = int(std::floor(double(b.xMin) * s));
        box.Bottom = int(std::floor(double(b.yMin) * s));
        box.Right = int(std::ceil(double(b.xMax) * s));
        box.Top = int(std::ceil(double(b.yMax) * s));
        return box;
    }

    int Pixels(const GlyphRef& g, int em) {
        // Without this, a synthetic bold would give control characters a width of one pixel.
        if (g.Glyph == 0 && g.Advance == 0) return 0;
        // Each glyph is rounded by itself, before any summing: 1139 units of 2048 at 16 pixels are
        // 8.9, so 9, or 10 with the synthetic bold's extra pixel.
        int px = int(std::nearbyint(double(g.Advance) * em / faces[g.FaceId]->UnitsPerEm));
        return px + (g.SyntheticBold ? 1 : 0);
    }

    // First and last single-byte codes of the font's code page the face maps.
    void Coverage(ResolvedFont& font, int charset, FontMetrics& m) {
        // These defaults stand for symbol faces, for a code page that does not decode to one
        // character per byte, and for a face that maps none of the characters.
        m.FirstChar = 32;
        m.LastChar = 255;
        if (font.Info.Symbol) return;
        int codePage = CharsetToCodePage(charset);
        bool doubleByte = IsDoubleByteCodePage(codePage);
        std::string bytes;
        // In a double-byte code page the upper bytes can be lead bytes, which mean nothing alone,
        // so only the ASCII half is decoded and LastChar stays 255.
        for (int b = 0; b < (doubleByte ? 0x80 : 0x100); ++b)
            bytes += char(b);
        std::u32string chars;
        try {
            chars = Utf8ToUtf32(DecodeFromCodePage(bytes, doubleByte ? 1252 : codePage));
        } catch (const Error&) {
            chars = Utf8ToUtf32(DecodeFromCodePage(bytes, 1252));
        }
        // The index into chars serves as the byte code below, which holds only while every byte
        // gave exactly one character.
        if (chars.size() != bytes.size()) return;
        FontFace& face = *faces[font.FaceId];
        // Asks the font's own face directly rather than Glyph, so characters borrowed from a
        // covering face do not count.
        auto covered = [&](size_t b) { return face.Lookup(chars[b]).Index != 0; };
        int first = -1, last = -1;
        for (size_t b = 0x20; b < chars.size(); ++b) {
            if (!covered(b)) continue;
            if (first < 0) first = int(b);
            last = int(b);
        }
        if (first < 0) return;
        m.FirstChar = first;
        m.LastChar = doubleByte ? 255 : last;
    }

    FontMetrics Metrics(ResolvedFont& font, int em, int charset) {
        auto key = std::make_pair(em, charset);
        auto it = font.Metrics.find(key);
        if (it != font.Metrics.end()) return it->second;
        const FontFace& face = *faces[font.FaceId];
        double s = double(em) / face.UnitsPerEm;
        auto scale = [s](int v) { return int(std::nearbyint(v * s)); };
        int bold = font.Info.SyntheticBold ? 1 : 0;
        FontMetrics m;
        m.Ascent = scale(face.WinAscent);
        m.Descent = scale(face.WinDescent);
        // The sum of the rounded parts, not the rounded sum. At 16 pixels, 1854 and 434 units of
        // 2048 give 14 + 3 = 17, where 2288 units at once would give 18.
        m.Height = m.Ascent + m.Descent;
        m.InternalLeading = std::max(0, m.Height - em);
        int winCell = face.WinAscent + face.WinDescent;
        int hheaCell = face.HheaAscender - face.HheaDescender;
        // The line gap counts only as far as the OS/2 cell does not already exceed the hhea cell.
        // The hhea descender is negative below the baseline, so subtracting it above adds its
        // depth. With equal cells, a gap of 67 units of 2048 at 16 pixels gives 1.
        m.ExternalLeading = std::max(0, scale(face.LineGap - (winCell - hheaCell)));
        m.AveCharWidth = scale(face.AvgCharWidth) + bold;
        m.MaxCharWidth = scale(face.MaxAdvance) + bold;
        m.Italic = font.Info.SyntheticItalic || face.StyleItalic;
        m.PitchAndFamily =
            uint8_t((face.IsTrueType ? 0x04 : 0) | (face.FixedPitch ? 0 : 0x01) | face.Family);
        // The sign is turned because the font counts downwards as negative and the metrics as
        // positive. The minimum of 1 keeps strokes visible and off the baseline at small sizes.
        m.UnderlinePosition = std::max(1, scale(-face.UnderlinePosition));
        m.UnderlineThickness = std::max(1, scale(face.UnderlineThickness));
        m.StrikeoutPosition = std::max(1, scale(face.StrikeoutPosition));
        m.StrikeoutThickness = std::max(1, scale(face.StrikeoutSize));
        Coverage(font, charset, m);
        font.Metrics.emplace(key, m);
        return m;
    }
};

// The service is destroyed when its thread ends, so references and face ids taken from it must not
// be kept longer or used with another thread's service.
FontService& FontService::Instance() {
    // One service a thread: FreeType faces, the caches and fontconfig's
    // configuration are not safe to share between threads (pages painted on
    // worker threads while the engine measures the next ones).
    thread_local FontService service;
    return service;
}

FontService::FontService() : impl_(std::make_unique<Impl>()) {}

FontService::~FontService() = default;

const FaceInfo& FontService::Face(const std::string& name, TFontStyles style) {
    return impl_->Resolve(name, style).Info;
}

int FontService::EmPixels(const TFont& font) {
    return impl_->Em(impl_->Resolve(font.Name, font.Style), font);
}

FontMetrics FontService::Metrics(const TFont& font) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    // The cache is keyed by the em, not the height: heights of -16 and 0 at 96 pixels per inch
    // share one entry. The result is a copy, so the change below does not reach the cache.
    FontMetrics m = impl_->Metrics(r, impl_->Em(r, font), font.Charset);
    // Italic as asked for: the system reports the requested slant.
    if (font.Italic()) m.Italic = true;
    return m;
}

int FontService::CharWidth1000(const TFont& font, char32_t c) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    return impl_->Width1000(r, c);
}

void FontService::CharWidths1000(const TFont& font, std::string_view utf8,
                                 std::vector<int>& widths) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    widths.clear();
    // The cast matters where char is signed: byte 0xC3 would be -61 and pass as ASCII. An empty
    // text passes too and gives no widths.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (ascii) { // the common case, without decoding
        for (char b : utf8)
            widths.push_back(impl_->Width1000(r, static_cast<unsigned char>(b)));
        return;
    }
    // Gives one width per character, not per byte, so positions in the result do not match byte
    // offsets in the text.
    for (char32_t c : Utf8ToUtf32(utf8))
        widths.push_back(impl_->Width1000(r, c));
}

InkBox FontService::CharInk1000(const TFont& font, char32_t c) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    if (c >= 256) return impl_->Ink1000(r, c);
    if (!r.LatinInk) r.LatinInk = std::make_unique<std::array<std::optional<InkBox>, 256>>();
    std::optional<InkBox>& box = (*r.LatinInk)[c];
    // An answer that is not Known is stored as well, so the outline is not tried again for that
    // character.
    if (!box) box = impl_->Ink1000(r, c);
    return *box;
}

int FontService::TextWidth(const TFont& font, std::string_view utf8) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    int em = impl_->Em(r, font);
    int width = 0;
    if (std::all_of(utf8.begin(), utf8.end(),
                    [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
        // Plain ASCII, the common case: each character's pixels kept per size.
        auto table = r.LatinPixels.find(em);
        // One table per em size, as advances rounded at one size cannot be scaled to another. Only
        // ASCII characters reach it, so just its first 128 entries are filled.
        if (table == r.LatinPixels.end()) {
            table = r.LatinPixels.emplace(em, std::array<int, 256>{}).first;
            table->second.fill(-1);
        }
        for (char b : utf8) {
            int& px = table->second[static_cast<unsigned char>(b)];
            if (px < 0) px = impl_->Pixels(impl_->Glyph(r, static_cast<unsigned char>(b)), em);
            width += px;
        }
        return width;
    }
    for (char32_t c : Utf8ToUtf32(utf8))
        width += impl_->Pixels(impl_->Glyph(r, c), em);
    // A sum of rounded advances: three characters of 5.4 pixels make 15, not 16.
    return width;
}

int FontService::CharWidth(const TFont& font, char32_t c) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    return impl_->Pixels(impl_->Glyph(r, c), impl_->Em(r, font));
}

std::vector<PlacedGlyph> FontService::Layout(const TFont& font, std::string_view utf8, int* width) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    int em = impl_->Em(r, font);
    std::vector<PlacedGlyph> glyphs;
    int x = 0;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        GlyphRef g = impl_->Glyph(r, c);
        // A control character places no glyph, but a missing one does, as glyph 0, so its box is
        // drawn. The pen position is stored before the advance is added, so the first glyph sits
        // at 0.
        if (c >= 0x20) glyphs.push_back({g.FaceId, g.Glyph, x, g.SyntheticBold, g.SyntheticItalic});
        x += impl_->Pixels(g, em);
    }
    if (width != nullptr) *width = x;
    return glyphs;
}

std::vector<FaceRun> FontService::FaceRuns(const TFont& font, std::string_view utf8) {
    ResolvedFont& r = impl_->Resolve(font.Name, font.Style);
    std::vector<FaceRun> runs;
    int lastFace = -1;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        GlyphRef g = impl_->Glyph(r, c);
        // Control characters also have glyph 0, so one standing between two characters of a
        // covering face cuts their run in two.
        int face = g.Glyph == 0 ? r.FaceId : g.FaceId; // a missing glyph stays in the font
        if (runs.empty() || face != lastFace) {
            runs.push_back({});
            // Fallback stays empty for the font's own face. Two letters of the font, one from a
            // covering face and one more letter give three runs, with only the second naming a
            // family.
            if (face != r.FaceId) runs.back().Fallback = impl_->faces[face]->FamilyName();
            lastFace = face;
        }
        AppendUtf8(runs.back().Text, c);
    }
    return runs;
}

// Returns the file of the face actually resolved, so for a substituted name these are the
// substitute's bytes.
const std::string& FontService::FontFileData(const std::string& name, TFontStyles style) {
    ResolvedFont& r = impl_->Resolve(name, style);
    return impl_->faces[r.FaceId]->FileData();
}

const std::string& FontService::FaceFileData(const std::string& file, int index) {
    // Opens the face if it is not yet known, so unlike an unreadable file's empty data, a face
    // FreeType cannot open ends in an Error.
    return impl_->faces[impl_->FaceId(file, index)]->FileData();
}

std::optional<CoveringFace> FontService::FindCoveringFace(const std::string& family,
                                                          TFontStyles style,
                                                          std::u32string_view chars,
                                                          CoveringFaceKind kind) {
    // Takes the name as given, without Resolve, and without the check FindFallback adds that the
    // face opens and maps the character.
    return impl_->covering->Find(family, style, chars, kind);
}

cairo_font_face_t* FontService::CairoFace(int faceId, bool syntheticBold, bool syntheticItalic) {
    // The id must come from this same service; one outside its range gives nullptr rather than an
    // error.
    if (faceId < 0 || faceId >= int(impl_->faces.size())) return nullptr;
    auto key = std::make_tuple(faceId, syntheticBold, syntheticItalic);
    auto it = impl_->cairoFaces.find(key);
    if (it != impl_->cairoFaces.end()) return it->second;
    const FontFace& face = *impl_->faces[faceId];
    cairo_font_face_t* shared =
        SharedCairoFace(face.File(), face.Index(), syntheticBold, syntheticItalic);
    // A failure is not remembered, so the next call asks for the face again.
    if (shared != nullptr) impl_->cairoFaces.emplace(key, shared);
    return shared;
}

} // namespace repex
