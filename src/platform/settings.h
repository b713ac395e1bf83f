// Process-wide settings that stand in for what a Windows program takes from
// the operating system: the screen's resolution, the ANSI and OEM code pages and
// the locale's separators. They are plain values, set once by the command
// line or the host before a job runs.
#pragma once

#include <cstdint>
#include <string>

namespace repex {

struct PlatformSettings {
    int ScreenPixelsPerInch = 96;
    int AnsiCodePage = 1252; // Windows' "system single-byte code page"
    // 0: the OEM code page Windows pairs with AnsiCodePage (OemCodePage()).
    int OemCodePage = 0;
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    // The largest template, data, rich-text, picture or option file read
    // whole: generous, but a runaway input ends with an error, not with the
    // memory exhausted.
    std::uintmax_t MaxInputBytes = std::uintmax_t{1} << 30;
};

// The one instance. Never the C library's locale.
PlatformSettings& Settings();

// The number separators of one job (a template's locale): set while the
// object lives, and those before it put back when it ends, so the next job
// of the process starts from the host's own.
class ScopedNumberSeparators {
public:
    ScopedNumberSeparators() = default;
    ScopedNumberSeparators(const ScopedNumberSeparators&) = delete;
    ScopedNumberSeparators& operator=(const ScopedNumberSeparators&) = delete;
    ~ScopedNumberSeparators() {
        if (!set_) return;
        Settings().DecimalSeparator = decimal_;
        Settings().ThousandSeparator = thousands_;
    }
    void Set(const std::string& decimal, const std::string& thousands) {
        if (!set_) {
            decimal_ = Settings().DecimalSeparator;
            thousands_ = Settings().ThousandSeparator;
            set_ = true;
        }
        Settings().DecimalSeparator = decimal;
        Settings().ThousandSeparator = thousands;
    }

private:
    bool set_ = false;
    std::string decimal_, thousands_;
};

inline int ScreenPixelsPerInch() {
    return Settings().ScreenPixelsPerInch;
}

} // namespace repex
