// The covering-face search: which installed face shows characters that a
// report font lacks. Every place that falls back to another face asks
// here (the font service for single characters it measures and draws, the
// PDF writer for the face of a composite font), so a text gets the same
// stand-in face on the page, in the pictures and in the PDF.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/font.h"

typedef struct _FcConfig FcConfig;

namespace repex {

// A face file and the index of the face inside it.
struct FaceRef {
    std::string File;
    int Index = 0;
    bool operator<(const FaceRef& o) const {
        return File != o.File ? File < o.File : Index < o.Index;
    }
    bool operator==(const FaceRef& o) const = default;
};

// Which faces may cover: any the matcher ranks, or only those with TrueType
// outlines (what a PDF can embed as a CIDFontType2).
enum class CoveringFaceKind { Any, TrueTypeOutlines };

struct CoveringFace {
    FaceRef Face;
    size_t Missing = 0; // characters of the text the face does not hold
};

class CoveringFaceSearch {
public:
    // Searches the fonts of `config`, which the caller owns and keeps alive
    // as long as the search.
    explicit CoveringFaceSearch(FcConfig* config);
    ~CoveringFaceSearch();
    CoveringFaceSearch(const CoveringFaceSearch&) = delete;
    CoveringFaceSearch& operator=(const CoveringFaceSearch&) = delete;

    // The face of the kind that best shows `chars` (control characters
    // aside) for a family and the bold and italic bits of a style: among the
    // faces the font matcher ranks for them, best first, the first that
    // holds every character, else the first of those that hold the most.
    // `usable`, when given, is asked of each candidate holding every
    // character before it is chosen, and may refuse it (its file cannot be
    // read, its character map disagrees); the search goes on with the next.
    // Nothing when no face of the kind is installed. The ranking is made
    // once per family, style and kind, and kept.
    std::optional<CoveringFace> Find(const std::string& family, TFontStyles style,
                                     std::u32string_view chars, CoveringFaceKind kind,
                                     const std::function<bool(const FaceRef&)>& usable = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace repex
