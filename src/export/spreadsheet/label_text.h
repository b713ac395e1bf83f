// The text of a label cell: memo lines, plain text and the plain text of
// rich text, cleaned the way each worksheet format wants it, and encoded in
// the ANSI code page at the writer's boundary. A label never exceeds the 255
// bytes its record can hold, so a length field always agrees with the bytes
// that follow it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/framework/code_page_loss.h"

namespace repex {

// Excel joins the lines of a memo with blanks; Lotus and Quattro keep the
// line feeds and turn only the carriage returns into blanks.
enum class TLabelFlavour { Excel, Lotus };

// Most bytes a label of these formats holds.
constexpr size_t kMaxLabelBytes = 255;
// Most characters a memo or rich-text label keeps before cleaning.
constexpr size_t kMaxLabelChars = 255;

// The first `count` characters of a UTF-8 text.
std::string_view FirstChars(std::string_view utf8, size_t count);

// A memo text from its wrapped lines: each line followed by CR LF, cut to
// 255 characters, then cleaned per flavour; the marker pair deleted.
// `cut` (when given) is set when text was cut (a line end at the cut is no text).
std::string MemoLabelText(const std::vector<std::string>& wrappedText, TLabelFlavour flavour,
                          bool* cut = nullptr);
// A plain text: every CR LF becomes one blank; no cut.
std::string PlainLabelText(std::string_view text);
// The plain text of rich text: cut to 255 characters, every CR LF a blank,
// remaining CRs deleted, the marker pair deleted.
std::string RichLabelText(std::string_view plainText, bool* cut = nullptr);

// The label's bytes in the ANSI code page, cut at a character boundary to at
// most 255 bytes.
std::string EncodeLabel(std::string_view utf8);
// The same in the given code page; `cut` (when given) is set when it cut.
std::string EncodeLabel(std::string_view utf8, int codePage, bool* cut = nullptr);
// The same, noting in `loss` a text the page cannot hold (a symbol font's
// glyph codes are always held).
std::string EncodeLabel(std::string_view utf8, int codePage, TCodePageLoss& loss,
                        bool* cut = nullptr);

// A check box's label: the WingDings glyph byte of the mark when the
// worksheet's code page reads that byte as a character of its own (1252 and
// the other Western pages), so that readers decode the label and the
// WingDings font shows the box. Where it is no character of the page (a
// lead byte of 950 or 932, 0xFE of 874), a reader that decodes labels would
// fail on it: the label is then "X" for a ticked box and empty for an empty
// one, to be shown in a plain font (Plain).
struct TCheckBoxLabel {
    std::string Bytes;
    bool Plain = false;
};
TCheckBoxLabel CheckBoxLabel(std::string_view glyph, int codePage);

// Excel 4, Lotus 1-2-3 and Quattro Pro worksheets hold 8-bit text only:
// throws PrintError naming the format when the job's code page is UTF-8
// (65001), rather than writing bytes no reader decodes.
void RequireEightBitCodePage(int codePage, const std::string& format);
// The loss report of a worksheet in the code page, with its way out.
TCodePageLoss WorksheetCodePageLoss(int codePage);

// The code page a text's label is written in: a symbol font's codes (a
// check mark, any text in a symbol character set) are its glyph codes and
// stay as they are; everything else is ANSI.
// ansiCodePage: the job's ANSI code page.
int LabelCodePage(int fontCharset, bool checkBox, int ansiCodePage);

} // namespace repex
