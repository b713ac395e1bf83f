// The manifest of a batch run: one JSON line per file written (path, key,
// pages, bytes, sha256, seconds), appended after the file is in place, so a
// scheduler or a retry can see what is done. Each burst's lines go in with
// one write(2) on a descriptor opened with O_APPEND: processes writing to
// one manifest never interleave, and a line is there only when its file is.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace repex::cli {

struct ManifestEntry {
    std::string Path;
    std::optional<std::string> Key; // null: a NULL split value
    int Pages = 0;                  // of the report the file belongs to
    uint64_t Bytes = 0;
    std::string Sha256;
    double Seconds = 0;
};

std::string ManifestLine(const ManifestEntry& e); // ends in '\n'
// Empty for a line that is not a whole entry (a torn last line).
std::optional<ManifestEntry> ParseManifestLine(const std::string& line);

class ManifestWriter {
public:
    // Opens (creating) the file for appending; throws PrintError
    // "Unable to open file: <path>. (<reason>)" when that fails.
    explicit ManifestWriter(const std::string& path);
    ~ManifestWriter();
    ManifestWriter(const ManifestWriter&) = delete;
    ManifestWriter& operator=(const ManifestWriter&) = delete;

    // Appends the lines in one write; throws PrintError "File Error: <path>".
    void Append(const std::string& lines);
    // The file ended in a line cut short (a run killed while writing it):
    // a line end was added, so the cut line stays apart (readers skip it)
    // and the next line starts on a line of its own.
    bool EndedInACutLine() const { return endedInACutLine_; }

private:
    std::string path_;
    int fd_ = -1;
    bool endedInACutLine_ = false;
};

// What a manifest says is done, file by file (a later line for a path
// replaces an earlier one). A missing manifest says nothing is.
class ManifestRecord {
public:
    explicit ManifestRecord(const std::string& path);
    // True when the manifest names files for `key` and each of them is on
    // disk with the recorded size and SHA-256.
    bool Done(const std::optional<std::string>& key) const;

private:
    std::map<std::string, ManifestEntry> byPath_;
    std::multimap<std::optional<std::string>, std::string> pathsByKey_;
};

} // namespace repex::cli
