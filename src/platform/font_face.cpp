// Opening a face and reading what the text metrics need from its tables:
// the OS/2 Windows ascent and descent (what the system's text metrics are
// built from), hhea line gap, average width, licence flags, panose family.
#include "platform/font_face.h"

#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>

#include "platform/errors.h"
#include "platform/sfnt_collection.h"
#include "platform/whole_file.h"

namespace repex {

FontFace::FontFace(FT_Library library, std::string file, int index)
    : file_(std::move(file)), index_(index) {
    FT_Face face = nullptr;
    // The process's one mapping of the file (font_file_mapping.h), or the
    // file by name where it cannot be mapped.
    mapping_ = MapFontFile(file_);
    const FT_Error error = mapping_ ? FT_New_Memory_Face(library, mapping_->Data(),
                                                         FT_Long(mapping_->Size()), index, &face)
                                    : FT_New_Face(library, file_.c_str(), index, &face);
    if (error != 0 || face == nullptr) throw Error("Cannot open font file " + file_);
    face_.reset(face);
    if (face->family_name != nullptr) family_ = face->family_name;
    // Prefer the Unicode cmap; a face with only a symbol cmap keeps that.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) SymbolCmap = true;
    }
    ReadDesignValues();
}

void FontFace::ReadDesignValues() {
    FT_Face face = face_.get();
    UnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    StyleBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    StyleItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    FixedPitch = FT_IS_FIXED_WIDTH(face);
    MaxAdvance = face->max_advance_width;
    HheaAscender = face->ascender;
    HheaDescender = face->descender;
    LineGap = std::max(0, face->height - (face->ascender - face->descender));
    WinAscent = face->ascender;
    WinDescent = -face->descender;
    UnderlinePosition = face->underline_position;
    UnderlineThickness = face->underline_thickness;
    StrikeoutPosition = UnitsPerEm * 22 / 100; // usual place when OS/2 says nothing
    StrikeoutSize = UnderlineThickness;
    AvgCharWidth = UnitsPerEm / 2;

    FT_ULong glyfLength = 0;
    IsTrueType =
        FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength) == 0;

    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        HheaAscender = hhea->Ascender;
        HheaDescender = hhea->Descender;
        LineGap = hhea->Line_Gap;
        MaxAdvance = hhea->advance_Width_Max;
    }
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            WinAscent = os2->usWinAscent;
            WinDescent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) AvgCharWidth = os2->xAvgCharWidth;
        FsType = os2->fsType;
        if (os2->yStrikeoutSize > 0) {
            StrikeoutPosition = os2->yStrikeoutPosition;
            StrikeoutSize = os2->yStrikeoutSize;
        }
    }
    if (UnderlineThickness <= 0) UnderlineThickness = std::max(1, UnitsPerEm / 20);
    if (StrikeoutSize <= 0) StrikeoutSize = UnderlineThickness;
    Family = ClassifyFamily();
}

// The family nibble of the pitch-and-family byte, as the system derives it:
// fixed-pitch text faces are "modern", otherwise the panose family kind and
// serif style decide, and the IBM font class when panose says nothing.
uint8_t FontFace::ClassifyFamily() const {
    constexpr uint8_t kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40,
                      kDecorative = 0x50;
    if (SymbolCmap) return kDecorative;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_.get(), FT_SFNT_OS2));
    if (os2 == nullptr) return FixedPitch ? kModern : 0;
    const FT_Byte* panose = os2->panose;
    switch (panose[0]) {
    case 2: // Latin text
        if (FixedPitch || panose[3] == 9) return kModern;
        if (panose[1] >= 11 && panose[1] <= 15) return kSwiss;
        if (panose[1] >= 2 && panose[1] <= 10) return kRoman;
        break;
    case 3:
        return kScript;
    case 4:
    case 5:
        return kDecorative;
    default:
        break;
    }
    if (FixedPitch) return kModern;
    switch ((os2->sFamilyClass >> 8) & 0xFF) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return kRoman;
    case 8:
        return kSwiss;
    case 9:
    case 12:
        return kDecorative;
    case 10:
        return kScript;
    default:
        return 0;
    }
}

FontFace::Glyph FontFace::Load(char32_t c) {
    FT_Face face = face_.get();
    Glyph g;
    g.Index = FT_Get_Char_Index(face, c);
    if (g.Index == 0 && SymbolCmap && c <= 0xFF) g.Index = FT_Get_Char_Index(face, 0xF000 + c);
    if (g.Index != 0) {
        FT_Fixed advance = 0;
        if (FT_Get_Advance(face, g.Index, FT_LOAD_NO_SCALE, &advance) == 0)
            g.Advance = static_cast<int>(advance);
    }
    return g;
}

FontFace::Glyph FontFace::Lookup(char32_t c) {
    if (c < 256) {
        if (!latinKnown_[c]) {
            latin_[c] = Load(c);
            latinKnown_[c] = true;
        }
        return latin_[c];
    }
    auto it = others_.find(c);
    if (it != others_.end()) return it->second;
    return others_.emplace(c, Load(c)).first->second;
}

int FontFace::MissingAdvance() {
    if (!missingAdvance_) {
        FT_Fixed advance = 0;
        missingAdvance_ = FT_Get_Advance(face_.get(), 0, FT_LOAD_NO_SCALE, &advance) == 0
                              ? static_cast<int>(advance)
                              : UnitsPerEm / 2;
    }
    return *missingAdvance_;
}

const std::string& FontFace::FileData() {
    if (!fileData_) {
        std::string data;
        try {
            data = ReadWholeFile(file_, "the font file");
        } catch (const InputError&) {
            // Unreadable after FreeType opened it: nothing to embed.
        }
        // The upper half of a face index names an instance of a variable font.
        if (IsFontCollection(data)) data = ExtractCollectionFace(data, index_ & 0xFFFF);
        fileData_ = std::move(data);
    }
    return *fileData_;
}

} // namespace repex
