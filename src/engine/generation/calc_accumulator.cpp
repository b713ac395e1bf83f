/*
 * Keeps the running count, sum, minimum and maximum behind each calculated component. Components
 * are registered with Add, fed one record at a time through CountOnPage or RecordPrinted, cleared
 * by the reset that matches their scope, and read with Value and Type.
 */
#include "engine/generation/calc_accumulator.h"

#include "engine/template/template_element.h"

namespace repex {

void CalcAccumulator::Add(const CalcBinding& binding) {
    State s;
    s.Binding = binding;
    states_.push_back(std::move(s));
}

void CalcAccumulator::Reset(State& s) {
    s.Sum = 0;
    s.Count = 0;
    s.Min.reset();
    s.Max.reset();
}

void CalcAccumulator::ResetAll() {
    for (State& s : states_)
        Reset(s);
}

// Clears only totals that run over the whole report; page and group totals have their own resets.
void CalcAccumulator::ResetSection(const ReportSection& section) {
    for (State& s : states_)
        if (s.Binding.Section == &section && s.Binding.Component->Reset == CalcReset::Report)
            Reset(s);
}

void CalcAccumulator::ResetPage() {
    for (State& s : states_)
        if (s.Binding.Component->Reset == CalcReset::Page) Reset(s);
}

// Only totals tied to this group field are cleared, so those of other groups run on.
void CalcAccumulator::ResetGroup(const std::string& field) {
    for (State& s : states_)
        if (s.Binding.Component->Reset == CalcReset::Group &&
            EqualsIgnoringCase(s.Binding.Component->ResetGroup, field))
            Reset(s);
}

void CalcAccumulator::CountOnPage(const DataPipeline& pipeline) {
    Accumulate(pipeline, /*page=*/true);
}

void CalcAccumulator::RecordPrinted(const DataPipeline& pipeline) {
    Accumulate(pipeline, /*page=*/false);
}

void CalcAccumulator::Accumulate(const DataPipeline& pipeline, bool page) {
    for (State& s : states_) {
        if (s.Binding.Pipeline != &pipeline) continue;
        // Totals reset per page are fed by CountOnPage alone and the others by RecordPrinted
        // alone, so calling both for one record counts it once.
        if (page != (s.Binding.Component->Reset == CalcReset::Page)) continue;
        // Without a field the records themselves are counted.
        if (s.Binding.FieldIndex < 0) {
            ++s.Count;
            continue;
        }
        const FieldValue v = pipeline.Value(s.Binding.FieldIndex);
        if (std::holds_alternative<std::monostate>(v)) continue; // NULLs do not count
        ++s.Count;
        // A value that is not a number still counts and competes for minimum and maximum, but adds
        // nothing to the sum.
        if (auto n = NumberOf(v)) s.Sum += *n;
        if (!s.Min || CompareValues(v, *s.Min) < 0) s.Min = v;
        if (!s.Max || CompareValues(v, *s.Max) > 0) s.Max = v;
    }
}

const CalcAccumulator::State* CalcAccumulator::Find(const ComponentTemplate& component) const {
    for (const State& s : states_)
        if (s.Binding.Component == &component) return &s;
    return nullptr;
}

FieldValue CalcAccumulator::Value(const ComponentTemplate& component) const {
    const State* s = Find(component);
    if (!s) return {};
    switch (component.Function) {
    case CalcFunction::Count:
        return s->Count;
    case CalcFunction::Sum:
        if (IsIntegral(s->Binding.Type)) return static_cast<int64_t>(s->Sum);
        return s->Sum;
    case CalcFunction::Average:
        // Avoids dividing by zero; the result is an empty value. For 2, NULL and 4 the count is 2,
        // the sum 6 and the average 3.
        if (s->Count == 0) return {};
        return s->Sum / static_cast<double>(s->Count);
    case CalcFunction::Minimum:
        return s->Min ? *s->Min : FieldValue{};
    case CalcFunction::Maximum:
        return s->Max ? *s->Max : FieldValue{};
    }
    return {};
}

// Sum, minimum and maximum take the field's type; an unregistered component falls back to Double,
// except for Count.
FieldType CalcAccumulator::Type(const ComponentTemplate& component) const {
    const State* s = Find(component);
    switch (component.Function) {
    case CalcFunction::Count:
        return FieldType::Int32;
    case CalcFunction::Average:
        return s && s->Binding.Type == FieldType::Currency ? FieldType::Currency
                                                           : FieldType::Double;
    default:
        return s ? s->Binding.Type : FieldType::Double;
    }
}

} // namespace repex
