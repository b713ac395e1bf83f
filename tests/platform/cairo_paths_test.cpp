// The shapes both cairo canvases draw, painted on a small image: which
// pixels a rounded rectangle, an ellipse and a plain rectangle cover, and a
// shape filled and then outlined along the same path.
#include "platform/cairo_paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace repex {
namespace {

class Surface {
public:
    Surface()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide),
                   cairo_surface_destroy),
          cr_(cairo_create(surface_.get()), cairo_destroy) {
        cairo_set_antialias(cr_.get(), CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr_.get(), 1, 1, 1);
        cairo_paint(cr_.get());
    }
    cairo_t* Cr() { return cr_.get(); }
    // The pixel's colour as 0xRRGGBB.
    uint32_t At(int x, int y) {
        cairo_surface_flush(surface_.get());
        const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                                   y * cairo_image_surface_get_stride(surface_.get());
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    static constexpr int kSide = 40;

private:
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr_;
};

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

void FillRed(cairo_t* cr) {
    SetCairoColor(cr, RGB(255, 0, 0));
    cairo_fill(cr);
}

TEST(CairoPaths, ShapesCoverTheirPixels) {
    struct ShapeCase {
        const char* Name;
        std::function<void(cairo_t*)> Path;
        bool CornerInked; // the pixel just inside the box's top-left corner
    };
    const ShapeCase cases[] = {
        {"no radius: a rectangle", [](cairo_t* cr) { RoundRectPath(cr, 4, 4, 36, 36, 0, 0); },
         true},
        {"rounded corners", [](cairo_t* cr) { RoundRectPath(cr, 4, 4, 36, 36, 10, 10); }, false},
        {"radii past half the sides", [](cairo_t* cr) { RoundRectPath(cr, 4, 4, 36, 36, 99, 99); },
         false},
        {"an ellipse", [](cairo_t* cr) { EllipsePath(cr, 4, 4, 36, 36); }, false},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface s;
        c.Path(s.Cr());
        FillRed(s.Cr());
        EXPECT_EQ(s.At(20, 20), kRed) << "the middle";
        EXPECT_EQ(s.At(20, 5), kRed) << "the middle of the top side";
        EXPECT_EQ(s.At(5, 20), kRed) << "the middle of the left side";
        EXPECT_EQ(s.At(5, 5), c.CornerInked ? kRed : kWhite) << "the corner";
        EXPECT_EQ(s.At(2, 20), kWhite) << "outside";
        EXPECT_EQ(s.At(37, 37), kWhite) << "outside";
    }
    // Radii past half the sides give the ellipse itself.
    Surface capped, ellipse;
    RoundRectPath(capped.Cr(), 4, 8, 36, 30, 99, 99);
    FillRed(capped.Cr());
    EllipsePath(ellipse.Cr(), 4, 8, 36, 30);
    FillRed(ellipse.Cr());
    for (int y = 0; y < Surface::kSide; ++y)
        for (int x = 0; x < Surface::kSide; ++x)
            ASSERT_EQ(capped.At(x, y), ellipse.At(x, y)) << x << "," << y;
}

TEST(CairoPaths, FillThenStrokeOutlinesTheFilledPath) {
    Surface s;
    cairo_t* cr = s.Cr();
    RoundRectPath(cr, 10, 10, 30, 30, 0, 0);
    int fills = 0, strokes = 0;
    FillThenStroke(
        cr,
        [&] {
            ++fills;
            FillRed(cr);
        },
        [&] {
            ++strokes;
            SetCairoColor(cr, RGB(0, 0, 255));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        });
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(strokes, 1);
    EXPECT_EQ(s.At(20, 20), kRed);  // the fill inside
    EXPECT_EQ(s.At(20, 10), kBlue); // the outline on the path
    EXPECT_EQ(s.At(10, 20), kBlue);
    EXPECT_EQ(s.At(20, 5), kWhite);
}

} // namespace
} // namespace repex
