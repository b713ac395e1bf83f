// Turns a page's draw commands into sorted, measured page items.
#pragma once

#include "device/page.h"
#include "export/framework/report_item.h"

namespace repex {

// One item per draw command of the page, classified, filtered by
// itemsToExport (filtered items stay as riNone), measured, and sorted into
// rows: a row takes every item whose Top lies less than 2000 micrometres
// below the row's first item; within a row items go by Left.
// The page is only read: an item whose text the writers draw in another
// font (a positive size; "WingDings" for check marks) shows a copy of it.
void BuildItemList(const TppPage& page, TReportItemList& list, TReportExportItems itemsToExport);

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
