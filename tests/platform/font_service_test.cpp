// Font lookup, substitution and metrics: the values the writers measure
// with must be those of the metric-compatible faces, the same on every call.
#include "platform/font_service.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cairo.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/sfnt_collection.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

// Fields other than name, size and style keep the TFont defaults, and the pixel figures in the
// tests rest on them: 10 points at the default 96 pixels per inch is 13.33, so an em of 13 pixels.
TFont MakeFont(const std::string& name, int size = 10, TFontStyles style = 0) {
    TFont f;
    f.Name = name;
    f.Size = size;
    f.Style = style;
    return f;
}

// A lookup falls back to another face instead of failing, so presence is read from the Substituted
// flag. Pass the family's own name: an alias such as MingLiU counts as substituted even when the
// face it leads to is installed.
bool HasFamily(const std::string& family) {
    const FaceInfo& face = FontService::Instance().Face(family, 0);
    return !face.Substituted;
}

TEST(FontService, WindowsNamesResolveToMetricCompatibleFaces) {
    struct Case {
        const char* requested;
        TFontStyles style;
        const char* family;
        const char* fileSuffix;
    } cases[] = {
        {"Arial", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
        {"arial", fsBold, "Liberation Sans", "LiberationSans-Bold.ttf"},
        {"Helvetica", fsItalic, "Liberation Sans", "LiberationSans-Italic.ttf"},
        {"Times New Roman", 0, "Liberation Serif", "LiberationSerif-Regular.ttf"},
        {"Times New Roman", fsBold | fsItalic, "Liberation Serif",
         "LiberationSerif-BoldItalic.ttf"},
        {"Courier New", 0, "Liberation Mono", "LiberationMono-Regular.ttf"},
        {"Courier", fsBold, "Liberation Mono", "LiberationMono-Bold.ttf"},
        {"Liberation Sans", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        const FaceInfo& face = FontService::Instance().Face(c.requested, c.style);
        EXPECT_EQ(face.FamilyName, c.family);
        // Just the end of the path is compared, because the folder fonts are installed in differs
        // between systems.
        EXPECT_TRUE(face.File.ends_with(c.fileSuffix)) << face.File;
        EXPECT_TRUE(face.IsTrueType);
        EXPECT_FALSE(face.SyntheticBold);
        EXPECT_FALSE(face.SyntheticItalic);
        EXPECT_EQ(face.Substituted, std::string(c.requested) != c.family);
    }
}

// These widths are thousandths of the em and do not depend on the font's size: 'A' in Arial is
// 1366 of 2048 units, 666.99, so 667.
TEST(FontService, WidthsAtThousandPixelEm) {
    struct Case {
        const char* font;
        TFontStyles style;
        char32_t c;
        int width;
    } cases[] = {
        {"Arial", 0, U'A', 667},           {"Arial", 0, U' ', 278},
        {"Arial", 0, U'i', 222},           {"Arial", 0, U'\u20AC', 556},
        {"Arial", fsBold, U'A', 722},      {"Times New Roman", 0, U'A', 722},
        {"Times New Roman", 0, U'a', 444}, {"Courier New", 0, U'A', 600},
        {"Courier New", 0, U'i', 600},     {"Courier New", fsBold, U'W', 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.c));
        TFont font = MakeFont(c.font, 10, c.style);
        EXPECT_EQ(FontService::Instance().CharWidth1000(font, c.c), c.width);
        EXPECT_EQ(FontService::Instance().CharWidth1000(font, c.c), c.width); // cached, same
    }
}

TEST(FontService, MonospacedFaceIsUniform) {
    TFont font = MakeFont("Courier New");
    // The loop stops before 0x7F, which is a control character and has no cell to measure.
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        SCOPED_TRACE(int(c));
        EXPECT_EQ(FontService::Instance().CharWidth1000(font, c), 600);
    }
    // "0" in Courier New 10 point at 96 pixels per inch is 8 pixels wide.
    EXPECT_EQ(FontService::Instance().TextWidth(font, "0"), 8);
    // Each advance is rounded before it is added: 7.8 pixels becomes 8, and ten of them make 80,
    // where rounding the sum would give 78.
    EXPECT_EQ(FontService::Instance().TextWidth(font, "0000000000"), 80);
}

