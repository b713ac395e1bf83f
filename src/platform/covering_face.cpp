// The ranking is fontconfig's own: FcFontSort orders every installed face
// by how well it matches the family and style (aliases such as Arial ->
// Liberation Sans included). The characters are left out of the pattern so
// that one ranking serves every text; among the faces that hold equally
// many of a text's characters the order is the same as if they were in it.
#include "platform/covering_face.h"

#include <map>
#include <tuple>

#include "platform/fontconfig_pattern.h"

namespace repex {

namespace {

struct FcCharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};

bool HasTrueTypeOutlines(FcPattern* p) {
    FcChar8* format = nullptr;
    return FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           std::string_view(reinterpret_cast<char*>(format)) == "TrueType";
}

} // namespace

struct CoveringFaceSearch::Impl {
    FcConfig* config;
    std::map<std::tuple<std::string, TFontStyles, CoveringFaceKind>, FcFontSetPtr> rankings;

    FcFontSet* Ranking(const std::string& family, TFontStyles style, CoveringFaceKind kind) {
        auto key = std::make_tuple(family, style, kind);
        auto it = rankings.find(key);
        if (it == rankings.end()) {
            FcResult result = FcResultNoMatch;
            FcPatternPtr pattern = FacePattern(config, family, style);
            FcFontSetPtr set(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
            it = rankings.emplace(key, std::move(set)).first;
        }
        return it->second.get();
    }
};

CoveringFaceSearch::CoveringFaceSearch(FcConfig* config) : impl_(std::make_unique<Impl>()) {
    impl_->config = config;
}

CoveringFaceSearch::~CoveringFaceSearch() = default;

std::optional<CoveringFace>
CoveringFaceSearch::Find(const std::string& family, TFontStyles style, std::u32string_view chars,
                         CoveringFaceKind kind, const std::function<bool(const FaceRef&)>& usable) {
    if (!impl_->config) return std::nullopt;
    style &= fsBold | fsItalic;
    FcFontSet* ranking = impl_->Ranking(family, style, kind);
    if (!ranking) return std::nullopt;
    std::unique_ptr<FcCharSet, FcCharSetDeleter> wanted(FcCharSetCreate());
    for (char32_t c : chars)
        if (c >= 32) FcCharSetAddChar(wanted.get(), FcChar32(c));
    const FcChar32 count = FcCharSetCount(wanted.get());
    std::optional<CoveringFace> best;
    for (int i = 0; i < ranking->nfont; ++i) {
        FcPattern* p = ranking->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !*file) continue;
        if (kind == CoveringFaceKind::TrueTypeOutlines && !HasTrueTypeOutlines(p)) continue;
        FcCharSet* has = nullptr;
        FcChar32 missing = count;
        if (FcPatternGetCharSet(p, FC_CHARSET, 0, &has) == FcResultMatch)
            missing = FcCharSetSubtractCount(wanted.get(), has);
        if (best && missing >= best->Missing) continue;
        int index = 0;
        FcPatternGetInteger(p, FC_INDEX, 0, &index);
        CoveringFace candidate{{reinterpret_cast<char*>(file), index}, missing};
        if (missing == 0) {
            if (usable && !usable(candidate.Face)) continue;
            return candidate;
        }
        best = std::move(candidate);
    }
    return best;
}

} // namespace repex
