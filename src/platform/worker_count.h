// How many threads one export job may use for its own work (deflating a
// PDF's page streams, rendering page pictures). It is one process-wide
// setting, made by the command line's --jobs (or by a burst worker from its
// share of the cores) before a job starts; 1, the library's default, keeps
// every job on the calling thread exactly as a serial export runs.
#pragma once

namespace repex {

// The cores this process may run on (its CPU affinity), at least 1.
int CoreCount();

// Threads for the work inside one export job, at least 1.
int WorkerCount();

// n threads for each job from now on; 0 means CoreCount(). Negative counts
// are taken as 1.
void SetWorkerCount(int n);

} // namespace repex
