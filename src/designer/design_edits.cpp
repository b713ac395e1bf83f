#include "designer/design_edits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/ascii.h"
#include "viewer/preview_report.h"

namespace repex::designer {

namespace {

void CollectNames(const ReportSection& s, std::set<std::string>& names) {
    for (const BandTemplate* b : {&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary}) {
        for (const ComponentTemplate& c : b->Components) {
            names.insert(c.Name);
            if (c.SubReport) CollectNames(*c.SubReport, names);
        }
    }
    for (const GroupTemplate& g : s.Groups)
        for (const BandTemplate* b : {&g.Header, &g.Footer})
            for (const ComponentTemplate& c : b->Components) {
                names.insert(c.Name);
                if (c.SubReport) CollectNames(*c.SubReport, names);
            }
}

// A sub-report's own copy, sharing nothing with the one copied.
std::shared_ptr<ReportSection> CopySubReport(const ReportSection& s) {
    ReportTemplate holder;
    holder.Main = s;
    return std::make_shared<ReportSection>(host::CopyReportTemplate(holder).Main);
}

// A component the designer makes, or copies: written as a new element.
void ForgetSource(ComponentTemplate& c) {
    c.Source = {};
    c.Line = 0;
}

// The refs of each band, grouped, indexes ascending.
std::map<int, std::vector<int>> IndexesByBand(const std::vector<ComponentRef>& refs,
                                              std::vector<BandPath>& bands) {
    std::map<int, std::vector<int>> out;
    for (const ComponentRef& r : refs) {
        auto it = std::find(bands.begin(), bands.end(), r.Band);
        int key = static_cast<int>(it - bands.begin());
        if (it == bands.end()) bands.push_back(r.Band);
        out[key].push_back(r.Index);
    }
    for (auto& [k, v] : out) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return out;
}

std::vector<ComponentRef> Reorder(ReportTemplate& t, const std::vector<ComponentRef>& refs,
                                  bool front) {
    std::vector<BandPath> bands;
    std::vector<ComponentRef> result;
    for (auto& [key, indexes] : IndexesByBand(refs, bands)) {
        BandTemplate* b = ResolveBand(t, bands[key]);
        if (!b) continue;
        std::vector<ComponentTemplate> moved, rest;
        std::set<int> chosen(indexes.begin(), indexes.end());
        for (int i = 0; i < static_cast<int>(b->Components.size()); ++i)
            (chosen.count(i) ? moved : rest).push_back(std::move(b->Components[i]));
        const int first = front ? static_cast<int>(rest.size()) : 0;
        b->Components.clear();
        auto append = [&](std::vector<ComponentTemplate>& v) {
            for (ComponentTemplate& c : v)
                b->Components.push_back(std::move(c));
        };
        if (front) {
            append(rest);
            append(moved);
        } else {
            append(moved);
            append(rest);
        }
        for (int i = 0; i < static_cast<int>(chosen.size()); ++i)
            result.push_back({bands[key], first + i});
    }
    return result;
}

struct DefaultSize {
    int Width, Height;
};

DefaultSize SizeOf(ComponentKind kind) {
    switch (kind) {
    case ComponentKind::Line:
        return {40000, 1000};
    case ComponentKind::Shape:
    case ComponentKind::Image:
    case ComponentKind::DBImage:
        return {20000, 15000};
    case ComponentKind::Memo:
    case ComponentKind::DBMemo:
    case ComponentKind::RichText:
    case ComponentKind::DBRichText:
        return {50000, 10000};
    case ComponentKind::BarCode:
    case ComponentKind::DBBarCode:
        return {40000, 10000};
    case ComponentKind::CheckBox:
    case ComponentKind::DBCheckBox:
        return {4000, 4000};
    case ComponentKind::SubReport:
        return {150000, 8000};
    default:
        return {25000, 5000};
    }
}

std::string BaseName(ComponentKind kind) {
    std::string n = ComponentElementName(kind);
    if (!n.empty()) n[0] = ToUpperAscii(n[0]);
    if (n.rfind("Db", 0) == 0) n = "DB" + n.substr(2);
    return n;
}

} // namespace

int Snap(int value, int grid) {
    if (grid <= 0) return value;
    return static_cast<int>(std::lround(static_cast<double>(value) / grid)) * grid;
}

std::string UniqueName(ReportTemplate& t, const std::string& base) {
    std::set<std::string> names;
    CollectNames(t.Main, names);
    for (int n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (!names.count(name)) return name;
    }
}

ComponentRef AddComponent(ReportTemplate& t, const BandPath& band, ComponentKind kind, int left,
                          int top, const std::string& field) {
    BandTemplate* b = ResolveBand(t, band);
    ComponentTemplate c = NewComponent(kind);
    c.Name = UniqueName(t, BaseName(kind));
    c.Left = left;
    c.Top = top;
    DefaultSize size = SizeOf(kind);
    c.Width = size.Width;
    c.Height = size.Height;
    switch (kind) {
    case ComponentKind::Label:
        c.Text = "Label";
        break;
    case ComponentKind::Memo:
        c.Text = "Memo";
        break;
    case ComponentKind::RichText:
        c.Text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Rich text\\par}";
        break;
    case ComponentKind::BarCode:
        c.Text = "12345678";
        break;
    case ComponentKind::DBCalc:
        c.Function = field.empty() ? CalcFunction::Count : CalcFunction::Sum;
        break;
    case ComponentKind::SubReport: {
        auto section = std::make_shared<ReportSection>();
        section->Pipeline = "DBPipeline3";
        section->Detail.Present = true;
        section->Detail.Kind = BandKind::Detail;
        section->Detail.Height = 5000;
        c.SubReport = section;
        break;
    }
    default:
        break;
    }
    if (c.IsDataAware() || kind == ComponentKind::DBCalc) c.Field = field;
    b->Components.push_back(std::move(c));
    return {band, static_cast<int>(b->Components.size()) - 1};
}

void MoveComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs, int dx, int dy) {
    for (const ComponentRef& r : refs)
        if (ComponentTemplate* c = ResolveComponent(t, r)) {
            c->Left += dx;
            c->Top = std::max(0, c->Top + dy);
        }
}

ComponentRef MoveToBand(ReportTemplate& t, const ComponentRef& ref, const BandPath& band, int left,
                        int top) {
    ComponentTemplate* c = ResolveComponent(t, ref);
    BandTemplate* from = ResolveBand(t, ref.Band);
    BandTemplate* to = ResolveBand(t, band);
    if (!c || !to || (c->Kind == ComponentKind::SubReport && band.Slot.Kind != BandKind::Detail))
        return ref;
    ComponentTemplate moved = std::move(*c);
    from->Components.erase(from->Components.begin() + ref.Index);
    moved.Left = left;
    moved.Top = std::max(0, top);
    to = ResolveBand(t, band); // the erase may have moved a sub-report's bands
    if (!to) return ref;
    to->Components.push_back(std::move(moved));
    return {band, static_cast<int>(to->Components.size()) - 1};
}

void SetBounds(ReportTemplate& t, const ComponentRef& ref, int left, int top, int width,
               int height) {
    if (ComponentTemplate* c = ResolveComponent(t, ref)) {
        c->Left = left;
        c->Top = std::max(0, top);
        c->Width = std::max(0, width);
        c->Height = std::max(0, height);
    }
}

void AlignComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs, Alignment how) {
    if (refs.size() < 2) return;
    const ComponentTemplate* first = ResolveComponent(t, refs[0]);
    if (!first) return;
    const ComponentTemplate anchor = *first;
    for (size_t i = 1; i < refs.size(); ++i) {
        ComponentTemplate* c = ResolveComponent(t, refs[i]);
        if (!c) continue;
        switch (how) {
        case Alignment::Lefts:
            c->Left = anchor.Left;
            break;
        case Alignment::Rights:
            c->Left = anchor.Left + anchor.Width - c->Width;
            break;
        case Alignment::Tops:
            c->Top = anchor.Top;
            break;
        case Alignment::Bottoms:
            c->Top = std::max(0, anchor.Top + anchor.Height - c->Height);
            break;
        case Alignment::HorizontalCentres:
            c->Left = anchor.Left + (anchor.Width - c->Width) / 2;
            break;
        case Alignment::VerticalCentres:
            c->Top = std::max(0, anchor.Top + (anchor.Height - c->Height) / 2);
            break;
        }
    }
}

