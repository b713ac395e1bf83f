// The files a finished job wrote into its output folder, sent as the
// answer: one file as itself (read from disk as it goes out), several (the
// page pictures of a picture export, an HTML page with its pictures) as one
// ZIP archive named after the report.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
struct Response;
}

namespace repex::serve {

// Sends the file at `path` as the answer, read from disk as it goes out;
// `keep` lives until then. Throws Error when it cannot be opened.
void SendFile(httplib::Response& res, const std::string& path, const std::string& contentType,
              std::shared_ptr<const void> keep);

class ResultFiles {
public:
    // Throws Error when the folder holds no file, or more bytes than `most`.
    ResultFiles(const std::string& folder, const std::string& stem, const std::string& extension,
                std::uint64_t most);

    std::uint64_t Bytes() const { return bytes_; }
    size_t Count() const { return files_.size(); }
    // The answer; `keep` (the folder's owner) lives until it has gone out.
    void Send(httplib::Response& res, std::shared_ptr<const void> keep) const;

private:
    std::string folder_, stem_, extension_;
    std::vector<std::string> files_; // relative to the folder, sorted
    std::uint64_t bytes_ = 0;
};

} // namespace repex::serve
