// The designer's edits of a template, without any window: adding, moving,
// resizing, aligning, sizing, deleting, copying, pasting and reordering
// components, and band heights. Each works on the model through the paths of
// design_layout.h and returns the components it leaves selected; the
// window wraps each in one undo step.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "designer/design_layout.h"
#include "engine/data/data_set.h"
#include "engine/template/report_template.h"

namespace repex::designer {

// The nearest multiple of grid (micrometres; grid 0: value itself).
int Snap(int value, int grid);

// A new component of the kind at (left, top) in the band, with a size and a
// content that shows what it is (a label says "Label", a DB text names the
// field). Its name is the kind's and a number no other component has.
ComponentRef AddComponent(ReportTemplate& t, const BandPath& band, ComponentKind kind, int left,
                          int top, const std::string& field = "");

void MoveComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs, int dx, int dy);
// Moves a component into another band (at the end of its drawing order).
ComponentRef MoveToBand(ReportTemplate& t, const ComponentRef& ref, const BandPath& band, int left,
                        int top);
void SetBounds(ReportTemplate& t, const ComponentRef& ref, int left, int top, int width,
               int height);

enum class Alignment { Lefts, Rights, Tops, Bottoms, HorizontalCentres, VerticalCentres };
// Aligns every component with the first one of refs.
void AlignComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs, Alignment how);
// Gives every component the width (height) of the first one.
void SameWidth(ReportTemplate& t, const std::vector<ComponentRef>& refs);
void SameHeight(ReportTemplate& t, const std::vector<ComponentRef>& refs);

void DeleteComponents(ReportTemplate& t, const std::vector<ComponentRef>& refs);
// Copies, sub-reports included; a copy writes as a new component.
std::vector<ComponentTemplate> CopyComponents(ReportTemplate& t,
                                              const std::vector<ComponentRef>& refs);
// Pastes into the band, moved by offset, with names of their own.
std::vector<ComponentRef> PasteComponents(ReportTemplate& t, const BandPath& band,
                                          const std::vector<ComponentTemplate>& clip, int offset);

// Drawn last (on top) or first, keeping their order among themselves.
std::vector<ComponentRef> BringToFront(ReportTemplate& t, const std::vector<ComponentRef>& refs);
std::vector<ComponentRef> SendToBack(ReportTemplate& t, const std::vector<ComponentRef>& refs);

void SetBandHeight(ReportTemplate& t, const BandPath& band, int height);

// Adds the band (10 mm high) or takes it away; a band that holds components
// stays (false), as does the last of title, detail and summary (the loader
// needs one). section: the sub-report whose band it is (its SubReports
// path; empty: the report's own).
bool ToggleBand(ReportTemplate& t, BandKind kind, const BandPath& section = {});

// The component a field dropped on a band becomes: by the field's type (a
// memo field a DB memo, a picture a DB image, a boolean a DB check box, any
// other a DB text), or the kind asked for.
ComponentKind KindForField(FieldType type);

struct FieldDrop {
    std::string Pipeline, Field;
    FieldType Type = FieldType::String;
    std::optional<ComponentKind> Kind; // empty: by type
    bool WithLabel = false;            // a label naming the field at its left
    int Characters = 0;                // a text field's declared width (0: not known)
};

// Adds the component a dropped field becomes at (left, top) of the band
// (and its label first, the component after it), inside the band: placed
// higher when it would hang below the band's lower edge, the band made
// taller when it is higher than the band. A DB calculation sums a numeric
// field (counts another) and starts again with the group of a group band,
// with each page in a page footer; a chart charts a numeric field's values
// and counts the records of each value of another. A DB text is as wide as the field's
// declared characters (2 mm each, 15 to 80 mm). The pipeline is named only when it is
// not the band's own. Returns what it added, the field's component last.
std::vector<ComponentRef> DropField(ReportTemplate& t, const BandPath& band, const FieldDrop& drop,
                                    int left, int top);

// Moves top up so a component of that height stays inside the band
// (never above 0).
int KeepInBand(const BandTemplate& band, int top, int height);

// A group's field, its options and which of its bands it has.
struct GroupSettings {
    std::string Field;
    std::string Pipeline; // empty: the section's
    bool StartOnNewPage = false, KeepTogether = false, ResetPageNumbers = false,
         ReprintHeader = false;
    bool Header = true, Footer = true;
};
GroupSettings SettingsOf(const GroupTemplate& g);

// Group edits in the section `section` names (its SubReports path; empty:
// the report). Each returns what stopped it (nothing changed), or "".
// A new group goes inside the others (innermost), its bands 8 mm high.
std::string AddGroup(ReportTemplate& t, const BandPath& section, const GroupSettings& settings);
// A band that holds components is not taken away by clearing Header or
// Footer.
std::string SetGroup(ReportTemplate& t, const BandPath& section, int group,
                     const GroupSettings& settings);
// Takes the group and its bands' components away; refused while a
// calculation starts again with it.
std::string RemoveGroup(ReportTemplate& t, const BandPath& section, int group);
// Moves the group delta places out (negative) or in among the groups.
std::string MoveGroup(ReportTemplate& t, const BandPath& section, int group, int delta);

// A name no component of the template has: base followed by a number.
std::string UniqueName(ReportTemplate& t, const std::string& base);

} // namespace repex::designer
