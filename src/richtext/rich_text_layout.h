// Layout and drawing of the rich-text model, standing in for the platform's
// rich-text renderer. Paragraphs are broken into lines with pango at a fixed
// 72 units per inch without hinting, so that line breaks and heights are the
// same at every resolution; drawing scales that layout to the target and
// emits each word through the canvas's own text call, so it works on every
// canvas, the vector-recording ones included.
#pragma once

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "richtext/rich_text_document.h"

namespace repex {

// Height in micrometres that positions [start, end) need when laid out at
// widthMicrons (rounded up).
int RichTextHeight(const RichTextDocument& doc, int start, int end, int widthMicrons);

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
