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
};

// Parses the RTF once; throws InputError naming `what` when it is malformed.
std::shared_ptr<const RichTextMetrics> LoadRichTextMetrics(std::string_view rtf,
                                                           const std::string& what);

} // namespace repex
