/*
 * Copies a band's items so that they can still be used after the page is gone. The constructor
 * copies the items, then, if asked, their draw commands, and points the items at those copies. If
 * one command cannot be copied, no item is redirected and the page is still needed.
 */
#include "export/framework/page_items.h"

#include <typeinfo>

#include "device/draw_chart.h"

namespace repex {

namespace {

template <class T> std::unique_ptr<TppDrawCommand> CopyAs(const TppDrawCommand& c) {
    // The exact type is compared, so an object of a derived class is refused rather than sliced.
    if (typeid(c) != typeid(T)) return nullptr;
    return std::make_unique<T>(static_cast<const T&>(c));
}

} // namespace

std::unique_ptr<TppDrawCommand> CopyOfDrawCommand(const TppDrawCommand& c) {
    for (auto copy :
         {CopyAs<TppDrawText>, CopyAs<TppDrawLine>, CopyAs<TppDrawShape>, CopyAs<TppDrawImage>,
          CopyAs<TppDrawRichText>, CopyAs<TppDrawBarCode>, CopyAs<TppDrawChart>})
        if (auto made = copy(c)) return made;
    return nullptr;
}

PageItems::PageItems(const TReportBand& band, bool ownCommands) {
    items_.reserve(band.size());
    for (const TReportItem* item : band)
        items_.push_back(*item);
    needsPage_ = !ownCommands;
    if (needsPage_) return;
    std::vector<std::unique_ptr<TppDrawCommand>> copies;
    copies.reserve(items_.size());
    for (const TReportItem& item : items_) {
        // A text's normalized copy is the item's own already.
        if (item.DrawCommand == nullptr || item.DrawCommand == item.Normalized.get()) {
            // A null keeps copies[i] in step with items_[i].
            copies.push_back(nullptr);
            continue;
        }
        copies.push_back(CopyOfDrawCommand(*item.DrawCommand));
        if (!copies.back()) {
            needsPage_ = true; // a kind this cannot copy: used while the page is there
            return;
        }
    }
    // Items are redirected only once every copy has succeeded; the early return above frees its
    // copies while no item points at them.
    for (size_t i = 0; i < items_.size(); ++i)
        if (copies[i]) items_[i].DrawCommand = copies[i].get();
    commands_ = std::move(copies);
}

TReportBand PageItems::Band() {
    TReportBand band;
    band.reserve(items_.size());
    for (TReportItem& item : items_)
        band.push_back(&item);
    return band;
}

} // namespace repex
