/*
 * Carries out the designer's edits in place on a ReportTemplate, finding components through refs
 * made of a band path and an index. Nothing here records undo; that comes from running the edit
 * inside DesignDocument::Change(). Since a ref is only a position, edits that add components or
 * change their place in a band's list return the new refs. A dropped field goes through
 * AddComponent and is then adjusted to its type and band. Group edits return an empty string on
 * success and the reason otherwise, and AddGroup finishes through SetGroup.
 */
#include "designer/design_edits.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/ascii.h"
#include "viewer/preview_report.h"

namespace repex::designer {

namespace {

// Goes down into sub-reports and reads bands whether or not they are present, so a name counts as
// taken wherever in the template it occurs.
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
    // CopyReportTemplate works on a whole template, so the section travels as the Main of a
    // temporary one. Assigning s alone would still share the sub-reports nested in it, as they are
    // held by shared pointer.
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
    // The map's key is the band's position in bands, which grows alongside it. Refs to A3, B0 and
    // A1 give bands {A, B} and the map {0: 1, 3; 1: 0}.
    std::map<int, std::vector<int>> out;
    for (const ComponentRef& r : refs) {
        auto it = std::find(bands.begin(), bands.end(), r.Band);
        int key = static_cast<int>(it - bands.begin());
        if (it == bands.end()) bands.push_back(r.Band);
        out[key].push_back(r.Index);
    }
    for (auto& [k, v] : out) {
        std::sort(v.begin(), v.end());
        // A component named twice in refs must count once, or a deletion would also take its
        // neighbour.
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return out;
}

// Splits each band's components into chosen and rest, keeping the order within both, and joins
// them again. With A B C D and refs 1 and 3, front gives A C B D and returns refs 2 and 3; back
// gives B D A C and returns 0 and 1. The result is grouped by band, not in the order of refs.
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
        // The index where the moved block begins: after all the others for front, at 0 for back.
        const int first = front ? static_cast<int>(rest.size()) : 0;
        // What is left in the list are moved-from components, which must go before the two parts
        // are put back.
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

// Sizes are in micrometres: a kind without a case of its own starts 25 mm wide and 5 mm high.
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
    case ComponentKind::Chart:
        return {100000, 60000};
    default:
        return {25000, 5000};
    }
}

// Turns the kind's element name into the stem of a component name. An element name dbText, for
// instance, would pass through DbText to DBText, to which UniqueName then adds a number.
std::string BaseName(ComponentKind kind) {
    std::string n = ComponentElementName(kind);
    if (!n.empty()) n[0] = ToUpperAscii(n[0]);
    if (n.rfind("Db", 0) == 0) n = "DB" + n.substr(2);
    return n;
}

} // namespace

// Rounds to the nearest multiple of grid, halves away from zero: with a grid of 500, 1250 becomes
// 1500 and -1250 becomes -1500. A grid of zero or less turns snapping off, which also avoids
// dividing by zero.
int Snap(int value, int grid) {
    if (grid <= 0) return value;
    return static_cast<int>(std::lround(static_cast<double>(value) / grid)) * grid;
}

// Takes the lowest free number, so with Label1 and Label3 in use the next is Label2. The
// comparison is case-sensitive.
std::string UniqueName(ReportTemplate& t, const std::string& base) {
    std::set<std::string> names;
    CollectNames(t.Main, names);
    for (int n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (!names.count(name)) return name;
    }
}

// The band must resolve, so callers check it first as DropField does. The component is appended,
// which makes it the last in the band's order, the place BringToFront would give it. The position
// is used as given, without snapping or clamping.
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
        // Without a field there is nothing to add up, so the calculation counts. DropField later
        // chooses again by the field's type.
        c.Function = field.empty() ? CalcFunction::Count : CalcFunction::Sum;
        break;
    case ComponentKind::Chart: {
        // A bar chart of one series: the field's values (a count of the
        // records without one), which the template then takes further.
        ChartSeriesTemplate series;
        series.Name = field.empty() ? "Records" : field;
        series.Value = field.empty() ? "1" : field;
        c.Chart.Series.push_back(std::move(series));
        break;
    }
    case ComponentKind::SubReport: {
        auto section = std::make_shared<ReportSection>();
        section->Pipeline = "DBPipeline3";
        // The new section gets a detail band 5 mm high from the start, so it has a band that can
        // take components.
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

// Left may become negative, but Top stops at 0 for each component by itself. Tops of 1000 and 3000
// moved by -2000 end at 0 and 1000, so the distance between them shrinks.
void MoveComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs, int dx, int dy) {
    for (const ComponentRef& r : refs)
        if (ComponentTemplate* c = ResolveComponent(t, r)) {
            c->Left += dx;
            c->Top = std::max(0, c->Top + dy);
        }
}

