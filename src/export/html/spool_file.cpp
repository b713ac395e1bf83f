/*
 * Spools bytes through a C stream over an unnamed temporary file and later replays them from the
 * start into another sink. Every I/O failure that is detected becomes a PrintError built by Fail,
 * which names the temporary folder and the system's reason.
 */
#include "export/html/spool_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "device/temporary_files.h"
#include "platform/errors.h"

namespace repex {

namespace {

// The default argument reads errno at the call, before building the message can change it.
[[noreturn]] void Fail(const char* what, int error = errno) {
    throw PrintError("File Error: " + TemporaryFolderInMessage() + ", where the pages wait (" +
                     what + ": " + std::strerror(error) + ")");
}

} // namespace

SpoolFile::SpoolFile() {
    int error = 0;
    UniqueFd fd = CreateUnnamedTemporaryFile(error);
    if (!fd) Fail("cannot create", error);
    file_.reset(::fdopen(fd.Get(), "w+b"));
    if (!file_) Fail("cannot create");
    // Released only after fdopen succeeded; until then fd still holds the descriptor.
    fd.Release(); // the stream owns it now
}

void SpoolFile::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    // The stream buffers, so a full disk may show up only at the fflush in CopyTo.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) Fail("write");
    written_ += bytes.size();
}

void SpoolFile::Overwrite(uint64_t, std::string_view) {
    throw std::logic_error("SpoolFile: Overwrite is not supported");
}

void SpoolFile::CopyTo(ByteSink& to) {
    if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) Fail("read");
    std::string buffer(1 << 16, '\0');
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file_.get())) > 0)
        to.Write(std::string_view(buffer.data(), n));
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(file_.get())) Fail("read");
    // Back to the end, so a later Write appends.
    std::fseek(file_.get(), 0, SEEK_END);
}

} // namespace repex
