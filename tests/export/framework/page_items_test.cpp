// A page's items copied for a worker own a copy of every kind of draw
// command the engine emits, so the page can be freed while the worker
// writes (a kind left uncopied pointed into the freed page: a PDF with a
// chart crashed on several threads).
#include <gtest/gtest.h>

#include <typeinfo>

#include "device/draw_chart.h"
#include "export/framework/page_items.h"

namespace repex {
namespace {

TEST(PageItems, EveryKindOfDrawCommandIsCopied) {
    std::vector<std::unique_ptr<TppDrawCommand>> commands;
    commands.push_back(std::make_unique<TppDrawText>());
    commands.push_back(std::make_unique<TppDrawLine>());
    commands.push_back(std::make_unique<TppDrawShape>());
    commands.push_back(std::make_unique<TppDrawImage>());
    commands.push_back(std::make_unique<TppDrawRichText>());
    commands.push_back(std::make_unique<TppDrawBarCode>());
    auto chart = std::make_unique<TppDrawChart>();
    chart->Chart = std::make_shared<const ChartDrawing>();
    commands.push_back(std::move(chart));
    for (const auto& c : commands) {
        SCOPED_TRACE(typeid(*c).name());
        std::unique_ptr<TppDrawCommand> copy = CopyOfDrawCommand(*c);
        ASSERT_TRUE(copy);
        EXPECT_EQ(typeid(*copy), typeid(*c));
    }
    // Items of every kind: copied, they need the page no longer.
    std::vector<TReportItem> items(commands.size());
    TReportBand band;
    for (size_t i = 0; i < commands.size(); ++i) {
        items[i].DrawCommand = commands[i].get();
        band.push_back(&items[i]);
    }
    PageItems owned(band, /*ownCommands=*/true);
    EXPECT_FALSE(owned.NeedsPage());
    for (TReportItem* item : owned.Band())
        EXPECT_NE(item->DrawCommand, nullptr);
    const auto* copied = owned.Band().back()->As<TppDrawChart>();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->Chart, static_cast<const TppDrawChart&>(*commands.back()).Chart);
}

} // namespace
} // namespace repex
