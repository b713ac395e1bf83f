// The running values of the report's DB calculations (sum, count,
// average, minimum, maximum of a field), each fed with every record its
// pipeline prints and reset per group, page or report.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/data_set.h"
#include "engine/data/pipeline.h"
#include "engine/template/report_template.h"

namespace repex {

struct CalcBinding {
    const ComponentTemplate* Component = nullptr;
    DataPipeline* Pipeline = nullptr;
    int FieldIndex = -1; // -1: counts records
    FieldType Type = FieldType::Double;
    // The report or sub-report the calculation belongs to: a report reset
    // happens each time that section starts.
    const ReportSection* Section = nullptr;
};

class CalcAccumulator {
public:
    void Add(const CalcBinding& binding);
    // A record of the pipeline printed.
    void RecordPrinted(const DataPipeline& pipeline);
    void ResetAll();
    // A sub-report starts: its report-reset calculations start again.
    void ResetSection(const ReportSection& section);
    // A record's band starts on the page: the page-reset calculations
    // count it (RecordPrinted counts it for all others).
    void CountOnPage(const DataPipeline& pipeline);
    void ResetPage();
    // Resets the calculations that reset on the group of this field.
    void ResetGroup(const std::string& field);

    // The value as printed: NULL while no value was seen (minimum, maximum,
    // average), and its field type for the display format.
    FieldValue Value(const ComponentTemplate& component) const;
    FieldType Type(const ComponentTemplate& component) const;

private:
    struct State {
        CalcBinding Binding;
        double Sum = 0;
        int64_t Count = 0;
        std::optional<FieldValue> Min, Max;
    };

public:
    // The running values as they stand, to put back when a record counted
    // on a page moves to the next page before any of its band is printed.
    using Snapshot = std::vector<State>;
    Snapshot Save() const { return states_; }
    void Restore(const Snapshot& snapshot) { states_ = snapshot; }

private:
    static void Reset(State& s);
    void Accumulate(const DataPipeline& pipeline, bool page);
    const State* Find(const ComponentTemplate& component) const;
    std::vector<State> states_;
};

} // namespace repex
