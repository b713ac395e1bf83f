// Turns a page's draw commands into sorted, measured page items.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "device/page.h"
#include "export/framework/report_item.h"

namespace repex {

// One item per draw command of the page, classified, filtered by
// itemsToExport (filtered items stay as riNone), measured, and sorted into
// rows: a row takes every item whose Top lies less than 2000 micrometres
// below the row's first item; within a row items go by Left.
// The page is only read: an item whose text the writers draw in another
// font (a positive size; "WingDings" for check marks) shows a copy of it.
// How a chart's values are texts: as the chart prints them (its display
// format), or exact, every digit of the value (a worksheet's number cells).
enum class ChartValues : uint8_t { Printed, Exact };

// With chartsAsTexts a chart's item is followed by text items of its data
// (ChartDataTexts), for the writers that show a chart as cells or lines.
void BuildItemList(const TppPage& page, TReportItemList& list, TReportExportItems itemsToExport,
                   std::optional<ChartValues> chartsAsTexts = std::nullopt);

// A chart's data as one-line texts in its box, a row each: the title, the
// category title and the series names, then a category and its values per
// row (numbers with the chart's display format, so a worksheet keeps them
// as numbers). Rows are a line of the chart's font apart and run below the
// box when there are more than it holds.
std::vector<std::shared_ptr<const TppDrawText>> ChartDataTexts(const TppDrawCommand& chart,
                                                               ChartValues values);

// Sets the content box (and, for auto-sized text, the item box).
void MeasureItem(TReportItem& item);

// Replaces the size of an auto-sized bar code by its drawn size.
void MeasureBarCode(TReportItem& item);

// True for a single-character WingDings text that shows a check mark.
bool IsCheckMarkText(const TppDrawText& text);

// The Unicode character of a WingDings check-mark code (168 empty box,
// 251 cross, 252 tick, 253 crossed box, 254 ticked box; U+F0xx alike), for
// readers with no WingDings face: U+2610, U+2717, U+2714, U+2612, U+2611;
// 0 for any other code.
char32_t CheckMarkUnicode(char32_t wingdingsCode);

} // namespace repex
