// The covering-face search: the face ranked best for the family that holds
// a text's characters, of the kind the caller can use.
#include "platform/covering_face.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/font_service.h"

namespace repex {
namespace {

bool Installed(const std::string& family) {
    return !FontService::Instance().Face(family, 0).Substituted;
}

// Goes through the shared FontService instance. The last test builds a CoveringFaceSearch of its
// own instead, since it passes a filter.
std::optional<CoveringFace> Find(const std::string& family, std::u32string_view chars,
                                 CoveringFaceKind kind = CoveringFaceKind::Any,
                                 TFontStyles style = 0) {
    return FontService::Instance().FindCoveringFace(family, style, chars, kind);
}

TEST(CoveringFace, TheFamilysOwnFaceCoversItsText) {
    if (!Installed("Liberation Sans")) GTEST_SKIP() << "Liberation fonts not installed";
    auto regular = Find("Liberation Sans", U"Balances");
    // Fatal, because the next lines dereference the optional; an empty result must end the test
    // here.
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->Missing, 0u);
    EXPECT_TRUE(regular->Face.File.ends_with("LiberationSans-Regular.ttf")) << regular->Face.File;
    auto bold = Find("Liberation Sans", U"Balances", CoveringFaceKind::Any, fsBold);
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->Face.File.ends_with("LiberationSans-Bold.ttf")) << bold->Face.File;
    // A Windows name the matcher aliases ranks its stand-in first.
    auto arial = Find("Arial", U"Balances");
    ASSERT_TRUE(arial);
    EXPECT_EQ(arial->Face, regular->Face);
}

TEST(CoveringFace, CharactersTheFontLacksComeFromAFaceHoldingAllOfThem) {
    if (!Installed("AR PL UMing TW")) GTEST_SKIP() << "no CJK face installed";
    // Latin letters, a dash and four ideographs in one string: Missing of 0 means a single face
    // holds them all, not one face for each script.
    auto mixed = Find("Arial", U"Customer balances \u2014 \u5BA2\u6237\u4F59\u989D");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->Missing, 0u);
    EXPECT_TRUE(mixed->Face.File.ends_with(".ttc")) << mixed->Face.File;
    // A character no face holds: the face holding most of the rest.
    auto partial = Find("Arial", U"\u5BA2\U0010FFFD");
    ASSERT_TRUE(partial);
    // Of the two characters U+5BA2 is held and U+10FFFD is not, so one is missing and the face is
    // still returned.
    EXPECT_EQ(partial->Missing, 1u);
    EXPECT_EQ(partial->Face.File, mixed->Face.File);
    // Control characters need no face.
    auto control = Find("Arial", U"\u5BA2\r\n");
    ASSERT_TRUE(control);
    // The ideograph is held; if CR and LF were counted like other characters, Missing would be 2
    // here.
    EXPECT_EQ(control->Missing, 0u);
}

TEST(CoveringFace, OnlyTrueTypeOutlinesWhenAskedFor) {
    if (!Installed("Nimbus Sans")) GTEST_SKIP() << "the URW faces are not installed";
    auto any = Find("Nimbus Sans", U"Total");
    ASSERT_TRUE(any);
    EXPECT_TRUE(any->Face.File.find("Nimbus") != std::string::npos) << any->Face.File;
    // The same request as above with only the kind changed, so a different file can only come from
    // the outline restriction.
    auto trueType = Find("Nimbus Sans", U"Total", CoveringFaceKind::TrueTypeOutlines);
    ASSERT_TRUE(trueType);
    EXPECT_EQ(trueType->Missing, 0u);
    EXPECT_TRUE(trueType->Face.File.ends_with(".ttf") || trueType->Face.File.ends_with(".ttc"))
        << trueType->Face.File;
}

TEST(CoveringFace, ARefusedCandidateGivesWayToTheNext) {
    struct ConfigDeleter {
        void operator()(FcConfig* c) const { FcConfigDestroy(c); }
    };
    // The caller owns this configuration. It is declared before the search that uses its raw
    // pointer, so it is destroyed after it.
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    CoveringFaceSearch search(config.get());
    auto first = search.Find("Liberation Sans", 0, U"abc", CoveringFaceKind::Any);
    ASSERT_TRUE(first);
    std::vector<FaceRef> asked;
    // The filter sees each candidate in rank order and refuses it by returning false. It also
    // records what it was asked: the first face is refused and the second accepted, hence exactly
    // two entries.
    auto next =
        search.Find("Liberation Sans", 0, U"abc", CoveringFaceKind::Any, [&](const FaceRef& f) {
            asked.push_back(f);
            return !(f == first->Face);
        });
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->Face == first->Face);
    EXPECT_EQ(next->Missing, 0u);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], first->Face);
    EXPECT_EQ(asked[1], next->Face);
    // A search without a configuration gives an empty result rather than an error.
    EXPECT_FALSE(CoveringFaceSearch(nullptr).Find("Arial", 0, U"a", CoveringFaceKind::Any));
}

} // namespace
} // namespace repex
