// Read-only INI files through inih, with the platform's reading rules: the
// first occurrence of a key counts, a value enclosed in a pair of quotes
// loses them, and a missing file reads as empty.
#include "platform/ini_file.h"

#include <INIReader.h>

#include <filesystem>

#include "platform/errors.h"

namespace repex {

struct IniFile::Impl {
    explicit Impl(const std::string& path) : reader(path) {}
    INIReader reader;
};

IniFile::IniFile(const std::string& path) : path_(path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    impl_ = std::make_unique<Impl>(path);
    int error = impl_->reader.ParseError();
    if (error == -1) throw InputError(path, "cannot read the file");
    if (error > 0) throw InputError(path, error, "malformed INI line");
    exists_ = true;
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    if (!impl_ || !impl_->reader.HasValue(section, key)) return defaultValue;
    std::string value = impl_->reader.Get(section, key, defaultValue);
    // inih joins repeated keys with line feeds; the first one is the value.
    if (auto lf = value.find('\n'); lf != std::string::npos) value.erase(lf);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace repex
