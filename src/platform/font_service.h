// Font lookup and metrics through fontconfig and FreeType, standing in for the
// OS font services the writers measure with. Faces are resolved by name and
// style with the usual metric-compatible substitutions (Arial -> Liberation
// Sans, Times New Roman -> Liberation Serif, Courier New -> Liberation Mono);
// a name that matches nothing falls back to a substitute face, never an error.
// Everything is cached per face (and per pixel size for metrics): after a
// face's first use, measuring never touches the disk, and a font asked for
// again by the same name and style costs one hash lookup. The service is
// safe to use from several threads (one lock; pages rendered on worker
// threads measure through it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/covering_face.h"
#include "platform/font.h"

typedef struct _cairo_font_face cairo_font_face_t;

namespace repex {

// Text metrics of a face at a pixel size, in whole pixels, with the meanings
// of the Windows TEXTMETRIC fields.
struct FontMetrics {
    int Height = 0; // Ascent + Descent
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0; // Height - em size
    int ExternalLeading = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
    int FirstChar = 32; // first and last character codes the face maps (in
    int LastChar = 255; // its single-byte code page, capped to 0..255)
    bool Italic = false;
    // Pitch and family byte: bit 0x01 variable pitch, 0x04 TrueType (any
    // scalable outline face), family in the high nibble (0x10 Roman/serif,
    // 0x20 Swiss, 0x30 Modern/fixed, 0x40 Script, 0x50 Decorative).
    uint8_t PitchAndFamily = 0;
    // Underline and strike-out strokes, in pixels from the baseline
    // (underline below, strike-out above) with their thickness.
    int UnderlinePosition = 1;
    int UnderlineThickness = 1;
    int StrikeoutPosition = 3;
    int StrikeoutThickness = 1;
};

// One glyph of a line laid out for drawing: the face that draws it (an id
// of the font service), its glyph index there and its pen position in
// pixels from the start of the line. Positions are the same rounded
// advances TextWidth sums, so drawn text and measured text agree.
struct PlacedGlyph {
    int FaceId = 0;
    uint32_t Glyph = 0;
    int X = 0;
    // The face lacks the requested weight or slant: draw it emboldened or
    // slanted (CairoFace).
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
};

// A resolved face: what fontconfig chose for a requested name and style.
struct FaceInfo {
    std::string RequestedName;
    std::string FamilyName;      // the family actually used
    std::string File;            // path of the font file
    int Index = 0;               // face index inside a .ttc collection
    bool IsTrueType = false;     // scalable TrueType/OpenType outlines
    bool Substituted = false;    // the requested family was not installed
    uint16_t EmbeddingFlags = 0; // OS/2 fsType; bit 0x0002 restricted licence
    bool Symbol = false;         // a symbol face (Wingdings and the like)
    // The installed face lacks the requested weight or slant; it is drawn
    // emboldened or slanted, and a synthetic bold adds one pixel to every
    // advance as the system's simulated bold does.
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
};

// The ink of one glyph at a 1000-pixel em, from its pen position on the
// baseline, y upwards, rounded outwards. Empty (Right < Left) for a glyph
// that inks nothing (a space); not Known when it cannot be told.
struct InkBox {
    int Left = 0, Bottom = 0, Right = -1, Top = -1;
    bool Known = false;
};

// A stretch of a line drawn in one face, as Layout draws it: the text, and
// for characters the font lacks the family of the covering face that shows
// them (empty for the font's own face).
struct FaceRun {
    std::string Text;
    std::string Fallback;
};

class FontService {
public:
    // The calling thread's service (each thread has one of its own, made on
    // its first use); references it hands out are that thread's.
    static FontService& Instance();

    // The face for a name and the bold/italic bits of a style.
    const FaceInfo& Face(const std::string& name, TFontStyles style);
    const FaceInfo& Face(const TFont& font) { return Face(font.Name, font.Style); }

    // The em height in pixels that the font's Height() asks for: -Height()
    // for the usual negative heights, the cell height less the internal
    // leading for positive ones; a zero height means 12 points.
    int EmPixels(const TFont& font);

    // Metrics of the font at its Height() (TFont::PixelsPerInch applies).
    FontMetrics Metrics(const TFont& font);

    // Advance width of one character at a 1000-pixel em: thousandths of the em.
    int CharWidth1000(const TFont& font, char32_t c);
    // CharWidth1000 of every character of a UTF-8 text, in order, into
    // `widths` (cleared first): one lookup of the font for the whole text,
    // and the widths of the first 256 characters kept in a table per face.
    void CharWidths1000(const TFont& font, std::string_view utf8, std::vector<int>& widths);

    // The ink of a character's glyph in the font's own face: the outline's
    // control box, which holds every point the glyph can ink, so a writer
    // can tell whether a text needs its clip. Not Known for a character the
    // face does not draw itself (a fallback face's) or a glyph without an
    // outline. Kept per face for the first 256 characters.
    InkBox CharInk1000(const TFont& font, char32_t c);

    // Width in pixels of a UTF-8 text in the font at its Height(): the sum
    // of the characters' advances at that size, without kerning.
    int TextWidth(const TFont& font, std::string_view utf8);
    // Width in pixels of one character at the font's Height(), as TextWidth
    // counts it.
    int CharWidth(const TFont& font, char32_t c);

    // The bytes of the face's font file; for a face inside a TrueType
    // collection, that one face as a standalone font. Empty when unreadable.
    const std::string& FontFileData(const std::string& name, TFontStyles style);
    // The same for a face found some other way (by its file and index), read
    // once and kept with the faces the service measures with.
    const std::string& FaceFileData(const std::string& file, int index);

    // The glyphs of a one-line UTF-8 text in the font at its Height(), with
    // the line's width in pixels in `width` when given. Characters the face
    // lacks come from a fallback face that has them.
    std::vector<PlacedGlyph> Layout(const TFont& font, std::string_view utf8, int* width = nullptr);

    // The UTF-8 text cut where Layout changes faces, so writers that name
    // fonts (metafiles, rich text) name the covering face for the stretches
    // the font lacks; one run for a text the font shows whole.
    std::vector<FaceRun> FaceRuns(const TFont& font, std::string_view utf8);

    // The face that best shows characters a font lacks, of the kind asked
    // for, searched over the faces the service measures with
    // (CoveringFaceSearch::Find); `family` is the name as the report gives it.
    std::optional<CoveringFace> FindCoveringFace(const std::string& family, TFontStyles style,
                                                 std::u32string_view chars, CoveringFaceKind kind);

    // The cairo face for a FaceId of Layout, with the synthetic bold and
    // slant the font's FaceInfo asks for: the process's one face for that
    // file (shared_cairo_faces.h), valid as long as the process runs.
    cairo_font_face_t* CairoFace(int faceId, bool syntheticBold, bool syntheticItalic);

    FontService(const FontService&) = delete;
    FontService& operator=(const FontService&) = delete;
    ~FontService();

private:
    FontService();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace repex
