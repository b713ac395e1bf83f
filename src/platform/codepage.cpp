// Conversion between the UTF-8 text repex holds and the Windows code pages
// the 8-bit formats store. iconv does the work; single-byte pages are turned
// into 256-entry tables once, so decoding is a lookup and the bytes Windows
// leaves undefined (0x81 in 1252, say) still round-trip as the C1 control of
// the same number, as the system's own conversion does.
#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/settings.h"

namespace repex {

namespace {

// Windows has no code page for the symbol character set; 42 is the number
// the system gives it (CP_SYMBOL). A symbol font's codes are its glyph codes,
// so the "conversion" keeps the bytes.
constexpr int kSymbolCodePage = 42;
constexpr char32_t kReplacementChar = 0xFFFD;

// One iconv conversion descriptor, closed with its owner.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }
    void Reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

std::string IconvName(int codePage) {
    switch (codePage) {
    case 874:
        return "WINDOWS-874";
    case 1361:
        return "JOHAB";
    case 10000:
        return "MACINTOSH";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    case 65001:
        return "UTF-8";
    default:
        return "CP" + std::to_string(codePage);
    }
}

bool IsSingleByte(int codePage) {
    return !IsDoubleByteCodePage(codePage) && codePage != 65001 && codePage != kSymbolCodePage;
}

// The converters of one code page, opened on first use and kept for the
// life of the process.
struct CodePageConverters {
    std::unique_ptr<IconvHandle> toPage;   // UTF-8 -> page
    std::unique_ptr<IconvHandle> fromPage; // page -> UTF-8
    // Single-byte pages: the character of every byte (U+FFFD when none).
    std::array<char32_t, 256> decode{};
    // Bytes Windows leaves undefined in 0x80..0x9F, which it maps to the
    // C1 control of the same number.
    std::array<bool, 32> c1Hole{};
};

class ConverterCache {
public:
    // One cache a thread: an iconv handle converts for one caller at a time.
    static ConverterCache& Instance() {
        thread_local ConverterCache cache;
        return cache;
    }

    const CodePageConverters& For(int codePage) {
        auto it = pages_.find(codePage);
        if (it != pages_.end()) return *it->second;
        auto conv = std::make_unique<CodePageConverters>();
        std::string name = IconvName(codePage);
        conv->toPage = std::make_unique<IconvHandle>(name.c_str(), "UTF-8");
        conv->fromPage = std::make_unique<IconvHandle>("UTF-8", name.c_str());
        if (!conv->toPage->valid() || !conv->fromPage->valid())
            throw Error("Code page " + std::to_string(codePage) + " is not supported");
        if (IsSingleByte(codePage)) BuildTable(*conv);
        return *pages_.emplace(codePage, std::move(conv)).first->second;
    }

private:
    static void BuildTable(CodePageConverters& conv) {
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[8];
            char* inPtr = &in;
            size_t inLeft = 1;
            char* outPtr = out;
            size_t outLeft = sizeof out;
            conv.fromPage->Reset();
            size_t r = iconv(conv.fromPage->get(), &inPtr, &inLeft, &outPtr, &outLeft);
            // Stateful pages (1258) hold a base letter back for a combining
            // mark that might follow; flushing gives it out.
            if (r != static_cast<size_t>(-1))
                r = iconv(conv.fromPage->get(), nullptr, nullptr, &outPtr, &outLeft);
            std::u32string chars;
            if (r != static_cast<size_t>(-1) && inLeft == 0)
                chars = Utf8ToUtf32(std::string_view(out, sizeof out - outLeft));
            if (chars.size() == 1) {
                conv.decode[b] = chars[0];
            } else if (b >= 0x80 && b < 0xA0) {
                conv.decode[b] = static_cast<char32_t>(b);
                conv.c1Hole[b - 0x80] = true;
            } else {
                conv.decode[b] = kReplacementChar;
            }
        }
        conv.fromPage->Reset();
    }

    std::map<int, std::unique_ptr<CodePageConverters>> pages_;
};

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte,
// so that malformed input always advances).
size_t SequenceLength(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
    if (b >= 0xC2) return 2;
    return 1;
}

// Decodes one code point at the front of s; `length` receives the bytes
// used. Malformed sequences give U+FFFD and consume one byte.
char32_t DecodeOne(std::string_view s, size_t& length) {
    auto b0 = static_cast<unsigned char>(s[0]);
    length = 1;
    if (b0 < 0x80) return b0;
    size_t n = SequenceLength(b0);
    if (n == 1 || s.size() < n) return kReplacementChar;
    char32_t c = b0 & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return kReplacementChar;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacementChar;
    length = n;
    return c;
}

std::string EncodeSymbol(std::string_view utf8, char replacement) {
    std::string out;
    for (char32_t c : Utf8ToUtf32(utf8)) {
        if (c >= 0xF000 && c <= 0xF0FF) c -= 0xF000; // the symbol area of the font's cmap
        out += c <= 0xFF ? static_cast<char>(c) : replacement;
    }
    return out;
}

} // namespace

