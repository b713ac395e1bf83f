// The composite font for text that no single-byte code page of the report
// font holds (Chinese, Japanese, Korean, or any character outside it): a
// Type0 font over a CIDFontType2 with the Identity-H encoding, whose codes
// are glyph ids of the face. The face is embedded as a subset of the glyphs
// the job used, with their widths and a ToUnicode map, so the text both
// displays and extracts correctly.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "export/pdf/pdf_truetype_subset.h"
#include "platform/covering_face.h"
#include "platform/font.h"

namespace repex {

class TPDFDevice;

class TCIDFont {
public:
    // Reads the face; throws InputError when it is not a TrueType face.
    explicit TCIDFont(const FaceRef& face);

    const FaceRef& Face() const { return face_; }
    bool Covers(std::u32string_view chars) const;
    // Whether the face itself is bold (else a bold text in it is emboldened).
    bool IsBold() const { return font_->IsBold(); }
    // Adds the glyphs of the text to the subset.
    void Use(std::u32string_view chars);
    // "<...>": the text's glyph ids, two bytes each.
    std::string HexString(std::u32string_view chars) const;
    // Sum of the advance widths in thousandths of the em.
    long double Width1000(std::u32string_view chars) const;

    // Writes the Type0 font (as `objectNumber`), its descendant, the
    // descriptor, the subset font file and the ToUnicode map.
    void Write(TPDFDevice& device, int objectNumber, int resource);

private:
    std::string SubsetTag() const;
    std::string ToUnicodeCMap() const;
    std::string WidthsArray() const;

    FaceRef face_;
    std::shared_ptr<const TTrueTypeFont> font_;
    std::set<uint16_t> used_;
    std::map<uint16_t, char32_t> unicode_; // the first character shown by each glyph
};

} // namespace repex
