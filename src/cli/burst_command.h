// Burst exports: `repex export --split-by FIELD -o 'dir/{FIELD}.pdf'` writes
// one complete report per value of a master field, optionally only one
// shard of them (--shard i/n, --list-shards n), on many cores (--jobs N),
// recording each file in a manifest (--manifest FILE, --resume).
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "device/print_job.h"
#include "job_inputs.h"

namespace repex::cli {

struct BurstArgs {
    std::string SplitBy;
    std::string Shard;  // "i/n"; empty: all
    int ListShards = 0; // > 0: print the plan for that many shards, write nothing
    int Jobs = 0;       // 0: the number of cores
    std::string Manifest;
    bool Resume = false;

    bool Active() const { return !SplitBy.empty(); }
};

void AddBurstOptions(CLI::App& cmd, BurstArgs& args);
// UsageError for burst flags given without --split-by, or that clash.
void CheckBurstArgs(const BurstArgs& args);
// `request` names the device, the output pattern and the pages.
void RunBurstExport(const BurstArgs& args, const InputArgs& inputs, const PrintRequest& request,
                    bool quiet);

} // namespace repex::cli
