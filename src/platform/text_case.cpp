#include "platform/text_case.h"

#include <locale.h>
#include <wctype.h>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace repex {

namespace {

// The C library's Unicode tables through a locale object of our own
// ("C.UTF-8", part of glibc), never the process locale; where the C
// library has no such locale, ASCII letters only.
locale_t UnicodeCaseLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

template <typename Map>
std::string MapCase(std::string_view utf8, Map map, std::string (*ascii)(std::string_view)) {
    locale_t locale = UnicodeCaseLocale();
    if (!locale) return ascii(utf8);
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        // Runs of ASCII stay bytes; other characters go through the table.
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(map(static_cast<wint_t>(c), locale)));
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            ++end;
        std::u32string one = Utf8ToUtf32(utf8.substr(i, end - i));
        if (one.size() == 1 && one[0] != U'\uFFFD')
            AppendUtf8(out, static_cast<char32_t>(map(static_cast<wint_t>(one[0]), locale)));
        else
            out.append(utf8.substr(i, end - i)); // malformed bytes stay as they are
        i = end;
    }
    return out;
}

} // namespace

std::string ToUpperText(std::string_view utf8) {
    return MapCase(utf8, towupper_l, ToUpperAscii);
}

std::string ToLowerText(std::string_view utf8) {
    return MapCase(utf8, towlower_l, ToLowerAscii);
}

} // namespace repex
