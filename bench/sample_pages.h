// Pages for the writer benchmarks: like the sample report's (about 60 texts
// with Chinese supplier names, 10 lines, four bar codes, a group frame per
// supplier and a logo shared by every page), and a plain invoice list (the
// page bench/peer_compare.py draws with the peers); and the process's peak
// memory.
#pragma once

#include <sys/resource.h>

#include <memory>
#include <string>

#include "device/page.h"
#include "platform/picture.h"

namespace repex::bench {

// Built on the first call and then shared: every page holds a pointer to the same picture, not a
// copy of its pixels.
inline std::shared_ptr<const TPicture> Logo() {
    static auto logo = [] {
        Bitmap b(120, 60, TPixelFormat::pf24bit);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                b.SetPixel(x, y, RGB(uint8_t(x * 2), uint8_t(y * 4), 128));
        return TPicture::FromBitmap(b);
    }();
    return logo;
}

// Pages count from 1, since the last one is recognised by number == pages.
inline std::unique_ptr<TppPage> SamplePage(int number, int pages) {
    auto page = std::make_unique<TppPage>();
    page->AbsolutePageNo = number;
    page->LastPage = number == pages;
    auto& image = page->Add<TppDrawImage>();
    image.Picture = Logo();
    image.Left = 10000, image.Top = 8000, image.Width = 40000, image.Height = 15000;
    image.Stretch = true;
    for (int group = 0; group < 4; ++group) {
        // Group tops are 40000, 95000, 150000 and 205000. A group's content ends at top + 41000,
        // which leaves a gap before the next one.
        const int top = 40000 + group * 55000;
        auto& frame = page->Add<TppDrawShape>();
        frame.ShapeType = TShapeType::stRoundRect;
        frame.Brush.Color = TColor(0xF6EEE8);
        frame.Left = 10000, frame.Top = top, frame.Width = 190000, frame.Height = 7000;
        auto& bar = page->Add<TppDrawBarCode>();
        bar.BarCodeType = TBarCodeType::bcCode128;
        // Four numbers per page keep the codes distinct: page 1 uses 2026000004 to 2026000007 and
        // page 2 starts at 2026000008. The sum is an int, which leaves room for about 30 million
        // pages.
        bar.Data = "B" + std::to_string(2026000000 + number * 4 + group);
        bar.Left = 10000, bar.Top = top + 9000, bar.Width = 55000, bar.Height = 10000;
        bar.Font.Size = 7;
        for (int row = 0; row < 5; ++row) {
            // The rows start level with the bar code, which ends at 65000, left of the first text
            // at 70000. The fifth row ends at top + 34000, just above the lines.
            const int y = top + 9000 + row * 5000;
            const char* cells[] = {"\xE5\x8F\xB0\xE5\x8C\x97\xE9\x9B\xBB\xE5\xAD\x90 Supplier",
                                   "N000101", "2026/02/01"};
            for (int col = 0; col < 3; ++col) {
                auto& t = page->Add<TppDrawText>();
                // The number changes with page and row but not with group, so the same texts occur
                // in all four groups of a page.
                t.Text = std::string(cells[col]) + " " + std::to_string(number * 100 + row);
                t.Left = 70000 + col * 40000, t.Top = y, t.Width = 38000, t.Height = 5000;
                t.Font.Size = col == 0 ? 9 : 8;
                // Only the first column has Chinese characters, so only it names a font for them;
                // a page therefore mixes two fonts.
                t.Font.Name = col == 0 ? "AR PL UMing TW" : "Arial";
                if (col == 2) t.TextAlignment = TTextAlignment::taRightJustified;
            }
        }
        for (int l = 0; l < 2; ++l) {
            auto& line = page->Add<TppDrawLine>();
            line.Left = 10000, line.Top = top + 36000 + l * 4000, line.Width = 190000;
            line.Height = 1000;
        }
    }
    return page;
}

// An invoice list: 20 rows of three texts (the amounts right-aligned), a
// rule under every second row, and the logo in the corner.
inline std::unique_ptr<TppPage> InvoiceListPage(int number) {
    // LastPage is left at its default here, as the function is not told the page count.
    auto page = std::make_unique<TppPage>();
    page->AbsolutePageNo = number;
    auto& image = page->Add<TppDrawImage>();
    image.Picture = Logo();
    image.Left = 150000, image.Top = 8000, image.Width = 40000, image.Height = 20000;
    image.Stretch = true;
    for (int row = 0; row < 20; ++row) {
        // The last row starts at 40000 + 19 * 11000 = 249000.
        int top = 40000 + row * 11000;
        const char* cells[] = {"S0001234", "Supplier name of row", "1,234.56"};
        for (int col = 0; col < 3; ++col) {
            auto& t = page->Add<TppDrawText>();
            t.Text = std::string(cells[col]) + " " + std::to_string(number * 100 + row);
            t.Left = 20000 + col * 55000, t.Top = top, t.Width = 50000, t.Height = 5000;
            // The right-aligned amounts are left out, so they keep a fixed box to align in.
            t.AutoSize = col < 2;
            if (col == 2) t.TextAlignment = TTextAlignment::taRightJustified;
        }
        if (row % 2 == 0) {
            auto& line = page->Add<TppDrawLine>();
            line.Left = 20000, line.Top = top + 6000, line.Width = 170000, line.Height = 1000;
        }
    }
    return page;
}

// On Linux ru_maxrss is in kilobytes. It is the highest value since the process started and never
// falls, so a small case run after a large one reports the large one's peak.
inline long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace repex::bench
