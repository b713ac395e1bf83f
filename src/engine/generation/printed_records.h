// Which record each pipeline stood on when the last band of the page body
// printed. A page footer is built after the break is decided, when the
// pipelines already stand on the record that opens the next page; it reads
// its fields and expressions from the records kept here instead, so a
// footer never shows a record of another page (another customer's name).
#pragma once

#include <utility>
#include <vector>

#include "engine/data/pipeline.h"

namespace repex {

class PrintedRecords {
public:
    // The pipelines to follow, masters before the pipelines nested in them
    // (a nested pipeline's data follows its master's record). Not owned:
    // they outlive this object.
    explicit PrintedRecords(std::vector<DataPipeline*> pipelines);

    // A band of the body printed with the pipelines where they stand.
    void Printed();
    // A new page: nothing printed on it yet.
    void Clear() { printed_.clear(); }
    // The row `pipeline` stood on when the last band printed; -1 for none.
    int RowOf(const DataPipeline& pipeline) const {
        for (const auto& [p, row] : printed_)
            if (p == &pipeline) return row;
        return -1;
    }

    // While it lives, the pipelines stand on the records of the last band
    // printed (unchanged when nothing printed); then back where they were.
    class Scope {
    public:
        explicit Scope(const PrintedRecords& records);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::vector<std::pair<DataPipeline*, int>> saved_;
    };

private:
    static void StandOn(const std::vector<std::pair<DataPipeline*, int>>& rows);
    std::vector<DataPipeline*> pipelines_;
    std::vector<std::pair<DataPipeline*, int>> printed_;
};

} // namespace repex
