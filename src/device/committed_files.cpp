/*
 * Keeps one process-wide callback, replaced on install and handed each path reported.
 */
#include "device/committed_files.h"

namespace repex {

namespace {

CommittedFileObserver& Observer() {
    static CommittedFileObserver observer;
    return observer;
}

} // namespace

void SetCommittedFileObserver(CommittedFileObserver observer) {
    Observer() = std::move(observer);
}

void NotifyFileCommitted(const std::string& path) {
    // Calling an empty std::function would throw.
    if (Observer()) Observer()(path);
}

} // namespace repex
