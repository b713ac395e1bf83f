// A page's items kept for writing later, on another thread: copies of the
// items, and of the draw commands they show when the page itself will be
// gone by then (the engine frees each page once the device has taken it).
// The graphic writer paints page pictures from them and the PDF writer
// writes content streams, each on worker threads, in page order.
#pragma once

#include <memory>
#include <vector>

#include "device/draw_command.h"
#include "export/framework/report_item.h"

namespace repex {

class PageItems {
public:
    // `ownCommands`: copy the draw commands; otherwise the items keep
    // pointing into the page, which must outlive their use.
    PageItems(const TReportBand& band, bool ownCommands);
    PageItems(const PageItems&) = delete;
    PageItems& operator=(const PageItems&) = delete;

    // Whether the items still point into the page: no copies were asked
    // for, or a draw command is of a kind not copied.
    bool NeedsPage() const { return needsPage_; }
    // The items in the order they were given, pointing into this object.
    TReportBand Band();

private:
    std::vector<TReportItem> items_;
    std::vector<std::unique_ptr<TppDrawCommand>> commands_;
    bool needsPage_ = false;
};

// A copy of a draw command of one of the engine's kinds; null for any other.
std::unique_ptr<TppDrawCommand> CopyOfDrawCommand(const TppDrawCommand& command);

} // namespace repex
