// The rich-text model that stands in for the platform's rich-edit control:
// RTF loaded into paragraphs of formatted runs, addressed by character
// positions as the control counts them (one per character, one per
// paragraph mark), with the plain text of a range and a range written back
// as a complete RTF document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "richtext/rich_text_format.h"

namespace repex {

class TCanvas;

class RichTextDocument {
public:
    RichTextDocument() = default;

    // Reads RTF; a source that is not RTF at all loads as plain text, as the
    // control does. Malformed RTF reads as far as it makes sense; an escape
    // that cannot be decoded throws InputError(what, "...").
    static RichTextDocument Load(std::string_view rtf, const std::string& what = "rich text");
    // Plain UTF-8 text: one paragraph per line (CR LF, LF or CR).
    static RichTextDocument FromPlainText(std::string_view utf8, const RichCharFormat& format = {});

    // Character positions: every character of every run, and every
    // paragraph mark.
    int CharCount() const;

    // The text of positions [start, end) (clamped to the document): UTF-8,
    // paragraph marks and line breaks as CR LF.
    std::string PlainText(int start, int end) const;
    std::string PlainText() const { return PlainText(0, CharCount()); }

    // The positions [start, end) as a document of their own: what remains of
    // the control after deleting everything before start and from end on.
    RichTextDocument Range(int start, int end) const;

    // Deletes positions [start, end).
    void Delete(int start, int end);

    // The range as a complete RTF document (ANSI code page from the
    // settings, fonts and colours in their own tables, non-ANSI characters
    // as \u with a fallback).
    std::string ToRtf(int start, int end) const;
    std::string ToRtf() const { return ToRtf(0, CharCount()); }

    const std::vector<RichParagraph>& Paragraphs() const { return paragraphs_; }
    std::vector<RichParagraph>& Paragraphs() { return paragraphs_; }

    // Appends text in a format to the last paragraph (merging with its last
    // run when the format is the same); '\t' and '\v' are kept, other
    // control characters dropped.
    void AppendText(std::string_view utf8, const RichCharFormat& format);
    // The control characters AppendText dropped that were text (CR and LF
    // only lay out the RTF source), for the job's warning.
    int64_t DroppedControls() const { return droppedControls_; }
    // The first font and colour numbers the text used that its tables lack
    // (-1: none); the default font and colour stood in.
    int UndefinedFont() const { return undefinedFont_; }
    int UndefinedColor() const { return undefinedColor_; }
    void NoteUndefinedFont(int n) {
        if (undefinedFont_ < 0) undefinedFont_ = n;
    }
    void NoteUndefinedColor(int n) {
        if (undefinedColor_ < 0) undefinedColor_ = n;
    }
    // Closes the last paragraph with its mark and format and opens a new one.
    void EndParagraph(const RichParaFormat& format);
    // Drops a trailing paragraph without mark and text.
    void Finish();

private:
    std::vector<RichParagraph> paragraphs_;
    int64_t droppedControls_ = 0;
    int undefinedFont_ = -1, undefinedColor_ = -1;
};

// Layout and drawing, with pango (rich_text_layout.cpp).

// Height in micrometres that positions [start, end) need when laid out at
// widthMicrons (rounded up).
int64_t RichTextHeight(const RichTextDocument& doc, int start, int end, int widthMicrons);

// The position (exclusive) up to which the text from `start` fits in
// heightMicrons at widthMicrons, breaking after a whole line; a paragraph
// whose last line fits takes its paragraph mark along. `start` itself when
// not even the first line fits; CharCount() when everything does.
int RichTextFit(const RichTextDocument& doc, int start, int widthMicrons, int heightMicrons);

// Draws positions [start, end) into rect (pixels of a canvas at dpi): lines
// from the top of rect, as many as fit its height. Text goes out one word at
// a time with Font, Brush (clear, or the highlight colour) and TextOut.
void DrawRichText(TCanvas& canvas, const RichTextDocument& doc, int start, int end,
                  const TRect& rect, int dpi);

} // namespace repex
