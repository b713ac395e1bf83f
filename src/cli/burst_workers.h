// Runs the bursts of an export in parallel: in child processes that each
// take the next burst from a pipe, forked before the job starts any thread
// (the font service and the engine keep process-wide caches). Each burst's
// files are independent, so the output is the same whatever the number of
// workers. SIGTERM, SIGINT and SIGHUP stop the run between bursts: a worker
// finishes the burst it is on (its files and manifest lines complete), and
// the run returns with the signal in its tally, for the command to say what
// is done and exit with status 128 + the signal's number.
#pragma once

#include <cstddef>
#include <functional>

namespace repex::cli {

struct BurstTally {
    int Files = 0;
    int Pages = 0;
    int Failed = 0;    // bursts that failed (their error printed)
    int Reports = 0;   // bursts completed
    int StoppedBy = 0; // the signal that stopped the run, 0 when it ran to the end
};

// One burst; throws for a burst that fails (the others go on).
using BurstTask = std::function<BurstTally(size_t index)>;

// Runs tasks 0 .. count-1 on `jobs` workers (this process when 1) and adds
// up their tallies. `jobs` is the number of cores the run may use: with
// fewer tasks than that, each worker's jobs get the share of the cores left
// over as threads of their own (WorkerCount), so the cores are never
// oversubscribed and --jobs 1 stays one thread. A signal that stopped the
// run is in StoppedBy; the signals' earlier handling is back in place.
BurstTally RunBurstWorkers(size_t count, int jobs, const BurstTask& task);

} // namespace repex::cli