TEST(FontService, TextWidthSumsRoundedAdvances) {
    TFont arial = MakeFont("Arial"); // -13 pixels at 96 ppi
    // The widths below are worked out for a 13-pixel em, so the test stops here if the height
    // differs. The negative sign marks an em height, as in Windows font heights.
    ASSERT_EQ(arial.Height(), -13);
    auto& fs = FontService::Instance();
    EXPECT_EQ(fs.TextWidth(arial, ""), 0);
    // 'A' is 1366/2048 em: 8.67 pixels, 9 each.
    EXPECT_EQ(fs.TextWidth(arial, "AAA"), 27);
    // ' ' 569/2048 em at 13 pixels: 3.61 -> 4.
    EXPECT_EQ(fs.TextWidth(arial, "A A"), 22);
    int hello = fs.TextWidth(arial, "Hello, world");
    EXPECT_GT(hello, 60);
    EXPECT_LT(hello, 80);
    EXPECT_EQ(fs.TextWidth(arial, "Hello, world"), hello);
    // Twice the resolution doubles the em; widths follow, each rounded.
    TFont big = arial;
    big.PixelsPerInch = 192;
    // 10 points at 192 pixels per inch is 26.67, rounded to 27, so the em is not exactly twice 13.
    EXPECT_EQ(big.Height(), -27);
    EXPECT_EQ(fs.TextWidth(big, "AAA"), 54); // 18.01 -> 18 each
    // Control characters take no room.
    EXPECT_EQ(fs.TextWidth(arial, "A\r\nA"), 18);
}

TEST(FontService, MetricsLikeTheSystemTextMetrics) {
    auto& fs = FontService::Instance();
    FontMetrics sans = fs.Metrics(MakeFont("Arial"));
    // Liberation Sans: winAscent 1854, winDescent 434, 2048 units, at 13 pixels.
    EXPECT_EQ(sans.Ascent, 12);
    EXPECT_EQ(sans.Descent, 3);
    // The height is the sum of the two rounded parts, 11.77 to 12 and 2.75 to 3. What exceeds the
    // 13-pixel em is the internal leading, 15 - 13 = 2.
    EXPECT_EQ(sans.Height, 15);
    EXPECT_EQ(sans.InternalLeading, 2);
    // The line gap is 33 thousandths of the em, as the 1000-pixel case below shows; at 13 pixels
    // that is 0.43, which rounds to nothing.
    EXPECT_EQ(sans.ExternalLeading, 0);
    EXPECT_EQ(sans.AveCharWidth, 8); // xAvgCharWidth 1187
    EXPECT_EQ(sans.FirstChar, 32);
    EXPECT_EQ(sans.LastChar, 255);
    EXPECT_FALSE(sans.Italic);
    // Compare the three faces in this test: 0x01 is set for the two proportional ones and clear
    // for the monospaced one, so a test for fixed pitch has to look for the bit being absent.
    EXPECT_EQ(sans.PitchAndFamily, 0x04 | 0x01 | 0x20);

    FontMetrics serif = fs.Metrics(MakeFont("Times New Roman", 10, fsItalic));
    EXPECT_EQ(serif.PitchAndFamily, 0x04 | 0x01 | 0x10);
    EXPECT_TRUE(serif.Italic);

    FontMetrics mono = fs.Metrics(MakeFont("Courier New"));
    EXPECT_EQ(mono.PitchAndFamily, 0x04 | 0x30);
    EXPECT_EQ(mono.AveCharWidth, 8);
    EXPECT_EQ(mono.MaxCharWidth, 8);

    // At a 1000-pixel em the values are thousandths of the em.
    TFont thousand = MakeFont("Arial");
    // A large em makes rounding errors visible that 13 pixels would hide: 1854 of 2048 units is
    // 905.3 and 434 is 211.9.
    thousand.SetHeight(-1000);
    FontMetrics m = fs.Metrics(thousand);
    EXPECT_EQ(m.Ascent, 905);
    EXPECT_EQ(m.Descent, 212);
    EXPECT_EQ(m.ExternalLeading, 33);
}

