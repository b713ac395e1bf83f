/*
 * Turns paths into bands and components, and lays the present bands out from top to bottom. Both
 * walks rest on BandOf(), which maps a slot to the band in one section. Resolving goes from
 * section to section along the path and gives null when a step does not fit; laying out recurses
 * into sub-reports and records the path to each band as it goes. The pointers reach into the
 * template's vectors, so resolve again after adding or removing components.
 */
#include "designer/design_layout.h"

namespace repex::designer {

namespace {

BandTemplate* BandOf(ReportSection& s, const BandSlot& slot) {
    switch (slot.Kind) {
    case BandKind::Title:
        return &s.Title;
    case BandKind::PageHeader:
        return &s.PageHeader;
    case BandKind::Detail:
        return &s.Detail;
    case BandKind::PageFooter:
        return &s.PageFooter;
    case BandKind::Summary:
        return &s.Summary;
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
        // A path may be older than the template, so the group number is checked and null returned
        // when there is no such group.
        if (slot.Group < 0 || slot.Group >= static_cast<int>(s.Groups.size())) return nullptr;
        return slot.Kind == BandKind::GroupHeader ? &s.Groups[slot.Group].Header
                                                  : &s.Groups[slot.Group].Footer;
    }
    return nullptr;
}

std::string KindCaption(const BandSlot& slot, const ReportSection& s) {
    switch (slot.Kind) {
    case BandKind::Title:
        return "Title";
    case BandKind::PageHeader:
        return "Page header";
    case BandKind::Detail:
        return "Detail";
    case BandKind::PageFooter:
        return "Page footer";
    case BandKind::Summary:
        return "Summary";
    case BandKind::GroupHeader:
        // Indexes the groups unchecked: the slot must be one BandOf() has already found, as it is
        // in LayOutSection().
        return "Group header: " + s.Groups[slot.Group].Field;
    case BandKind::GroupFooter:
        return "Group footer: " + s.Groups[slot.Group].Field;
    }
    return {};
}

void LayOutSection(ReportSection& s, const std::vector<std::pair<BandSlot, int>>& prefix,
                   const std::string& captionPrefix, int left, std::vector<DesignBand>& out,
                   int& y) {
    std::vector<BandSlot> order;
    order.push_back({BandKind::Title});
    order.push_back({BandKind::PageHeader});
    for (int g = 0; g < static_cast<int>(s.Groups.size()); ++g)
        order.push_back({BandKind::GroupHeader, g});
    order.push_back({BandKind::Detail});
    // Footers run the other way round, so groups nest: with two groups the order is header 0,
    // header 1, detail, footer 1, footer 0.
    for (int g = static_cast<int>(s.Groups.size()) - 1; g >= 0; --g)
        order.push_back({BandKind::GroupFooter, g});
    order.push_back({BandKind::PageFooter});
    order.push_back({BandKind::Summary});
    for (const BandSlot& slot : order) {
        BandTemplate* b = BandOf(s, slot);
        if (!b || !b->Present) continue;
        DesignBand d;
        d.Path.SubReports = prefix;
        d.Path.Slot = slot;
        d.Caption = captionPrefix + KindCaption(slot, s);
        // y is the bottom of everything placed so far and is shared by the whole recursion. From
        // 0, a title 10000 high gets Top 4000 and leaves y at 14000, so the next band starts at
        // 18000.
        d.Top = y + kCaptionHeight;
        d.Height = b->Height;
        d.Left = left;
        y = d.Top + d.Height;
        out.push_back(d);
        for (int i = 0; i < static_cast<int>(b->Components.size()); ++i) {
            ComponentTemplate& c = b->Components[i];
            if (c.Kind != ComponentKind::SubReport || !c.SubReport) continue;
            auto path = prefix;
            path.emplace_back(slot, i);
            // The left offsets add up through nested sub-reports, but the caption names only the
            // innermost one.
            LayOutSection(*c.SubReport, path, (c.Name.empty() ? "Sub-report" : c.Name) + ": ",
                          left + c.Left, out, y);
        }
    }
}

} // namespace

ReportSection* SectionOf(ReportTemplate& t, const BandPath& path) {
    ReportSection* s = &t.Main;
    // An empty list of sub-reports leaves the main section as the result.
    for (const auto& [slot, index] : path.SubReports) {
        BandTemplate* b = BandOf(*s, slot);
        if (!b || index < 0 || index >= static_cast<int>(b->Components.size())) return nullptr;
        ComponentTemplate& c = b->Components[index];
        if (!c.SubReport) return nullptr;
        s = c.SubReport.get();
    }
    return s;
}

BandTemplate* ResolveBand(ReportTemplate& t, const BandPath& path) {
    ReportSection* s = SectionOf(t, path);
    return s ? BandOf(*s, path.Slot) : nullptr;
}

ComponentTemplate* ResolveComponent(ReportTemplate& t, const ComponentRef& ref) {
    BandTemplate* b = ResolveBand(t, ref.Band);
    if (!b || ref.Index < 0 || ref.Index >= static_cast<int>(b->Components.size())) return nullptr;
    return &b->Components[ref.Index];
}

std::vector<DesignBand> LayOutBands(ReportTemplate& t) {
    std::vector<DesignBand> out;
    int y = 0;
    LayOutSection(t.Main, {}, "", 0, out, y);
    return out;
}

int DesignHeight(const std::vector<DesignBand>& bands) {
    // Bands are stacked downwards, so the bottom of the last one is the height of all.
    return bands.empty() ? 0 : bands.back().Top + bands.back().Height;
}

} // namespace repex::designer
