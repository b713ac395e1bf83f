/*
 * Collects what an export left in its folder and hands it to httplib as a download. The
 * constructor lists and measures the files once; Send then picks a plain file or a ZIP by their
 * number. The bodies are produced by callbacks that httplib runs after Send has returned, so each
 * callback owns what it needs, including `keep`, which holds the folder in place.
 */
#include "result_files.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "content_types.h"
#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "zip_stream.h"

namespace repex::serve {

namespace fs = std::filesystem;

namespace {

std::string Disposition(std::string name) {
    // A quote would end the header's quoted name early.
    std::replace(name.begin(), name.end(), '"', '_');
    return "attachment; filename=\"" + name + "\"";
}

} // namespace

void SendFile(httplib::Response& res, const std::string& path, const std::string& contentType,
              std::shared_ptr<const void> keep) {
    // Shared, because httplib stores the callback in a std::function, which has to be copyable.
    auto fd = std::make_shared<UniqueFd>(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (!*fd || ec)
        throw Error("cannot read the report's file " + fs::path(path).filename().string());
    // The size taken above becomes the announced length, and httplib calls back with a growing
    // offset until that much is sent. With full reads, 150000 bytes go out as 65536, 65536 and
    // 18928. A read error, or a file that has become shorter, returns false and ends the transfer.
    res.set_content_provider(static_cast<size_t>(size), contentType,
                             [fd, keep](size_t offset, size_t length, httplib::DataSink& sink) {
                                 char buffer[1 << 16];
                                 const ssize_t got =
                                     ::pread(fd->Get(), buffer, std::min(length, sizeof buffer),
                                             static_cast<off_t>(offset));
                                 return got > 0 && sink.write(buffer, static_cast<size_t>(got));
                             });
}

ResultFiles::ResultFiles(const std::string& folder, const std::string& stem,
                         const std::string& extension, std::uint64_t most)
    : folder_(folder), stem_(stem), extension_(extension) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        files_.push_back(fs::relative(it->path(), folder, ec).generic_string());
        bytes_ += it->file_size(ec);
    }
    if (ec) throw Error("cannot read the report's files: " + ec.message());
    if (files_.empty()) throw Error("the export wrote no file");
    // A report of exactly `most` bytes still passes. The sum is of the files as stored, before any
    // archive is made.
    if (bytes_ > most)
        throw Error("the report is " + std::to_string(bytes_) + " bytes, more than the " +
                    std::to_string(most) + " the service sends");
    // Directory order is unspecified; sorting makes the archive's order repeatable. It compares
    // text, so "page10.png" comes before "page2.png".
    std::sort(files_.begin(), files_.end());
}

void ResultFiles::Send(httplib::Response& res, std::shared_ptr<const void> keep) const {
    if (files_.size() == 1) {
        res.set_header("Content-Disposition", Disposition(fs::path(files_[0]).filename()));
        SendFile(res, folder_ + "/" + files_[0],
                 ContentTypeOf(fs::path(files_[0]).extension().string()), std::move(keep));
        return;
    }
    // Several files: the archive is made as it goes out.
    res.set_header("Content-Disposition", Disposition(stem_ + ".zip"));
    // Copies, since the callback may run when this ResultFiles no longer exists.
    const std::string folder = folder_;
    const std::vector<std::string> files = files_;
    // Chunked, as the archive's length is unknown until it is finished. One call writes the whole
    // archive, so the offset is ignored, and done() marks the end.
    res.set_chunked_content_provider(
        "application/zip", [folder, files, keep](size_t, httplib::DataSink& sink) {
            try {
                ZipStream zip([&sink](std::string_view bytes) {
                    return sink.write(bytes.data(), bytes.size());
                });
                for (const std::string& f : files)
                    zip.Add(f, folder + "/" + f);
                zip.Finish();
            } catch (const Error&) {
                return false; // the archive is cut short: the caller sees a broken transfer
            }
            sink.done();
            return true;
        });
}

} // namespace repex::serve