TEST(FontService, LicenceFlagsAndCharsetCoverage) {
    auto& fs = FontService::Instance();
    EXPECT_EQ(fs.Face("Arial", 0).EmbeddingFlags, 0);
    TFont greek = MakeFont("Arial");
    // Charset 161 stands for code page 1253. The range is given in byte codes, since the last
    // character stays within 255 although Greek letters lie above U+0370 in Unicode.
    greek.Charset = 161;
    FontMetrics m = fs.Metrics(greek);
    EXPECT_EQ(m.FirstChar, 32);
    EXPECT_LE(m.LastChar, 255);
    EXPECT_GE(m.LastChar, 0xFE);
}

TEST(FontService, UnknownNameFallsBackWithoutError) {
    auto& fs = FontService::Instance();
    const FaceInfo& face = fs.Face("No Such Font Family 4711", 0);
    EXPECT_TRUE(face.Substituted);
    EXPECT_FALSE(face.File.empty());
    // The name asked for is kept beside the face found, so a caller can still report which font
    // was missing.
    EXPECT_EQ(face.RequestedName, "No Such Font Family 4711");
    TFont font = MakeFont("No Such Font Family 4711");
    EXPECT_GT(fs.TextWidth(font, "abc"), 0);
    EXPECT_GT(fs.Metrics(font).Height, 0);
    EXPECT_FALSE(fs.FontFileData("No Such Font Family 4711", 0).empty());
    // An empty name takes the same fallback path as an unknown one.
    EXPECT_TRUE(fs.Face("", 0).Substituted);
}

TEST(FontService, MissingCharactersMeasureFromAFallbackFace) {
    if (!HasFamily("AR PL UMing TW")) GTEST_SKIP() << "no CJK face installed";
    auto& fs = FontService::Instance();
    TFont arial = MakeFont("Arial");
    EXPECT_EQ(fs.CharWidth1000(arial, U'\u4E2D'), 1000);
    int w = fs.TextWidth(arial, "A\u4E2D");
    // 'A' takes 9 pixels as in plain Arial, and the Chinese character a full em of 13.
    EXPECT_EQ(w, 9 + 13);
    std::vector<PlacedGlyph> glyphs = fs.Layout(arial, "A\u4E2D");
    ASSERT_EQ(glyphs.size(), 2u);
    // One string can span several faces, so drawing code has to choose the face for each glyph,
    // not once for the run.
    EXPECT_NE(glyphs[0].FaceId, glyphs[1].FaceId);
    // Glyph 0 is the missing-character glyph, so another index shows that the fallback face really
    // holds the character.
    EXPECT_NE(glyphs[1].Glyph, 0u);
    EXPECT_EQ(glyphs[1].X, 9);
    // In bold the Latin face has its own bold; the fallback face is
    // emboldened, one pixel wider.
    TFont bold = MakeFont("Arial", 10, fsBold);
    glyphs = fs.Layout(bold, "A\u4E2D");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_FALSE(glyphs[0].SyntheticBold);
    EXPECT_TRUE(glyphs[1].SyntheticBold);
    // The measuring em is 1000 pixels, so the one extra pixel of emboldening appears as one
    // thousandth. It is a fixed pixel and does not grow with the size.
    EXPECT_EQ(fs.CharWidth1000(bold, U'\u4E2D'), 1001);
}

// The mappings of a file in this process (lines of /proc/self/maps).
int Mappings(const std::string& file) {
    // The file is opened anew on each call, so the count reflects the mappings at that moment.
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    // The path ends each line, so line ends are matched. The length test must come first: for a
    // shorter line the subtraction would wrap and compare would throw. A file mapped in several
    // pieces counts once for each.
    for (std::string line; std::getline(maps, line);)
        n += line.size() >= file.size() &&
             line.compare(line.size() - file.size(), file.size(), file) == 0;
    return n;
}

