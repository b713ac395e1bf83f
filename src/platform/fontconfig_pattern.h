// Owning handles of fontconfig's patterns and font sets, and the pattern
// every face lookup of the font service and the covering-face search asks
// fontconfig with, so both rank faces alike.
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

#include "platform/font.h"

namespace repex {

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcFontSetDeleter>;

// A scalable face of the family with the weight and slant of the style's
// bold and italic bits, with the configuration's substitutions applied.
inline FcPatternPtr FacePattern(FcConfig* config, const std::string& family, TFontStyles style) {
    FcPatternPtr p(FcPatternCreate());
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p.get(), FC_WEIGHT, (style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p.get(), FC_SLANT, (style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    return p;
}

} // namespace repex
