// Who hears of each output file as it is renamed into place: a batch run
// records every file a job wrote (the report file, its page pictures, the
// images of an HTML page) without knowing which writer wrote what.
#pragma once

#include <functional>
#include <string>

namespace repex {

using CommittedFileObserver = std::function<void(const std::string& path)>;

// Installs the observer for the process (an empty one removes it); it is
// called after each successful rename, on the thread that wrote the file.
void SetCommittedFileObserver(CommittedFileObserver observer);
void NotifyFileCommitted(const std::string& path);

// Installs an observer for the lifetime of the object.
class CommittedFileRecorder {
public:
    explicit CommittedFileRecorder(CommittedFileObserver observer) {
        SetCommittedFileObserver(std::move(observer));
    }
    ~CommittedFileRecorder() { SetCommittedFileObserver(nullptr); }
    CommittedFileRecorder(const CommittedFileRecorder&) = delete;
    CommittedFileRecorder& operator=(const CommittedFileRecorder&) = delete;
};

} // namespace repex
