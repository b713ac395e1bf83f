// The four tables an Excel worksheet's header is built from: number
// formats, colour palette, fonts and cell formats (XFs). Cells look their
// font, format and alignment up here while the pages are processed; the
// tables are written ahead of the cells when the job finishes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/color.h"
#include "platform/font.h"

namespace repex {

// An ordered list of distinct byte strings; an entry's position is its index.
class TBiffTable {
public:
    // Position of s, or -1.
    int Find(std::string_view s) const;
    // Position of s, appending it when it is new.
    int Add(std::string_view s);
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    // Looks strings up without copying them into a key first.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string> entries_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> index_;
};

class TXLSTables {
public:
    // Font, format and XF indices a full table falls back to.
    static constexpr uint8_t kDefaultFont = 0;   // Arial 10
    static constexpr uint8_t kDefaultFormat = 0; // "General", the first entry
    static constexpr int kDefaultXF = 15;
    static constexpr int kFirstCellXF = 20;

    // The initial palette, fonts and formats. fileName names the job in
    // warnings.
    explicit TXLSTables(std::string fileName);

    // Colour index (palette position + 8) of a colour, resolved to RGB.
    // When the palette's 56 colours are taken, the index of the nearest one,
    // with one warning per job.
    int ColorIndex(TColor color);
    // Font index of a font (position, skipping 4). When 255 fonts are
    // already taken, the default font, with one warning per job.
    uint8_t FontIndex(const TFont& font);
    // Format index of a format text in Excel notation (UTF-8). When 256
    // formats are taken, "General", with one warning per job.
    uint8_t FormatIndex(std::string_view formatText);
    // XF index (position + 20) of a 12-byte cell XF body; the default XF
    // when the 16-bit index would overflow.
    int CellXFIndex(std::string_view body);

    // The header records in file order: formats, palette, fonts, the fixed
    // XFs, the cell XFs and the styles.
    std::string HeaderRecords() const;

    const TBiffTable& Formats() const { return formats_; }
    const TBiffTable& Palette() const { return palette_; }
    const TBiffTable& Fonts() const { return fonts_; }
    const TBiffTable& CellXFs() const { return cellXFs_; }

private:
    std::string FontBody(const TFont& font);
    int NearestColor(const std::string& entry) const;

    std::string fileName_;
    TBiffTable formats_, palette_, fonts_, cellXFs_;
    bool colorsFull_ = false, fontsFull_ = false, formatsFull_ = false, xfsFull_ = false;
    // The last font asked for: the cells of a report share a handful.
    TFont lastFont_;
    int lastFontIndex_ = -1;
};

} // namespace repex