void SameWidth(ReportTemplate& t, const std::vector<ComponentRef>& refs) {
    if (refs.empty()) return;
    const ComponentTemplate* first = ResolveComponent(t, refs[0]);
    if (!first) return;
    const int w = first->Width;
    for (const ComponentRef& r : refs)
        if (ComponentTemplate* c = ResolveComponent(t, r)) c->Width = w;
}

void SameHeight(ReportTemplate& t, const std::vector<ComponentRef>& refs) {
    if (refs.empty()) return;
    const ComponentTemplate* first = ResolveComponent(t, refs[0]);
    if (!first) return;
    const int h = first->Height;
    for (const ComponentRef& r : refs)
        if (ComponentTemplate* c = ResolveComponent(t, r)) c->Height = h;
}

void DeleteComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs) {
    std::vector<BandPath> bands;
    auto grouped = IndexesByBand(refs, bands);
    // Bands inside a sub-report that is deleted too are gone with it; take
    // the deepest bands first so the paths of the others still hold.
    std::vector<int> order;
    for (auto& [k, v] : grouped)
        order.push_back(k);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return bands[a].SubReports.size() > bands[b].SubReports.size();
    });
    for (int key : order) {
        BandTemplate* b = ResolveBand(t, bands[key]);
        if (!b) continue;
        const auto& indexes = grouped[key];
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
            if (*it >= 0 && *it < static_cast<int>(b->Components.size()))
                b->Components.erase(b->Components.begin() + *it);
    }
}

std::vector<ComponentTemplate> CopyComponents(ReportTemplate& t,
                                              const std::vector<ComponentRef>& refs) {
    std::vector<ComponentTemplate> out;
    for (const ComponentRef& r : refs)
        if (const ComponentTemplate* c = ResolveComponent(t, r)) {
            ComponentTemplate copy = *c;
            if (copy.SubReport) copy.SubReport = CopySubReport(*copy.SubReport);
            ForgetSource(copy);
            out.push_back(std::move(copy));
        }
    return out;
}

std::vector<ComponentRef> PasteComponents(ReportTemplate& t, const BandPath& band,
                                          const std::vector<ComponentTemplate>& clip, int offset) {
    std::vector<ComponentRef> out;
    BandTemplate* b = ResolveBand(t, band);
    if (!b) return out;
    for (const ComponentTemplate& source : clip) {
        if (source.Kind == ComponentKind::SubReport && band.Slot.Kind != BandKind::Detail) continue;
        ComponentTemplate c = source;
        if (c.SubReport) c.SubReport = CopySubReport(*c.SubReport);
        ForgetSource(c);
        c.Name = UniqueName(t, BaseName(c.Kind));
        c.Left += offset;
        c.Top += offset;
        b = ResolveBand(t, band);
        b->Components.push_back(std::move(c));
        out.push_back({band, static_cast<int>(b->Components.size()) - 1});
    }
    return out;
}

std::vector<ComponentRef> BringToFront(ReportTemplate& t, const std::vector<ComponentRef>& refs) {
    return Reorder(t, refs, true);
}

std::vector<ComponentRef> SendToBack(ReportTemplate& t, const std::vector<ComponentRef>& refs) {
    return Reorder(t, refs, false);
}

void SetBandHeight(ReportTemplate& t, const BandPath& band, int height) {
    if (BandTemplate* b = ResolveBand(t, band)) b->Height = std::max(0, height);
}

bool ToggleBand(ReportTemplate& t, BandKind kind) {
    BandPath path;
    path.Slot.Kind = kind;
    BandTemplate* b = ResolveBand(t, path);
    if (!b) return false;
    if (!b->Present) {
        b->Present = true;
        b->Kind = kind;
        b->Height = 10000;
        return true;
    }
    if (!b->Components.empty()) return false;
    const ReportSection& s = t.Main;
    const int bodies = s.Title.Present + s.Detail.Present + s.Summary.Present;
    const bool body =
        kind == BandKind::Title || kind == BandKind::Detail || kind == BandKind::Summary;
    if (body && bodies == 1) return false;
    *b = BandTemplate();
    b->Kind = kind;
    return true;
}

} // namespace repex::designer
