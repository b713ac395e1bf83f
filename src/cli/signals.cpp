#include "signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "device/temporary_files.h"

namespace repex::cli {

namespace {

// Whether stderr shows a progress bar: the message then starts on a line of
// its own.
volatile sig_atomic_t stderrIsTerminal = 0;

void Say(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

extern "C" void OnTerminationSignal(int signal) {
    RemoveTemporaryFilesNow();
    if (stderrIsTerminal) Say("\n");
    Say("repex: interrupted by ");
    Say(signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    Say("; the export is incomplete and its temporary files are removed\n");
    ::_exit(128 + signal);
}

} // namespace

void InstallSignalHandlers() {
    stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller chose to ignore stays ignored (nohup, a
        // background job of a script).
        struct sigaction previous;
        if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace repex::cli
