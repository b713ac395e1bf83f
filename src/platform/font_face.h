// One opened font face (a file, or one face of a collection) with the font-unit
// values the text metrics are scaled from and a cache of glyph lookups, so
// that a character measured once is never looked up in the font again.
// Owned by the font service; internal to the platform layer.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/font_file_mapping.h"

namespace repex {

// Releases a FreeType face (one reference of it).
struct FtFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FtFacePtr = std::unique_ptr<FT_FaceRec_, FtFaceDeleter>;

class FontFace {
public:
    // Opens the face; throws Error naming the file when FreeType cannot.
    FontFace(FT_Library library, std::string file, int index);

    FT_Face Ft() const { return face_.get(); }
    const std::string& File() const { return file_; }
    int Index() const { return index_; }
    const std::string& FamilyName() const { return family_; }

    // A glyph: its index in the face (0 when the face lacks the character)
    // and its unhinted advance in font units.
    struct Glyph {
        uint32_t Index = 0;
        int Advance = 0;
    };
    Glyph Lookup(char32_t c);
    // The advance of the face's missing-glyph box.
    int MissingAdvance();

    // The whole font file, or for a face of a collection that face alone as
    // a standalone font. Read on first call; empty when unreadable.
    const std::string& FileData();

    // Font-unit values (units per em, ascent, descent ...) unless noted.
    int UnitsPerEm = 1000;
    int WinAscent = 0, WinDescent = 0; // OS/2 (or hhea when absent)
    int HheaAscender = 0, HheaDescender = 0, LineGap = 0;
    int AvgCharWidth = 0, MaxAdvance = 0;
    int UnderlinePosition = 0, UnderlineThickness = 0; // post; position negative below
    int StrikeoutPosition = 0, StrikeoutSize = 0;      // OS/2
    uint16_t FsType = 0;
    bool IsTrueType = false; // sfnt with TrueType (glyf) outlines
    bool FixedPitch = false;
    bool SymbolCmap = false; // only a Microsoft symbol cmap (Wingdings and the like)
    bool StyleBold = false, StyleItalic = false;
    uint8_t Family = 0; // high nibble of the pitch-and-family byte

private:
    void ReadDesignValues();
    uint8_t ClassifyFamily() const;
    Glyph Load(char32_t c);

    // Before the face: the face reads the mapping until it is done.
    std::shared_ptr<const FontFileMapping> mapping_;
    FtFacePtr face_;
    std::string file_;
    int index_;
    std::string family_;
    std::array<Glyph, 256> latin_{};
    std::array<bool, 256> latinKnown_{};
    std::unordered_map<char32_t, Glyph> others_;
    std::optional<int> missingAdvance_;
    std::optional<std::string> fileData_;
};

} // namespace repex
