// Page items: what every writer sees of a page. One item per draw command,
// classified, filtered by the writer's ItemsToExport, measured, and sorted
// into rows (bands) from top to bottom and left to right.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device/draw_command.h"

namespace repex {

enum TReportItemType : uint8_t {
    riNone = 0,
    riText = 1,
    riImage = 2,
    riLine = 3,
    riShape = 4,
    riRichText = 5,
    riBarCode = 6,
    riCheckBox = 7,
    // Not one of the export types: a chart is exported with the images.
    riChart = 8,
};

enum class TReportExportType : uint8_t {
    reText,
    reImage,
    reLine,
    reShape,
    reRTF,
    reBarCode,
    reCheckBox
};

// A set of TReportExportType, one byte with bit n for ordinal n (all = 127).
class TReportExportItems {
public:
    constexpr TReportExportItems() = default;
    constexpr explicit TReportExportItems(uint8_t bits) : bits_(bits & 0x7F) {}
    static constexpr TReportExportItems All() { return TReportExportItems(0x7F); }

    constexpr bool Contains(TReportExportType t) const { return bits_ & (1u << unsigned(t)); }
    constexpr void Include(TReportExportType t) { bits_ |= uint8_t(1u << unsigned(t)); }
    constexpr void Exclude(TReportExportType t) { bits_ &= uint8_t(~(1u << unsigned(t))); }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TReportExportItems&) const = default;

private:
    uint8_t bits_ = 0;
};

struct TReportItem {
    TReportItemType ItemType = riNone;
    int Row = 0;
    int Top = 0;
    int Left = 0;
    int Height = 0;
    int Width = 0;
    int ContentLeft = 0;
    int ContentHeight = 0;
    int ContentWidth = 0;
    // The draw command the item shows: the page's own (not owned; it lives
    // with the page and is never changed), or Normalized when the writers
    // need it changed.
    const TppDrawCommand* DrawCommand = nullptr;
    int DrawIndex = 0;
    // A text's copy with the font the writers draw it in (a positive size,
    // "WingDings" for a check mark), made only when that differs from the
    // page's; shared by copies of the item, never changed.
    std::shared_ptr<const TppDrawCommand> Normalized;

    // The draw command as its class, or null.
    template <class T> const T* As() const { return dynamic_cast<const T*>(DrawCommand); }
};

// A row of items. Refers to items owned by the page's item list.
using TReportBand = std::vector<TReportItem*>;

// The page's items in band order; owns them for the length of the page.
using TReportItemList = std::vector<std::unique_ptr<TReportItem>>;

} // namespace repex