// Threads that measure and draw text (as a job's painting threads do) share
// the process's one cairo face and one mapping of each font file, and leave
// nothing of theirs behind: cairo keeps the faces it has drawn with, so a
// face of each thread's own stayed, with its mapping, after every job.
TEST(FontService, ThreadsDrawWithOneFaceAndLeaveNoMappingBehind) {
    TFont arial = MakeFont("Arial", 30);
    auto draw = [&] {
        auto& fs = FontService::Instance();
        std::vector<PlacedGlyph> glyphs = fs.Layout(arial, "Hamburgefonts");
        cairo_font_face_t* face = fs.CairoFace(glyphs[0].FaceId, false, false);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 400, 60);
        cairo_t* cr = cairo_create(surface);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, 40);
        cairo_move_to(cr, 0, 50);
        cairo_show_text(cr, "Hamburgefonts");
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return face;
    };
    // Drawing here first brings the font's mapping into being before the baseline is counted.
    cairo_font_face_t* mine = draw();
    const std::string file = FontService::Instance().Face(arial).File;
    const int before = Mappings(file);
    // Without this, a path that matched no line would give 0 before and after, and the comparisons
    // below would pass without testing anything.
    ASSERT_GE(before, 1) << file;
    cairo_font_face_t* theirs[3] = {};
    for (int round = 0; round < 3; ++round) {
        std::thread painter([&] { theirs[round] = draw(); });
        // The join comes before the checks so that the thread's own objects are gone when mappings
        // are counted, and so that reading its result is not a race.
        painter.join();
        EXPECT_EQ(theirs[round], mine);
        EXPECT_EQ(Mappings(file), before) << "after thread " << round;
    }
}

TEST(FontService, ChineseFaceNamesResolveToTheCjkFace) {
    if (!HasFamily("AR PL UMing TW")) GTEST_SKIP() << "fonts-arphic-uming not installed";
    for (const char* name : {"\u65b0\u7d30\u660e\u9ad4", "\u7d30\u660e\u9ad4", "MingLiU",
                             "PMingLiU", "AR MingtiM BIG-5"}) {
        SCOPED_TRACE(name);
        const FaceInfo& face = FontService::Instance().Face(name, 0);
        EXPECT_EQ(face.FamilyName, "AR PL UMing TW");
        EXPECT_TRUE(face.File.ends_with("uming.ttc"));
        EXPECT_TRUE(face.Substituted);
    }
    // The face has no bold: it is synthesised, one pixel wider per character.
    TFont regular = MakeFont("MingLiU");
    TFont bold = MakeFont("MingLiU", 10, fsBold);
    EXPECT_TRUE(FontService::Instance().Face(bold).SyntheticBold);
    EXPECT_EQ(FontService::Instance().TextWidth(bold, "\u4E2D\u6587"),
              FontService::Instance().TextWidth(regular, "\u4E2D\u6587") + 2);
}

TEST(FontService, WingdingsCheckMarksMeasureAndMap) {
    auto& fs = FontService::Instance();
    // The spelling here differs in case from the font made below; lookup ignores case.
    const FaceInfo& face = fs.Face("WingDings", 0);
    EXPECT_TRUE(face.Symbol);
    TFont wing = MakeFont("Wingdings");
    std::vector<PlacedGlyph> glyphs = fs.Layout(wing, "\u00A8\u00FB\u00FC\u00FD\u00FE");
    ASSERT_EQ(glyphs.size(), 5u);
    for (const PlacedGlyph& g : glyphs)
        EXPECT_NE(g.Glyph, 0u);
    // A symbol can be named by its byte code or by the same code in the private range, so U+00FC
    // and U+F0FC must both measure.
    for (char32_t c : {U'\u00A8', U'\u00FC', U'\uF0FC'})
        EXPECT_GT(fs.CharWidth1000(wing, c), 0);
    EXPECT_EQ(fs.Metrics(wing).FirstChar, 32);
    EXPECT_EQ(fs.Metrics(wing).LastChar, 255);
}

