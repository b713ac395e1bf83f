// What a page viewer shows: pages that may still be arriving. A source
// tells how many pages are ready, whether more will come, the size of each
// and a copy of any ready page. The viewer paints pages on a thread of its
// own, so LoadPage is called off the GUI thread; the signals are emitted on
// the GUI thread.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <string>

#include "device/page.h"

namespace repex::host {

class PageSource {
public:
    virtual ~PageSource() = default;

    // Pages ready to show, numbered from 1.
    virtual int PageCount() const = 0;
    // True when no more pages will come (done, stopped or failed).
    virtual bool Finished() const = 0;
    // The definition of a ready page.
    virtual TppPageDef PageDef(int pageNo) const = 0;
    // A copy of a ready page; any thread, with the engine lock held.
    virtual std::unique_ptr<TppPage> LoadPage(int pageNo) const = 0;

    // Pages were added or the source finished.
    sigc::signal<void()>& SignalChanged() { return changed_; }

private:
    sigc::signal<void()> changed_;
};

} // namespace repex::host
