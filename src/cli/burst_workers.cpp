/*
 * Hands task indexes to forked child processes over one pipe and adds up the tallies they send
 * back over another, or runs the tasks in turn in this process when one job is enough. Stop
 * signals are blocked from the start, so a worker or a single-process run finds them pending
 * between tasks. With workers, the parent unblocks them after the forks, stops feeding the pipe
 * and passes the signal on. Closing the task pipe lets the workers finish; the end of the result
 * pipe lets the parent reap them.
 */
#include "burst_workers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/quoted_excerpt.h"
#include "platform/worker_count.h"

namespace repex::cli {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_stopSignal = 0;

extern "C" void NoteStopSignal(int signal) {
    g_stopSignal = signal;
}

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals)
        sigaddset(&set, s);
    return set;
}

// A stop signal that arrived while they were blocked, 0 when none.
int PendingStopSignal() {
    sigset_t pending;
    sigpending(&pending);
    // With several pending, the order of kStopSignals decides: SIGTERM wins over SIGINT whichever
    // came first.
    for (int s : kStopSignals)
        if (sigismember(&pending, s)) return s;
    return 0;
}

// Discards the pending stop signals: blocked, they would be delivered when
// the mask is restored and end the process before it says what is done.
// Ignoring a pending signal discards it.
void DropPendingStopSignals() {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int s : kStopSignals) {
        sigaction(s, &ignore, &old);
        sigaction(s, &old, nullptr);
    }
}

// atoi skips the blanks after the label, so "Threads:", a tab and "4" give 4; an unreadable status
// file counts as one thread.
int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 1;
}

void RunGuarded(const BurstTask& task, size_t index, BurstTally& tally) {
    try {
        BurstTally t = task(index);
        tally.Files += t.Files;
        tally.Pages += t.Pages;
        tally.Failed += t.Failed;
        tally.Reports += 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "repex: %s\n", PrintableMessage(e.what()).c_str());
        ++tally.Failed;
    }
}

// Reads or writes all of a small record, retrying after signals; false at
// the end of the pipe or on an error.
bool ReadAll(int fd, void* data, size_t size) {
    auto p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void WorkerMain(pid_t parent, int tasks, int results, const BurstTask& task) {
    // A worker does not outlive the command: killed with it (SIGKILL too).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the prctl call, and then no death signal would come.
    if (::getppid() != parent) std::_Exit(1);
    BurstTally tally;
    uint32_t index;
    int stopped = 0;
    while (!stopped && ReadAll(tasks, &index, sizeof index)) {
        RunGuarded(task, index, tally);
        stopped = PendingStopSignal();
    }
    // Each worker sends one tally, at its end; it is smaller than PIPE_BUF, so records on the
    // shared pipe do not mix.
    ssize_t ignored = ::write(results, &tally, sizeof tally);
    (void)ignored;
    // _Exit skips the exit handlers and static destructors copied from the parent, and the stdio
    // flush with them, so the flush is done here.
    std::fflush(nullptr);
    std::_Exit(stopped ? 128 + stopped : 0);
}

} // namespace

BurstTally RunBurstWorkers(size_t count, int jobs, const BurstTask& task) {
    const sigset_t stopSet = StopSignalSet();
    sigset_t oldMask;
    sigprocmask(SIG_BLOCK, &stopSet, &oldMask);
    BurstTally total;
    const int cores = std::max(1, jobs);
    if (jobs > static_cast<int>(count)) jobs = static_cast<int>(count);
    // fork copies only the calling thread: a lock held by another would stay locked in the child.
    if (jobs > 1 && ThreadCount() > 1) {
        std::fprintf(stderr, "repex: threads are running already; the bursts run one at a time\n");
        jobs = 1;
    }
    // 8 cores and 3 tasks give 3 workers with 8 / 3 = 2 threads each; the inner max avoids
    // dividing by zero when there are no tasks.
    SetWorkerCount(std::max(1, cores / std::max(1, jobs)));
    if (jobs <= 1) {
        for (size_t i = 0; i < count; ++i) {
            RunGuarded(task, i, total);
            if (int s = PendingStopSignal()) {
                total.StoppedBy = s;
                break;
            }
        }
        // A stop signal still pending is the one in StoppedBy: it is
        // dropped rather than delivered when the mask is restored.
        if (total.StoppedBy) DropPendingStopSignals();
        sigprocmask(SIG_SETMASK, &oldMask, nullptr);
        return total;
    }

    int taskPipe[2], resultPipe[2];
    if (::pipe2(taskPipe, O_CLOEXEC) != 0 || ::pipe2(resultPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for the workers");
    // Text still buffered would be copied into each child and printed again by its flush.
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(taskPipe[1]);
            ::close(resultPipe[0]);
            WorkerMain(parent, taskPipe[0], resultPipe[1], task);
        }
        // The workers already started share all the tasks; having none is an error, thrown after
        // the signal state is restored.
        if (pid < 0) break;
        workers.push_back(pid);
    }
    ::close(taskPipe[0]);
    ::close(resultPipe[1]);

    struct sigaction note {
    }, ignore{};
    note.sa_handler = NoteStopSignal; // no SA_RESTART: a blocked write returns
    sigemptyset(&note.sa_mask);
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldActions[3], oldPipe;
    for (int i = 0; i < 3; ++i)
        sigaction(kStopSignals[i], &note, &oldActions[i]);
    // If all workers die, the write below then fails with EPIPE and ends the loop instead of
    // killing the parent.
    sigaction(SIGPIPE, &ignore, &oldPipe);
    // Reset before unblocking: a signal pending since the start is delivered by the next call and
    // must not be overwritten.
    g_stopSignal = 0;
    sigprocmask(SIG_UNBLOCK, &stopSet, nullptr);

    for (uint32_t i = 0; i < count && !g_stopSignal && !workers.empty(); ++i) {
        ssize_t n;
        do
            n = ::write(taskPipe[1], &i, sizeof i);
        while (n < 0 && errno == EINTR && !g_stopSignal);
        if (n != static_cast<ssize_t>(sizeof i)) break;
    }
    ::close(taskPipe[1]);
    int forwarded = 0;
    auto forward = [&] {
        if (g_stopSignal && !forwarded) {
            forwarded = g_stopSignal;
            for (pid_t pid : workers)
                ::kill(pid, forwarded);
        }
    };
    forward();
    BurstTally t;
    for (;;) {
        ssize_t n = ::read(resultPipe[0], &t, sizeof t);
        if (n < 0 && errno == EINTR) {
            forward();
            continue;
        }
        // A read of 0 means every worker has closed its end, which the parent sees only because it
        // closed its own copy.
        if (n != static_cast<ssize_t>(sizeof t)) break;
        total.Files += t.Files;
        total.Pages += t.Pages;
        total.Failed += t.Failed;
        total.Reports += t.Reports;
    }
    ::close(resultPipe[0]);
    for (pid_t pid : workers) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            forward();
        // A status above 128 is a worker that stopped on a signal, such as 143 for SIGTERM (15),
        // after writing its tally.
        if (!(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) > 128)))
            ++total.Failed; // died without telling (killed, out of memory)
    }
    forward();
    total.StoppedBy = forwarded;
    for (int i = 0; i < 3; ++i)
        sigaction(kStopSignals[i], &oldActions[i], nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    if (static_cast<int>(workers.size()) < jobs && workers.empty())
        throw std::runtime_error("cannot start worker processes");
    return total;
}

} // namespace repex::cli
