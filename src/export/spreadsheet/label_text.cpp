/*
 * Prepares label texts in two stages. The first works on UTF-8: it cuts memo and rich text to 255
 * characters, then replaces line ends and removes the wrap markers. The second encodes the result
 * in a code page and cuts again, this time to 255 bytes, since one character may take two bytes.
 * The `cut` flags are only ever set, never cleared, so a caller can pass one flag through both
 * stages and must start it as false.
 */
#include "export/spreadsheet/label_text.h"

#include "export/framework/conversions.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/settings.h"

namespace repex {

namespace {

bool IsContinuationByte(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

bool IsAscii(std::string_view s) {
    for (unsigned char b : s)
        if (b >= 0x80) return false;
    return true;
}

} // namespace

// Counts the bytes that start a character and stops at the start of the one after the last wanted,
// so the continuation bytes of the last character stay with it.
std::string_view FirstChars(std::string_view utf8, size_t count) {
    size_t i = 0, chars = 0;
    while (i < utf8.size()) {
        if (!IsContinuationByte(static_cast<unsigned char>(utf8[i]))) {
            if (chars == count) break;
            ++chars;
        }
        ++i;
    }
    return utf8.substr(0, i);
}

std::string MemoLabelText(const std::vector<std::string>& wrappedText, TLabelFlavour flavour,
                          bool* cut) {
    std::string joined;
    for (const std::string& line : wrappedText) {
        joined += line;
        joined += "\r\n";
    }
    // Cut before cleaning, so a CR LF counts as two of the 255 characters although it may end as
    // one blank.
    std::string text(FirstChars(joined, kMaxLabelChars));
    // The line end after the last line is no text of the memo's.
    const std::string_view content =
        std::string_view(joined).substr(0, joined.empty() ? 0 : joined.size() - 2);
    // Measured without the final CR LF: a single line of 255 characters makes 257 with its line
    // end, yet none of its text is lost and no cut is noted.
    if (cut && FirstChars(content, kMaxLabelChars).size() < content.size()) *cut = true;
    if (flavour == TLabelFlavour::Excel)
        text = ReplaceAllText(text, "\r\n", " ");
    else
        text = ReplaceAllText(text, "\r", " ");
    return WithoutWrapMarkers(text);
}

std::string PlainLabelText(std::string_view text) {
    return ReplaceAllText(text, "\r\n", " ");
}

std::string RichLabelText(std::string_view plainText, bool* cut) {
    const std::string_view kept = FirstChars(plainText, kMaxLabelChars);
    if (cut && kept.size() < plainText.size()) *cut = true;
    std::string text = ReplaceAllText(kept, "\r\n", " ");
    text = ReplaceAllText(text, "\r", "");
    return WithoutWrapMarkers(text);
}

std::string EncodeLabel(std::string_view utf8) {
    return EncodeLabel(utf8, Settings().AnsiCodePage);
}

void RequireEightBitCodePage(int codePage, const std::string& format) {
    if (codePage != 65001) return;
    throw PrintError(format + " holds no UTF-8 text: choose the worksheet's code page with "
                              "--codepage (1252, 1250, 950 ...), or export to PDF, RTF or HTML");
}

// The check sees the whole text before the byte cut, so it also covers characters that the cut
// then drops.
std::string EncodeLabel(std::string_view utf8, int codePage, TCodePageLoss& loss, bool* cut) {
    if (codePage != CharsetToCodePage(SYMBOL_CHARSET)) loss.Check(utf8);
    return EncodeLabel(utf8, codePage, cut);
}

TCodePageLoss WorksheetCodePageLoss(int codePage) {
    return TCodePageLoss(codePage, "Choose the code page of the report's language with "
                                   "--codepage (1250, 1251, 1252, 950 ...); worksheets hold "
                                   "no UTF-8, PDF, RTF and HTML hold every character");
}

int LabelCodePage(int fontCharset, bool checkBox, int ansiCodePage) {
    if (checkBox || fontCharset == SYMBOL_CHARSET) return CharsetToCodePage(SYMBOL_CHARSET);
    return ansiCodePage;
}

TCheckBoxLabel CheckBoxLabel(std::string_view glyph, int codePage) {
    const std::string bytes = EncodeLabel(glyph, CharsetToCodePage(SYMBOL_CHARSET));
    // Double-byte pages and UTF-8 are ruled out without decoding, as a single high byte may be
    // only part of a character there.
    bool character = !IsDoubleByteCodePage(codePage) && codePage != 65001;
    if (character) {
        for (char32_t c : Utf8ToUtf32(DecodeFromCodePage(bytes, codePage)))
            // Bytes the page leaves undefined decode as C1 controls here.
            if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F)) character = false;
    }
    if (character) return {bytes, false};
    // U+00FE is WingDings' ticked box, U+00A8 its empty one.
    const bool ticked = glyph == "\xC3\xBE";
    return {ticked ? "X" : "", true};
}

std::string EncodeLabel(std::string_view utf8, int codePage, bool* cut) {
    // Every Windows code page keeps ASCII as it is.
    std::string bytes = IsAscii(utf8) ? std::string(utf8) : EncodeToCodePage(utf8, codePage);
    // Short labels leave here, so the slower encoding of one character at a time below runs only
    // for long texts beyond ASCII.
    if (bytes.size() <= kMaxLabelBytes) return bytes;
    if (cut) *cut = true;
    if (IsAscii(utf8)) return bytes.substr(0, kMaxLabelBytes);
    // A double-byte code page must not lose half a character at the cut:
    // take whole characters while they fit.
    std::string kept;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t next = i + 1;
        while (next < utf8.size() && IsContinuationByte(static_cast<unsigned char>(utf8[next])))
            ++next;
        std::string one = EncodeToCodePage(utf8.substr(i, next - i), codePage);
        // Stops at the first character that does not fit, so a narrower one further on cannot slip
        // in. With two-byte characters 127 fit, making 254 bytes; the next would make 256.
        if (kept.size() + one.size() > kMaxLabelBytes) break;
        kept += one;
        i = next;
    }
    return kept;
}

} // namespace repex