// Returns the new ref, or the old one when the move is refused: a sub-report may only go into a
// detail band. Taking the component out lowers the index of those after it in the source band, so
// other refs to that band are stale afterwards. Within one band the component becomes the last.
ComponentRef MoveToBand(ReportTemplate& t, const ComponentRef& ref, const BandPath& band, int left,
                        int top) {
    ComponentTemplate* c = ResolveComponent(t, ref);
    BandTemplate* from = ResolveBand(t, ref.Band);
    BandTemplate* to = ResolveBand(t, band);
    if (!c || !to || (c->Kind == ComponentKind::SubReport && band.Slot.Kind != BandKind::Detail))
        return ref;
    // Moved out before the erase, which destroys the element c points to and shifts the ones
    // behind it.
    ComponentTemplate moved = std::move(*c);
    from->Components.erase(from->Components.begin() + ref.Index);
    moved.Left = left;
    moved.Top = std::max(0, top);
    to = ResolveBand(t, band); // the erase may have moved a sub-report's bands
    if (!to) return ref;
    to->Components.push_back(std::move(moved));
    return {band, static_cast<int>(to->Components.size()) - 1};
}

// Negative top, width and height become 0, while left may be negative. The band's height is not
// considered, so the component may reach below its band.
void SetBounds(ReportTemplate& t, const ComponentRef& ref, int left, int top, int width,
               int height) {
    if (ComponentTemplate* c = ResolveComponent(t, ref)) {
        c->Left = left;
        c->Top = std::max(0, top);
        c->Width = std::max(0, width);
        c->Height = std::max(0, height);
    }
}

