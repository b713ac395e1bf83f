#include "engine/generation/printed_records.h"

namespace repex {

PrintedRecords::PrintedRecords(std::vector<DataPipeline*> pipelines)
    : pipelines_(std::move(pipelines)) {}

void PrintedRecords::Printed() {
    printed_.clear();
    for (DataPipeline* p : pipelines_)
        printed_.emplace_back(p, p->CurrentRow());
}

void PrintedRecords::StandOn(const std::vector<std::pair<DataPipeline*, int>>& rows) {
    for (const auto& [pipeline, row] : rows) {
        // A nested pipeline's data follows its master's record (set just
        // before): ask for its rows before standing on one.
        pipeline->Rows();
        pipeline->SetCurrentRow(row);
    }
}

PrintedRecords::Scope::Scope(const PrintedRecords& records) {
    if (records.printed_.empty()) return;
    for (DataPipeline* p : records.pipelines_)
        saved_.emplace_back(p, p->CurrentRow());
    StandOn(records.printed_);
}

PrintedRecords::Scope::~Scope() {
    StandOn(saved_);
}

} // namespace repex
