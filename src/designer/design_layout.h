// Where the designer shows each band of a template: the bands in report
// order (title, page header, group headers, detail, group footers, page
// footer, summary), each sub-report's bands after the band that holds it,
// stacked down the layout surface with a caption strip above each. A band is
// named by a path through the model, so it can be found again in a copy of
// the template (an undo step) where pointers would not hold.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/template/report_template.h"

namespace repex::designer {

// One band slot of a section: the kind, and for group bands the group.
struct BandSlot {
    BandKind Kind = BandKind::Detail;
    int Group = -1;
    bool operator==(const BandSlot&) const = default;
};

// A band: the sub-reports to descend through (each the band slot holding
// it and its component index there), then the slot in that section.
struct BandPath {
    std::vector<std::pair<BandSlot, int>> SubReports;
    BandSlot Slot;
    bool operator==(const BandPath&) const = default;
};

// A component: its band and its index in the band's drawing order.
struct ComponentRef {
    BandPath Band;
    int Index = 0;
    bool operator==(const ComponentRef&) const = default;
};

ReportSection* SectionOf(ReportTemplate& t, const BandPath& path);
BandTemplate* ResolveBand(ReportTemplate& t, const BandPath& path);
ComponentTemplate* ResolveComponent(ReportTemplate& t, const ComponentRef& ref);

// The caption strip above each band, in micrometres.
constexpr int kCaptionHeight = 4000;

struct DesignBand {
    BandPath Path;
    std::string Caption; // "Detail", "Group header: PROVIDER_ID", "Invoices: Detail"
    int Top = 0;         // of the band's drawing area (below its caption), micrometres
    int Height = 0;
    int Left = 0; // sub-report bands start at the sub-report's left
};

// The bands present in the template, top to bottom.
std::vector<DesignBand> LayOutBands(ReportTemplate& t);

// The height of everything laid out.
int DesignHeight(const std::vector<DesignBand>& bands);

} // namespace repex::designer
