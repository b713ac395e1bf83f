#include "device/output_file.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "device/committed_files.h"
#include "platform/errors.h"

namespace repex {

OutputFile::OutputFile(std::string path) : path_(std::move(path)), tempPath_(path_ + ".part") {
    file_ = std::fopen(tempPath_.c_str(), "w+b");
    if (!file_) throw PrintError("Unable to open file: " + path_ + ".");
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (!file_) throw PrintError("File Error: " + path_);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        throw PrintError("File Error: " + path_);
    written_ += bytes.size();
}

void OutputFile::Overwrite(uint64_t offset, std::string_view bytes) {
    if (!file_ || offset + bytes.size() > written_) throw PrintError("File Error: " + path_);
    bool ok = std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
              std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    ok = std::fseek(file_, 0, SEEK_END) == 0 && ok;
    if (!ok) throw PrintError("File Error: " + path_);
}

void OutputFile::CopyTo(ByteSink& sink) {
    if (!file_ || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
        throw PrintError("File Error: " + path_);
    std::string chunk(1 << 16, '\0');
    uint64_t left = written_;
    while (left > 0) {
        size_t n =
            std::fread(chunk.data(), 1, size_t(std::min<uint64_t>(left, chunk.size())), file_);
        if (n == 0) break;
        sink.Write(std::string_view(chunk.data(), n));
        left -= n;
    }
    if (std::fseek(file_, 0, SEEK_END) != 0 || left != 0) throw PrintError("File Error: " + path_);
}

void OutputFile::Commit() {
    if (!file_) return;
    bool ok = std::fflush(file_) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok || std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        std::remove(tempPath_.c_str());
        throw PrintError("File Error: " + path_);
    }
    NotifyFileCommitted(path_);
}

void OutputFile::Discard() noexcept {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(tempPath_.c_str());
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    if (ok) NotifyFileCommitted(path);
    return ok;
}

} // namespace repex
