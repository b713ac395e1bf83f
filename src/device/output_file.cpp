/*
 * Collects bytes in a buffer and moves them to a descriptor the constructor chose: a temporary
 * file, a spool or the stream itself. Write appends, Flush empties the buffer into out_, and
 * Finish flushes the rest, copies out a spool and closes, after which Publish renames the
 * temporary file. Until then written_ equals flushed_ plus the buffer's size, which tells
 * Overwrite which bytes are still in memory. The duty to rename or unlink the temporary file goes
 * with temp_, which TakeFinished hands to a FinishedFile.
 */
#include "device/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <utility>

#include "device/committed_files.h"
#include "platform/errors.h"

namespace repex {

namespace {

// Bytes gathered before they go to the file: writers hand over many small
// pieces (a PDF operator, a worksheet cell).
constexpr size_t kBufferSize = 1 << 16;

} // namespace

OutputFile::OutputFile(const std::string& path, Access access, Role role)
    : access_(access), role_(role) {
    std::string reason;
    if (!ResolveOutputTarget(path, target_, reason)) FailToOpen(reason);
    if (IsStream()) {
        OpenStream();
        return;
    }
    std::string tempPath;
    int error = 0;
    fd_ = CreateTemporaryBeside(target_.Path, tempPath, error);
    if (!fd_) FailToOpen(SystemReason(error));
    temp_ = std::make_unique<RegisteredTemporaryFile>(tempPath);
    // A replaced file keeps its permissions (a private file stays private).
    if (target_.Exists) ::fchmod(fd_.Get(), target_.Mode & 0777);
    out_ = fd_.Get();
}

void OutputFile::OpenStream() {
    UniqueFd stream;
    // Standard output is used but not owned: no UniqueFd takes it, so closing this object leaves
    // it open.
    int streamFd = STDOUT_FILENO;
    if (!target_.Path.empty()) {
        int fd;
        do {
            fd = ::open(target_.Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) FailToOpen(SystemReason(errno));
        stream = UniqueFd(fd);
        streamFd = fd;
    }
    // A spool can take bytes at once, so held_ stays false here; the stream itself gets nothing
    // before Finish.
    if (access_ == Access::Overwrites) {
        int error = 0;
        spool_ = CreateUnnamedTemporaryFile(error);
        if (!spool_) FailToOpen(SpoolProblem(error));
        stream_ = std::move(stream);
        out_ = spool_.Get();
        return;
    }
    fd_ = std::move(stream);
    out_ = streamFd;
    held_ = true;
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::FailToOpen(const std::string& reason) const {
    if (role_ == Role::Beside) FailWith(reason);
    throw OutputFileError(
        "Unable to open file: " + NameInMessage(target_.Name) + ". (" + reason + ")", reason);
}

void OutputFile::FailWith(const std::string& reason) const {
    throw OutputFileError("File Error: " + NameInMessage(target_.Name) + " (" + reason + ")",
                          reason);
}

void OutputFile::Fail(int error) {
    // Only the first error is kept; Write, Overwrite, CopyTo and Finish check it, so that nothing
    // is added after a write that failed partway.
    if (!error_) error_ = error;
    // The spool of a stream is in the temporary folder: a full one is named.
    FailWith(spool_ && out_ == spool_.Get() ? SpoolProblem(error) : SystemReason(error));
}

std::string OutputFile::SpoolProblem(int error) {
    return TemporaryFolderInMessage() + ", where the bytes wait: " + SystemReason(error);
}

void OutputFile::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (error_) Fail(error_);
    if (finished_) Fail(EBADF);
    buffer_.append(bytes);
    written_ += bytes.size();
    // While held_ is set the buffer grows past kBufferSize without limit, because a flush would
    // already send bytes down the stream.
    if (!held_ && buffer_.size() >= kBufferSize) Flush();
}

void OutputFile::Flush() {
    if (buffer_.empty()) return;
    if (int e = WriteAll(out_, buffer_)) Fail(e);
    flushed_ += buffer_.size();
    buffer_.clear();
}

void OutputFile::Overwrite(uint64_t offset, std::string_view bytes) {
    if (error_) Fail(error_);
    // The offset is tested first so that written_ - offset cannot wrap; comparing offset +
    // bytes.size() instead could overflow.
    if (finished_ || offset > written_ || bytes.size() > written_ - offset)
        FailWith("bytes past its end were to be replaced");
    const uint64_t end = offset + bytes.size();
    // With flushed_ at 65536, ten bytes for offset 65530 end at 65540: the last four replace
    // buffer positions 0 to 3 here, and the first six go to the file at 65530 below.
    if (end > flushed_) {
        const uint64_t from = std::max(offset, flushed_);
        buffer_.replace(from - flushed_, end - from, bytes.substr(from - offset));
    }
    if (offset < flushed_) {
        // Flushed bytes of an unspooled stream are gone for good; only those still in the buffer
        // can be replaced.
        if (IsStream() && !spool_)
            FailWith("this format rewrites bytes it has written and cannot be sent straight "
                     "through");
        const uint64_t upto = std::min(end, flushed_);
        if (int e = WriteAllAt(out_, bytes.substr(0, upto - offset), offset)) Fail(e);
    }
}

void OutputFile::StartStream() {
    if (!held_) return;
    held_ = false;
    if (buffer_.size() >= kBufferSize) Flush();
}

void OutputFile::ReadBack(const std::function<void(std::string_view)>& to) {
    const int from = spool_ ? spool_.Get() : out_;
    std::string chunk(1 << 20, '\0');
    for (uint64_t at = 0; at < flushed_;) {
        // pread leaves the descriptor's own position alone, so later flushes still append. Reading
        // nothing before flushed_ is reached means the file is shorter than what was written,
        // hence EIO.
        ssize_t n = ::pread(from, chunk.data(), chunk.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(n < 0 ? errno : EIO);
        to(std::string_view(chunk.data(), static_cast<size_t>(n)));
        at += static_cast<uint64_t>(n);
    }
}

void OutputFile::CopySpoolOut() {
    const int to = stream_ ? stream_.Get() : STDOUT_FILENO;
    ReadBack([&](std::string_view bytes) {
        if (int e = WriteAll(to, bytes)) Fail(e);
    });
}

void OutputFile::CopyTo(ByteSink& sink) {
    if (error_) Fail(error_);
    if (finished_ || (IsStream() && !spool_)) FailWith("its bytes cannot be read back");
    Flush();
    ReadBack([&](std::string_view bytes) { sink.Write(bytes); });
}

void OutputFile::Finish() {
    if (error_) Fail(error_);
    if (finished_) return;
    held_ = false;
    // Must come before the spool is copied, as ReadBack stops at flushed_ and would miss the bytes
    // still in the buffer.
    Flush();
    if (spool_) CopySpoolOut();
    finished_ = true;
    std::string().swap(buffer_); // its capacity too: a page file's whole size
    spool_.Reset();
    if (int e = fd_.Close()) Fail(e);
    if (int e = stream_.Close()) Fail(e);
}

void OutputFile::Publish() {
    if (!temp_) return;
    TakeFinished().Publish();
}

FinishedFile OutputFile::TakeFinished() {
    if (!finished_) Finish();
    // Once temp_ has moved away, this object's destructor no longer unlinks the file.
    return FinishedFile(target_.Name, target_.Path, std::move(temp_));
}

FinishedFile::FinishedFile(std::string name, std::string target,
                           std::unique_ptr<RegisteredTemporaryFile> temp)
    : name_(std::move(name)), target_(std::move(target)), temp_(std::move(temp)) {}

FinishedFile::~FinishedFile() {
    if (temp_) ::unlink(temp_->Path().c_str());
}

void FinishedFile::Publish() {
    if (!temp_) return;
    if (::rename(temp_->Path().c_str(), target_.c_str()) != 0) {
        // Saved first, as the unlink below may change errno.
        const int e = errno;
        ::unlink(temp_->Path().c_str());
        temp_.reset();
        throw OutputFileError("File Error: " + NameInMessage(name_) + " (" + SystemReason(e) + ")",
                              SystemReason(e));
    }
    temp_.reset();
    NotifyFileCommitted(name_);
}

void OutputFile::Discard() noexcept {
    // The destructor comes here after a success too; temp_ is null by then, so the published file
    // stays.
    finished_ = true;
    std::string().swap(buffer_);
    fd_.Reset();
    spool_.Reset();
    stream_.Reset();
    if (temp_) {
        ::unlink(temp_->Path().c_str());
        temp_.reset();
    }
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    OutputFile file(path, OutputFile::Access::Sequential, OutputFile::Role::Beside);
    file.Write(bytes);
    file.StartStream();
    file.Commit();
}

} // namespace repex
