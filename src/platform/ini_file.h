// Read-only INI files through inih: string values by section and key, with a
// default, as the configuration file is read. Keys and sections are matched
// ignoring letter case.
#pragma once

#include <memory>
#include <string>

namespace repex {

class IniFile {
public:
    // A missing file reads as empty (every key gives its default); a file
    // that cannot be parsed throws InputError with the line.
    explicit IniFile(const std::string& path);
    ~IniFile();

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue = "") const;
    bool Exists() const { return exists_; }
    const std::string& Path() const { return path_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    bool exists_ = false;
};

} // namespace repex