TEST(FontService, CollectionFaceExtractsAsStandaloneFont) {
    if (!HasFamily("AR PL UMing TW")) GTEST_SKIP() << "fonts-arphic-uming not installed";
    auto& fs = FontService::Instance();
    const FaceInfo& info = fs.Face("AR PL UMing TW", 0);
    const std::string& data = fs.FontFileData("AR PL UMing TW", 0);
    ASSERT_FALSE(data.empty());
    EXPECT_FALSE(IsFontCollection(data));
    // The checksum adds up 32-bit words, so the file must be padded to whole words.
    EXPECT_EQ(data.size() % 4, 0u);
    EXPECT_EQ(SfntChecksum(data), 0xB1B0AFBAu); // head.checkSumAdjustment balances the file

    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face original = nullptr, extracted = nullptr;
    // The collection needs the face's index, while the extracted file holds a single face and is
    // opened at 0.
    ASSERT_EQ(FT_New_Face(lib, info.File.c_str(), info.Index, &original), 0);
    // FreeType reads from this buffer without copying it, so the data must outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()),
                                 FT_Long(data.size()), 0, &extracted),
              0);
    EXPECT_EQ(extracted->num_faces, 1);
    EXPECT_STREQ(extracted->family_name, original->family_name);
    EXPECT_EQ(extracted->num_glyphs, original->num_glyphs);
    // Extraction keeps glyph numbers, so an index found in the collection stays valid in the
    // standalone file.
    EXPECT_EQ(FT_Get_Char_Index(extracted, 0x4E2D), FT_Get_Char_Index(original, 0x4E2D));
    // Loading an outline goes through the glyph tables, which a wrong table offset would break.
    // Unscaled loading needs no pixel size to be set.
    EXPECT_EQ(FT_Load_Glyph(extracted, FT_Get_Char_Index(extracted, 0x4E2D), FT_LOAD_NO_SCALE), 0);
    // The name belongs to the face and goes with it, so it is copied before the faces are
    // released.
    std::string family = original->family_name;
    // Faces go before the library, which would otherwise free them itself and leave these pointers
    // dangling.
    FT_Done_Face(extracted);
    FT_Done_Face(original);
    FT_Done_FreeType(lib);

    test::TempDir dir;
    std::string path = dir.Write("uming-face.ttf", data);
    // fontconfig's scanner reads it as the same family.
    if (test::HaveTool("fc-scan")) {
        // A font may carry several family names, often by language, so the first alone is printed.
        std::string scanned =
            test::RunTool("fc-scan --format '%{family[0]}' " + test::ShellQuote(path), false)
                .Output;
        EXPECT_EQ(scanned, family);
    }
    // The OpenType sanitizer browsers use accepts it (it rejects the
    // collection itself for a misaligned table; the extraction realigns).
    REQUIRE_TOOL("ots-sanitize");
    test::ToolResult ots = test::RunTool("ots-sanitize " + test::ShellQuote(path) + " " +
                                         test::ShellQuote(dir / "sanitized.ttf"));
    EXPECT_EQ(ots.Status, 0) << ots.Output;
}

TEST(FontService, MalformedCollectionsGiveNothing) {
    // The explicit lengths keep the zero bytes, at which a plain literal would end. This header
    // announces five faces but stops before their offsets.
    EXPECT_EQ(ExtractCollectionFace(std::string("ttcf\0\1\0\0\0\0\0\5", 12), 0), "");
    // One face is announced at offset 16, which is exactly the length of the data, so nothing is
    // left to read there.
    std::string header("ttcf\0\1\0\0\0\0\0\1\0\0\0\x10", 16);
    EXPECT_EQ(ExtractCollectionFace(header, 0), ""); // directory past the end
    EXPECT_EQ(ExtractCollectionFace(header, 3), ""); // no such face
    // A single font's tag is not a collection: the input is not passed through, and the result is
    // empty.
    EXPECT_EQ(ExtractCollectionFace("OTTO", 0), "");
}

} // namespace
} // namespace repex
