// The designer's edits of a template, without any window: adding, moving,
// resizing, aligning, sizing, deleting, copying, pasting and reordering
// components, and band heights. Each works on the model through the paths of
// design_layout.h and returns the components it leaves selected; the
// window wraps each in one undo step.
#pragma once

#include <string>
#include <vector>

#include "designer/design_layout.h"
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
// needs one).
bool ToggleBand(ReportTemplate& t, BandKind kind);

// A name no component of the template has: base followed by a number.
std::string UniqueName(ReportTemplate& t, const std::string& base);

} // namespace repex::designer
