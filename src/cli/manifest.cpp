/*
 * Keeps a log of output files, one JSON object per line, and tells from it whether the files of a
 * key still match their recorded size and hash. ManifestLine makes a line and ManifestWriter
 * appends to the log; ManifestRecord reads it back through ParseManifestLine, a later line for a
 * path replacing the earlier one. Lines that are cut short or do not parse are skipped on reading,
 * so they do not cost the other entries.
 */
#include "manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/sha256.h"

namespace repex::cli {

namespace {

void AppendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

// A reader of the flat objects ManifestLine writes: string, number and null
// values. Anything else fails.
class FlatJson {
public:
    explicit FlatJson(const std::string& text) : s_(text) {}

    // Stores each value as text, a string unescaped and a number as spelled, with nullopt for
    // null. A repeated name keeps its last value, and text after the closing brace fails. On
    // failure out may hold the members read so far.
    bool Parse(std::map<std::string, std::optional<std::string>>& out) {
        Blank();
        if (!Eat('{')) return false;
        Blank();
        if (Eat('}')) return End();
        for (;;) {
            std::string name;
            Blank();
            if (!String(name)) return false;
            Blank();
            if (!Eat(':')) return false;
            Blank();
            std::optional<std::string> value;
            if (Peek() == '"') {
                value.emplace();
                if (!String(*value)) return false;
            } else if (s_.compare(at_, 4, "null") == 0) {
                at_ += 4;
            } else {
                size_t start = at_;
                while (at_ < s_.size() &&
                       std::string_view("+-.0123456789eE").find(s_[at_]) != std::string_view::npos)
                    ++at_;
                if (at_ == start) return false;
                value = s_.substr(start, at_ - start);
            }
            out[name] = value;
            Blank();
            if (Eat('}')) return End();
            if (!Eat(',')) return false;
        }
    }

private:
    char Peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
    bool Eat(char c) {
        if (Peek() != c) return false;
        ++at_;
        return true;
    }
    void Blank() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r'))
            ++at_;
    }
    bool End() {
        Blank();
        return at_ == s_.size();
    }
    bool String(std::string& out) {
        if (!Eat('"')) return false;
        while (at_ < s_.size()) {
            char c = s_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) return false;
            c = s_[at_++];
            if (c == 'u') {
                unsigned code = 0;
                if (at_ + 4 > s_.size()) return false;
                auto r = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, code, 16);
                // All four characters must be hex digits. Codes from 0x80 up are refused, as they
                // would not fit the single byte appended here.
                if (r.ptr != s_.data() + at_ + 4 || code >= 0x80) return false;
                out += static_cast<char>(code);
                at_ += 4;
            } else if (c == '"' || c == '\\' || c == '/') {
                out += c;
            } else {
                return false;
            }
        }
        return false;
    }

    const std::string& s_;
    size_t at_ = 0;
};

// The whole text must be used up: "12x" fails, and so does "1.5" for an integer.
template <typename T> bool Number(const std::optional<std::string>& text, T& out) {
    if (!text) return false;
    auto r = std::from_chars(text->data(), text->data() + text->size(), out);
    return r.ec == std::errc() && r.ptr == text->data() + text->size();
}

} // namespace

std::string ManifestLine(const ManifestEntry& e) {
    std::string out = "{\"path\":";
    AppendJsonString(out, e.Path);
    out += ",\"key\":";
    if (e.Key)
        AppendJsonString(out, *e.Key);
    else
        out += "null";
    // to_chars ignores the locale, so the decimal sign stays a point: 1.5 is written 1.500.
    char seconds[32];
    auto r =
        std::to_chars(seconds, seconds + sizeof seconds, e.Seconds, std::chars_format::fixed, 3);
    out += ",\"pages\":" + std::to_string(e.Pages) + ",\"bytes\":" + std::to_string(e.Bytes) +
           ",\"sha256\":\"" + e.Sha256 + "\",\"seconds\":" + std::string(seconds, r.ptr) + "}\n";
    return out;
}

std::optional<ManifestEntry> ParseManifestLine(const std::string& line) {
    std::map<std::string, std::optional<std::string>> fields;
    if (!FlatJson(line).Parse(fields)) return std::nullopt;
    ManifestEntry e;
    auto path = fields.find("path"), key = fields.find("key"), sha = fields.find("sha256");
    // fields[...] adds an empty value for a missing name, which Number then refuses; adding to a
    // std::map leaves the iterators found above valid. The key must be present but may be null.
    if (path == fields.end() || !path->second || key == fields.end() || sha == fields.end() ||
        !sha->second || !Number(fields["pages"], e.Pages) || !Number(fields["bytes"], e.Bytes))
        return std::nullopt;
    e.Path = *path->second;
    e.Key = key->second;
    e.Sha256 = *sha->second;
    // The result is ignored: a line without usable seconds still counts.
    Number(fields["seconds"], e.Seconds);
    return e;
}

ManifestWriter::ManifestWriter(const std::string& path) : path_(path) {
    // Reading is needed for the pread below; O_APPEND puts each write at the end of the file.
    fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw PrintError("Unable to open file: " + path + ". (" + SystemReason(errno) + ")");
    struct stat st;
    // Starts as a newline, so an empty file, or one whose last byte cannot be read, counts as
    // properly ended.
    char last = '\n';
    if (::fstat(fd_, &st) == 0 && st.st_size > 0 && ::pread(fd_, &last, 1, st.st_size - 1) == 1 &&
        last != '\n') {
        endedInACutLine_ = true;
        // Ends the cut line, so that the next entry is not joined to it.
        Append("\n");
    }
}

ManifestWriter::~ManifestWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void ManifestWriter::Append(const std::string& lines) {
    ssize_t n;
    do
        n = ::write(fd_, lines.data(), lines.size());
    while (n < 0 && errno == EINTR);
    // A short write (a full disk) leaves a torn line, which readers skip.
    if (n != static_cast<ssize_t>(lines.size())) throw PrintError("File Error: " + path_);
}

ManifestRecord::ManifestRecord(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break; // no newline: a line cut short
        auto e = ParseManifestLine(line);
        if (!e) continue;
        // pathsByKey_ holds a path once, under its latest key. If a.pdf comes with key 1 and later
        // with key 2, its place under 1 is removed before it is added under 2; with an unchanged
        // key the index is left alone.
        auto old = byPath_.find(e->Path);
        if (old == byPath_.end())
            pathsByKey_.emplace(e->Key, e->Path);
        else if (old->second.Key != e->Key) {
            auto range = pathsByKey_.equal_range(old->second.Key);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == e->Path) {
                    pathsByKey_.erase(it);
                    break;
                }
            pathsByKey_.emplace(e->Key, e->Path);
        }
        byPath_[e->Path] = *e;
    }
}

// An unknown key is not done, and one file that is gone or changed makes its whole key not done.
// Entries without a key form a group of their own, as two empty optionals compare equal.
bool ManifestRecord::Done(const std::optional<std::string>& key) const {
    auto range = pathsByKey_.equal_range(key);
    if (range.first == range.second) return false;
    for (auto it = range.first; it != range.second; ++it) {
        const ManifestEntry& e = byPath_.at(it->second);
        std::string sha;
        uint64_t size = 0;
        if (!Sha256OfFile(e.Path, sha, size) || size != e.Bytes || sha != e.Sha256) return false;
    }
    return true;
}

} // namespace repex::cli