bool IsSupportedCodePage(int codePage) {
    try {
        ConverterCache::Instance().For(codePage);
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool IsDoubleByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

std::string EncodeToCodePage(std::string_view utf8, int codePage, char replacement) {
    if (codePage == kSymbolCodePage) return EncodeSymbol(utf8, replacement);
    const CodePageConverters& conv = ConverterCache::Instance().For(codePage);
    std::string out;
    out.reserve(utf8.size());
    char buffer[256];
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    conv.toPage->Reset();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(conv.toPage->get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // A character the page cannot hold (EILSEQ), or a sequence cut off
        // at the end (EINVAL): one replacement per character, then go on.
        size_t length = 0;
        char32_t c = DecodeOne(std::string_view(in, inLeft), length);
        if (IsSingleByte(codePage) && c >= 0x80 && c < 0xA0 && conv.c1Hole[c - 0x80])
            out += static_cast<char>(c);
        else
            out += replacement;
        in += length;
        inLeft -= length;
        conv.toPage->Reset();
    }
    // Flush any shift state a stateful page keeps.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(conv.toPage->get(), nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    return out;
}

bool CanEncode(std::string_view utf8, int codePage) {
    // Encode with two different replacement bytes: a character that could
    // not be held shows up as a difference.
    return EncodeToCodePage(utf8, codePage, '\x01') == EncodeToCodePage(utf8, codePage, '\x02');
}

std::string DecodeFromCodePage(std::string_view bytes, int codePage) {
    std::string out;
    out.reserve(bytes.size() * 2);
    if (codePage == kSymbolCodePage) {
        for (char b : bytes)
            AppendUtf8(out, static_cast<unsigned char>(b));
        return out;
    }
    const CodePageConverters& conv = ConverterCache::Instance().For(codePage);
    if (IsSingleByte(codePage)) {
        for (char b : bytes)
            AppendUtf8(out, conv.decode[static_cast<unsigned char>(b)]);
        return out;
    }
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    conv.fromPage->Reset();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(conv.fromPage->get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // A byte that starts no character, or a lead byte without its trail.
        AppendUtf8(out, kReplacementChar);
        ++in;
        --inLeft;
        conv.fromPage->Reset();
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(conv.fromPage->get(), nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    return out;
}

std::string ToAnsi(std::string_view utf8) {
    return EncodeToCodePage(utf8, Settings().AnsiCodePage);
}

std::string FromAnsi(std::string_view bytes) {
    return DecodeFromCodePage(bytes, Settings().AnsiCodePage);
}

int PairedOemCodePage(int ansiCodePage) {
    switch (ansiCodePage) {
    case 1250:
        return 852;
    case 1251:
        return 866;
    case 1253:
        return 737;
    case 1254:
        return 857;
    case 1255:
        return 862;
    case 1256:
        return 720;
    case 1257:
        return 775;
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1258:
    case 65001:
        return ansiCodePage;
    default:
        return 850;
    }
}

int OemCodePage() {
    const PlatformSettings& s = Settings();
    return s.OemCodePage > 0 ? s.OemCodePage : PairedOemCodePage(s.AnsiCodePage);
}

int CharsetToCodePage(int charset) {
    switch (charset) {
    case 2:
        return kSymbolCodePage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return OemCodePage();
    default:
        return Settings().AnsiCodePage; // ANSI_CHARSET, DEFAULT_CHARSET, unknown sets
    }
}

int CodePageToCharset(int codePage) {
    static const std::unordered_map<int, int> kCharsets = {
        {kSymbolCodePage, 2}, {10000, 77}, {932, 128},  {949, 129},  {1361, 130}, {936, 134},
        {950, 136},           {1253, 161}, {1254, 162}, {1258, 163}, {1255, 177}, {1256, 178},
        {1257, 186},          {1251, 204}, {874, 222},  {1250, 238}, {437, 255},  {850, 255},
    };
    auto it = kCharsets.find(codePage);
    return it == kCharsets.end() ? 0 : it->second;
}

std::u32string Utf8ToUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        size_t length = 0;
        out += DecodeOne(utf8, length);
        utf8.remove_prefix(length);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

size_t Utf8Length(std::string_view utf8) {
    size_t n = 0;
    while (!utf8.empty()) {
        size_t length = 0;
        DecodeOne(utf8, length);
        utf8.remove_prefix(length);
        ++n;
    }
    return n;
}

} // namespace repex
