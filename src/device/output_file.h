// The one output primitive of a file device: writes bytes and counts them,
// so that no writer ever asks the file for its position.
//
// A regular target (output_target.h) is written under a unique temporary
// name beside it and renamed into place only when the job completes; a
// failed or interrupted job removes it, so a file under the chosen name is
// always a complete one and an earlier file of that name stays as it was.
// Of two jobs writing one name, the last to finish wins, whole.
//
// A stream (a FIFO, a character device, standard output) is written
// straight through, in order. Its bytes are held back until the job has
// its first page (StartStream), so a job that fails before then sends
// nothing. A writer that replaces bytes already written (Overwrites)
// writes a stream through an unnamed spool file that is copied out when
// the job completes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "device/byte_sink.h"
#include "device/output_target.h"
#include "device/temporary_files.h"
#include "platform/errors.h"
#include "platform/file_descriptor.h"

namespace repex {

// What OutputFile throws: the message names the file; Reason() is the
// system's text alone ("No space left on device").
class OutputFileError : public PrintError {
public:
    OutputFileError(const std::string& message, std::string reason)
        : PrintError(message), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// A finished file waiting under its temporary name for the job's end: only
// its names, so a job of thousands of page files keeps a few hundred bytes
// of each rather than its buffer. Destroyed unpublished, it removes the
// temporary file.
class FinishedFile {
public:
    FinishedFile(std::string name, std::string target,
                 std::unique_ptr<RegisteredTemporaryFile> temp);
    FinishedFile(FinishedFile&&) noexcept = default;
    FinishedFile& operator=(FinishedFile&&) noexcept = default;
    ~FinishedFile();
    // Renames the file into place. Throws OutputFileError "File Error:
    // <name> (<reason>)".
    void Publish();

private:
    std::string name_, target_;
    std::unique_ptr<RegisteredTemporaryFile> temp_; // null once published
};

class OutputFile final : public ByteSink {
public:
    enum class Access { Sequential, Overwrites };
    // A job's output reports a failure to open as "Unable to open file:
    // <path>. (<reason>)", a file beside it as "File Error: <path>
    // (<reason>)".
    enum class Role { Output, Beside };

    // Opens the target of path ("-" is standard output); throws
    // OutputFileError.
    explicit OutputFile(const std::string& path, Access access = Access::Sequential,
                        Role role = Role::Output);
    ~OutputFile() override; // an unfinished file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Errors are OutputFileError "File Error: <path> (<reason>)".
    void Write(std::string_view bytes) override;
    // Replaces bytes already written (a header field that is known only at
    // the end); the write position stays at the end.
    void Overwrite(uint64_t offset, std::string_view bytes) override;
    uint64_t BytesWritten() const override { return written_; }
    const std::string& Path() const { return target_.Name; }
    bool IsStream() const { return target_.TargetKind == OutputTarget::Kind::Stream; }

    // Lets a stream's bytes go out from now on.
    void StartStream();
    // Stores every byte and closes the file; a regular file is not under
    // its name yet. Throws PrintError "File Error: <path> (<reason>)".
    void Finish();
    // Renames a finished regular file into place.
    void Publish();
    // Finishes a regular file and hands over what its rename needs; the
    // object is spent. Throws as Finish.
    FinishedFile TakeFinished();
    void Commit() {
        Finish();
        Publish();
    }
    // Closes and removes the temporary file (and leaves any earlier file
    // under the target name as it was). Bytes a stream sent stay sent.
    void Discard() noexcept;
    // Writes every byte written so far into `sink`, in order; writing may go
    // on afterwards. A writer that keeps part of its output in a scratch file
    // beside the output (never committed, so removed with the object) reads
    // it back this way (a stream only when spooled). Throws OutputFileError.
    void CopyTo(ByteSink& sink);

private:
    [[noreturn]] void Fail(int error);
    [[noreturn]] void FailToOpen(const std::string& reason) const;
    [[noreturn]] void FailWith(const std::string& reason) const;
    static std::string SpoolProblem(int error);
    void Flush();
    void OpenStream();
    void ReadBack(const std::function<void(std::string_view)>& to);
    void CopySpoolOut();

    OutputTarget target_;
    Access access_;
    Role role_;
    int out_ = -1;    // where the bytes go: fd_, spool_ or standard output
    UniqueFd fd_;     // the temporary file, or an opened FIFO or device
    UniqueFd spool_;  // for a stream written with Overwrites
    UniqueFd stream_; // the FIFO or device a spool is copied to
    std::unique_ptr<RegisteredTemporaryFile> temp_;
    std::string buffer_; // bytes not yet handed to out_
    uint64_t flushed_ = 0;
    uint64_t written_ = 0;
    bool held_ = false;     // a stream before StartStream
    bool finished_ = false; // Finish ran: nothing more is written
    int error_ = 0;         // the first failure; every later write fails too
};

// Writes a whole file on its own by the same rule (complete or absent).
// Throws OutputFileError "File Error: <path> (<reason>)".
void WriteWholeFile(const std::string& path, std::string_view bytes);

} // namespace repex
