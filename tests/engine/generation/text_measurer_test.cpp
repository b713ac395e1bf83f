// The engine measures text in micrometres with the same conversion the
// writers size items with, so a line the engine lays out is as high as the
// item a writer makes of it.
#include "engine/generation/text_measurer.h"

#include <gtest/gtest.h>

#include "platform/font_service.h"
#include "platform/settings.h"
#include "platform/units.h"

namespace repex {
namespace {

TEST(FontTextMeasurer, MeasuresAsTheWritersConvert) {
    FontTextMeasurer engine;
    for (int size : {7, 10, 11, 14, 20}) {
        SCOPED_TRACE(size);
        TFont font;
        font.Name = "Arial";
        font.Size = size;
        font.PixelsPerInch = ScreenPixelsPerInch();
        EXPECT_EQ(engine.LineHeight(font),
                  ScreenPixelsToMicronsV(FontService::Instance().Metrics(font).Height));
        TFont fine = font;
        fine.PixelsPerInch = 1200; // the engine measures widths at 1200 pixels per inch
        EXPECT_EQ(
            engine.TextWidth(font, "Customer balances"),
            PixelsToMicrons(FontService::Instance().TextWidth(fine, "Customer balances"), 1200));
    }
}

} // namespace
} // namespace repex
