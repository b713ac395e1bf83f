// How the generator measures text for word wrapping, auto-size and the
// height of memo lines, in micrometres. The font service's measure is the
// default; tests may give a fixed-pitch measure to pin layouts down.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace repex {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int TextWidth(const TFont& font, std::string_view utf8) = 0;
    // Height of one line of the font, without extra leading.
    virtual int LineHeight(const TFont& font) = 0;
};

// Through FontService at a fine resolution; line heights at the screen's,
// as the writers measure them.
class FontTextMeasurer : public TextMeasurer {
public:
    int TextWidth(const TFont& font, std::string_view utf8) override;
    int LineHeight(const TFont& font) override;
};

// Breaks a text into lines at CR, LF or CR LF and, with wordWrap, at blanks
// (or anywhere inside a word wider than the line, and between CJK
// characters) so that each line fits `width` micrometres.
std::vector<std::string> WrapText(TextMeasurer& measurer, const TFont& font, std::string_view text,
                                  int width, bool wordWrap);

} // namespace repex
