// How the command meets signals. SIGINT, SIGTERM and SIGHUP stop the job:
// its temporary files are removed, the command says it was interrupted and
// exits with 128 + the signal's number (130, 143, 129), as a shell reports
// a process the signal ended; a signal the caller set to be ignored (nohup)
// stays ignored. SIGXFSZ (a file-size limit, ulimit -f) and
// SIGPIPE (standard output's reader gone) are ignored, so the write fails
// instead and the job ends with an error naming the file.
#pragma once

namespace repex::cli {

void InstallSignalHandlers();

} // namespace repex::cli
