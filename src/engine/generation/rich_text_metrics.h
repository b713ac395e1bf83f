// What the generator needs of a rich-text component: its character count,
// the height of a character range at a width, and how many characters fit
// a height, so rich text can stretch its band and flow across pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace repex {

class RichTextMetrics {
public:
    virtual ~RichTextMetrics() = default;
    virtual int CharCount() const = 0;
    // 64-bit: a long text stretches past what 32 bits of micrometres hold.
    virtual int64_t Height(int start, int end, int widthMicrons) const = 0;
    // The end (exclusive) of the range from `start` that fits the height,
    // breaking after whole lines; `start` itself when not one line fits.
    virtual int Fit(int start, int widthMicrons, int heightMicrons) const = 0;
    // What the text held that does not print as written, for the job's
    // warnings: control characters, dropped (platform/control_characters.h);
    // the first font and colour numbers its tables lack (-1: none), for
    // which the default font and colour stand in.
    struct Notes {
        int64_t DroppedControls = 0;
        int UndefinedFont = -1, UndefinedColor = -1;
    };
    virtual Notes Faults() const = 0;
};

// "rich text of component "Note" names font 5, which its font table lacks:
// the default font stands in" (and the same for a colour).
std::string UndefinedRichTextWarning(const RichTextMetrics::Notes& notes, const std::string& who);

// Parses the RTF once; throws InputError naming `what` when it is malformed.
std::shared_ptr<const RichTextMetrics> LoadRichTextMetrics(std::string_view rtf,
                                                           const std::string& what);

} // namespace repex
