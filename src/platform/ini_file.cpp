// Read-only INI files with the platform's reading rules: the first
// occurrence of a key counts, a value enclosed in a pair of quotes loses
// them, and a missing file reads as empty. Our own reader rather than a
// library's: lines of any length (a path in rpttemp.ini easily passes 200
// characters), and a malformed line reported by its own number.
#include "platform/ini_file.h"

#include <filesystem>
#include <map>
#include <string_view>

#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/whole_file.h"

namespace repex {

namespace {

// An INI file holds a few settings; anything near this size is not one.
constexpr std::uintmax_t kMaxIniFile = 16 << 20;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A ';' after white space starts a comment, as Windows' profile reader and
// most INI readers take it; a ';' inside a value ("a;b") stays.
std::string_view WithoutInlineComment(std::string_view s) {
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == ';' && (s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    return s;
}

} // namespace

struct IniFile::Impl {
    // "section\nkey" in lower case -> the first value given.
    std::map<std::string, std::string> values;
    int firstErrorLine = 0;

    static std::string KeyOf(std::string_view section, std::string_view key) {
        return ToLowerAscii(std::string(section)) + '\n' + ToLowerAscii(std::string(key));
    }

    void Parse(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        std::string section;
        bool afterKey = false;
        int lineNo = 0;
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view raw = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            ++lineNo;
            bool indented = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
            std::string_view line = Trim(raw);
            if (line.empty() || line.front() == ';' || line.front() == '#') continue;
            if (indented && afterKey) continue; // a continuation of the value before
            if (line.front() == '[') {
                size_t close = line.find(']');
                if (close == std::string_view::npos) {
                    Fail(lineNo);
                    continue;
                }
                section = std::string(Trim(line.substr(1, close - 1)));
                afterKey = false;
                continue;
            }
            size_t eq = line.find_first_of("=:");
            if (eq == std::string_view::npos) {
                Fail(lineNo);
                continue;
            }
            std::string_view key = Trim(line.substr(0, eq));
            std::string_view value = Trim(WithoutInlineComment(Trim(line.substr(eq + 1))));
            values.emplace(KeyOf(section, key), std::string(value));
            afterKey = true;
        }
    }

    void Fail(int lineNo) {
        if (firstErrorLine == 0) firstErrorLine = lineNo;
    }
};

IniFile::IniFile(const std::string& path) : path_(path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    impl_ = std::make_unique<Impl>();
    impl_->Parse(ReadWholeFile(path, "the configuration file", kMaxIniFile));
    if (impl_->firstErrorLine > 0)
        throw InputError(path, impl_->firstErrorLine, "malformed INI line");
    exists_ = true;
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    if (!impl_) return defaultValue;
    auto it = impl_->values.find(Impl::KeyOf(section, key));
    if (it == impl_->values.end()) return defaultValue;
    std::string value = it->second;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace repex