// The first ref is the anchor and stays put; the others are aligned to it. Which component was
// selected first therefore decides the result.
void AlignComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs, Alignment how) {
    if (refs.size() < 2) return;
    const ComponentTemplate* first = ResolveComponent(t, refs[0]);
    if (!first) return;
    // A copy, so the reference values stay fixed while components are being changed.
    const ComponentTemplate anchor = *first;
    for (size_t i = 1; i < refs.size(); ++i) {
        ComponentTemplate* c = ResolveComponent(t, refs[i]);
        if (!c) continue;
        switch (how) {
        case Alignment::Lefts:
            c->Left = anchor.Left;
            break;
        case Alignment::Rights:
            // With an anchor at 10000, 30000 wide, a component 5000 wide gets Left 35000; centring
            // it horizontally below gives 10000 + 25000 / 2 = 22500.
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

// The first ref sets the width for the rest, as the anchor does in AlignComponents.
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

// Indexes are gathered per band before anything is erased, since each erase changes the positions
// behind it.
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
        // Runs from the highest index down: with 1 and 3 chosen, erasing 3 first leaves 1 where it
        // was. Indexes outside the list are passed over.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
            if (*it >= 0 && *it < static_cast<int>(b->Components.size()))
                b->Components.erase(b->Components.begin() + *it);
    }
}

// The copies come in the order of refs; a ref that no longer resolves is left out.
std::vector<ComponentTemplate> CopyComponents(ReportTemplate& t,
                                              const std::vector<ComponentRef>& refs) {
    std::vector<ComponentTemplate> out;
    for (const ComponentRef& r : refs)
        if (const ComponentTemplate* c = ResolveComponent(t, r)) {
            ComponentTemplate copy = *c;
            // Copying a component copies only the pointer to its sub-report, so without this a
            // later edit of the report would also change the clipboard.
            if (copy.SubReport) copy.SubReport = CopySubReport(*copy.SubReport);
            ForgetSource(copy);
            out.push_back(std::move(copy));
        }
    return out;
}

// Returns refs to what was pasted, which can be fewer than the clip holds, because sub-reports are
// skipped outside a detail band.
std::vector<ComponentRef> PasteComponents(ReportTemplate& t, const BandPath& band,
                                          const std::vector<ComponentTemplate>& clip, int offset) {
    std::vector<ComponentRef> out;
    BandTemplate* b = ResolveBand(t, band);
    if (!b) return out;
    for (const ComponentTemplate& source : clip) {
        if (source.Kind == ComponentKind::SubReport && band.Slot.Kind != BandKind::Detail) continue;
        ComponentTemplate c = source;
        // Copied once more here, so pasting the same clip twice gives two separate sections.
        if (c.SubReport) c.SubReport = CopySubReport(*c.SubReport);
        ForgetSource(c);
        // Each component is in the band before the next name is chosen, so two labels in one paste
        // get different numbers.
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

// Components are left as they are, even when the new height no longer covers them.
void SetBandHeight(ReportTemplate& t, const BandPath& band, int height) {
    if (BandTemplate* b = ResolveBand(t, band)) b->Height = std::max(0, height);
}

// Only the sub-report part of section is used; its slot is replaced by kind. The result is true
// when the band was switched on or off, and false when the path does not resolve or the band has
// to stay.
bool ToggleBand(ReportTemplate& t, BandKind kind, const BandPath& section) {
    BandPath path;
    path.SubReports = section.SubReports;
    path.Slot.Kind = kind;
    BandTemplate* b = ResolveBand(t, path);
    const ReportSection* s = SectionOf(t, path);
    if (!b || !s) return false;
    if (!b->Present) {
        b->Present = true;
        b->Kind = kind;
        b->Height = 10000;
        return true;
    }
    if (!b->Components.empty()) return false;
    // The flags add up as 0 or 1. With Detail as the only one of the three present, bodies is 1
    // and Detail cannot be switched off, while an empty page header still can.
    const int bodies = s->Title.Present + s->Detail.Present + s->Summary.Present;
    const bool body =
        kind == BandKind::Title || kind == BandKind::Detail || kind == BandKind::Summary;
    if (body && bodies == 1) return false;
    *b = BandTemplate();
    // The fresh BandTemplate has lost the band's settings, its kind included.
    b->Kind = kind;
    return true;
}

ComponentKind KindForField(FieldType type) {
    switch (type) {
    case FieldType::Memo:
        return ComponentKind::DBMemo;
    case FieldType::Graphic:
    case FieldType::Blob:
        return ComponentKind::DBImage;
    case FieldType::Boolean:
        return ComponentKind::DBCheckBox;
    default:
        return ComponentKind::DBText;
    }
}

// In a band 10000 high, a component 5000 high asked for at 8000 goes to 5000. One taller than the
// band goes to 0 and reaches past its lower edge.
int KeepInBand(const BandTemplate& band, int top, int height) {
    return std::max(0, std::min(top, band.Height - height));
}

// Returns the new refs, the label first if there is one, or an empty list when the band does not
// resolve or the kind is a sub-report. An explicit kind in the drop wins over the one its field
// type suggests.
std::vector<ComponentRef> DropField(ReportTemplate& t, const BandPath& band, const FieldDrop& drop,
                                    int left, int top) {
    std::vector<ComponentRef> added;
    const ReportSection* section = SectionOf(t, band);
    if (!ResolveBand(t, band) || !section) return added;
    const ComponentKind kind = drop.Kind.value_or(KindForField(drop.Type));
    if (kind == ComponentKind::SubReport) return added;
    // The component names a pipeline only when the field comes from another one than its
    // section's.
    const bool own = drop.Pipeline.empty() || EqualsIgnoringCase(drop.Pipeline, section->Pipeline);
    int x = left;
    if (drop.WithLabel) {
        ComponentRef label = AddComponent(t, band, ComponentKind::Label, x, top);
        ComponentTemplate* c = ResolveComponent(t, label);
        c->Text = drop.Field;
        // Leaves 1 mm between the two: a label 25000 wide puts the field at left + 26000. The
        // width is read now because the next AddComponent may reallocate the list and leave c
        // dangling.
        x += c->Width + 1000;
        added.push_back(label);
    }
    ComponentRef ref = AddComponent(t, band, kind, x, top, drop.Field);
    ComponentTemplate* c = ResolveComponent(t, ref);
    if (!own) c->Pipeline = drop.Pipeline;
    if (kind == ComponentKind::DBCalc) {
        // AddComponent set Sum merely because a field was given; here the type decides. A count
        // needs no field, so it is cleared.
        c->Function = IsNumeric(drop.Type) ? CalcFunction::Sum : CalcFunction::Count;
        if (c->Function == CalcFunction::Count) c->Field.clear();
        if (band.Slot.Kind == BandKind::GroupHeader || band.Slot.Kind == BandKind::GroupFooter) {
            c->Reset = CalcReset::Group;
            // The calculation restarts with the group whose band it was dropped in, tied to that
            // group by its field name. RenameResets keeps that name current when the group's field
            // changes.
            c->ResetGroup = section->Groups[band.Slot.Group].Field;
        } else if (band.Slot.Kind == BandKind::PageFooter ||
                   band.Slot.Kind == BandKind::PageHeader) {
            c->Reset = CalcReset::Page;
        }
        if (IsNumeric(drop.Type)) c->Style.Alignment = TTextAlignment::taRightJustified;
    } else if (kind == ComponentKind::Chart && !IsNumeric(drop.Type)) {
        // A text field as a chart: how many records have each value.
        c->Chart.Series[0] = {drop.Field, "1", std::nullopt, 0};
        c->Chart.GroupBy = drop.Field;
    } else if (kind == ComponentKind::DBText && IsNumeric(drop.Type)) {
        c->Style.Alignment = TTextAlignment::taRightJustified;
    } else if (kind == ComponentKind::DBText && drop.Characters > 0) {
        // Allows 2 mm a character between 15 and 80 mm: 5 characters give 15000, 20 give 40000 and
        // 100 give 80000.
        c->Width = std::clamp(drop.Characters * 2000, 15000, 80000);
    }
    added.push_back(ref);
    // Inside the band: taller where it must be, else placed higher.
    BandTemplate* b = ResolveBand(t, band);
    // The band grows only to the tallest new component, not to where that was dropped. A field
    // 5000 high dropped at 2000 in a band 3000 high makes the band 5000 and moves the field to 0.
    int tallest = 0;
    for (const ComponentRef& r : added)
        tallest = std::max(tallest, ResolveComponent(t, r)->Height);
    if (b->Height < tallest) b->Height = tallest;
    for (const ComponentRef& r : added) {
        ComponentTemplate* a = ResolveComponent(t, r);
        a->Top = KeepInBand(*b, a->Top, a->Height);
    }
    return added;
}

// The counterpart of SetGroup: for a group with a field, handing these values back unchanged
// leaves it as it is.
GroupSettings SettingsOf(const GroupTemplate& g) {
    GroupSettings s;
    s.Field = g.Field;
    s.Pipeline = g.Pipeline;
    s.StartOnNewPage = g.StartOnNewPage;
    s.KeepTogether = g.KeepTogether;
    s.ResetPageNumbers = g.ResetPageNumbers;
    s.ReprintHeader = g.ReprintHeader;
    s.Header = g.Header.Present;
    s.Footer = g.Footer.Present;
    return s;
}

namespace {

// Returns early when nothing changes, so an existing band keeps its height and components.
// Otherwise the band starts again empty, which is why SetGroup first refuses to switch off one
// that holds components.
void SetGroupBand(BandTemplate& b, BandKind kind, bool present) {
    if (present == b.Present) return;
    b = BandTemplate();
    b.Kind = kind;
    b.Present = present;
    b.Height = present ? 8000 : 0;
}

// Whether a calculation of the section (or its sub-reports) starts again
// with the group of this field.
bool ResetsBy(const ReportSection& s, const std::string& field) {
    auto inBand = [&](const BandTemplate& b) {
        for (const ComponentTemplate& c : b.Components) {
            if (c.Kind == ComponentKind::DBCalc && c.Reset == CalcReset::Group &&
                EqualsIgnoringCase(c.ResetGroup, field))
                return true;
            // Calculations inside sub-reports count as well, at whatever depth.
            if (c.SubReport && ResetsBy(*c.SubReport, field)) return true;
        }
        return false;
    };
    for (const BandTemplate* b : {&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary})
        if (inBand(*b)) return true;
    for (const GroupTemplate& g : s.Groups)
        if (inBand(g.Header) || inBand(g.Footer)) return true;
    return false;
}

// Visits the same bands and sub-reports as ResetsBy and compares names the same way, so a
// calculation that would block removing a group also follows a change of its field.
void RenameResets(ReportSection& s, const std::string& from, const std::string& to) {
    auto inBand = [&](BandTemplate& b) {
        for (ComponentTemplate& c : b.Components) {
            if (c.Kind == ComponentKind::DBCalc && c.Reset == CalcReset::Group &&
                EqualsIgnoringCase(c.ResetGroup, from))
                c.ResetGroup = to;
            if (c.SubReport) RenameResets(*c.SubReport, from, to);
        }
    };
    for (BandTemplate* b : {&s.Title, &s.PageHeader, &s.Detail, &s.PageFooter, &s.Summary})
        inBand(*b);
    for (GroupTemplate& g : s.Groups) {
        inBand(g.Header);
        inBand(g.Footer);
    }
}

std::string CheckGroupSettings(const GroupSettings& settings) {
    if (settings.Field.empty()) return "A group needs the field it groups by";
    return "";
}

} // namespace

std::string AddGroup(ReportTemplate& t, const BandPath& section, const GroupSettings& settings) {
    ReportSection* s = SectionOf(t, section);
    if (!s) return "There is no such sub-report";
    // Checked before the group is appended, so a refusal leaves no unfinished group behind.
    if (std::string problem = CheckGroupSettings(settings); !problem.empty()) return problem;
    GroupTemplate g;
    // Appended last, which makes it the innermost group. SetGroup then has no ground to refuse,
    // since the field is known to be set and the new bands hold nothing.
    s->Groups.push_back(std::move(g));
    return SetGroup(t, section, static_cast<int>(s->Groups.size()) - 1, settings);
}

// All checks come before the first write, so a refused change leaves the template untouched.
std::string SetGroup(ReportTemplate& t, const BandPath& section, int group,
                     const GroupSettings& settings) {
    ReportSection* s = SectionOf(t, section);
    if (!s || group < 0 || group >= static_cast<int>(s->Groups.size()))
        return "There is no such group";
    if (std::string problem = CheckGroupSettings(settings); !problem.empty()) return problem;
    GroupTemplate& g = s->Groups[group];
    if ((!settings.Header && !g.Header.Components.empty()) ||
        (!settings.Footer && !g.Footer.Components.empty()))
        return "The band stays: it holds components";
    // The calculations that start again with the group follow its field.
    if (!g.Field.empty() && !EqualsIgnoringCase(g.Field, settings.Field))
        RenameResets(*s, g.Field, settings.Field);
    // Assigned only after the renaming above, which needs the old field name.
    g.Field = settings.Field;
    g.Pipeline = settings.Pipeline;
    g.StartOnNewPage = settings.StartOnNewPage;
    g.KeepTogether = settings.KeepTogether;
    g.ResetPageNumbers = settings.ResetPageNumbers;
    g.ReprintHeader = settings.ReprintHeader;
    SetGroupBand(g.Header, BandKind::GroupHeader, settings.Header);
    SetGroupBand(g.Footer, BandKind::GroupFooter, settings.Footer);
    return "";
}

std::string RemoveGroup(ReportTemplate& t, const BandPath& section, int group) {
    ReportSection* s = SectionOf(t, section);
    if (!s || group < 0 || group >= static_cast<int>(s->Groups.size()))
        return "There is no such group";
    const std::string field = s->Groups[group].Field;
    // The group is taken out before the search so that calculations in its own bands, which go
    // with it, do not block the removal. If one elsewhere still resets by the field, the group
    // returns to the same index.
    GroupTemplate removed = std::move(s->Groups[group]);
    s->Groups.erase(s->Groups.begin() + group);
    if (ResetsBy(*s, field)) {
        s->Groups.insert(s->Groups.begin() + group, std::move(removed));
        return "A calculation starts again with this group: change its reset first";
    }
    return "";
}

// Index 0 is the outermost group, so a negative delta moves outwards. The header and footer travel
// with their group, but band paths hold the group's index and afterwards lead to the other group's
// bands.
std::string MoveGroup(ReportTemplate& t, const BandPath& section, int group, int delta) {
    ReportSection* s = SectionOf(t, section);
    if (!s || group < 0 || group >= static_cast<int>(s->Groups.size()))
        return "There is no such group";
    const int to = group + delta;
    if (to < 0 || to >= static_cast<int>(s->Groups.size()))
        return delta < 0 ? "The group is the outermost" : "The group is the innermost";
    // Exchanges the two groups; with a delta beyond one step, those in between stay where they
    // are.
    std::swap(s->Groups[group], s->Groups[to]);
    return "";
}

} // namespace repex::designer
