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

// RichTextHeight, RichTextFit and DrawRichText at a whole resolution are
// declared with the document, where their callers find them.

// DrawRichText at a fractional resolution (a rectangle scaled from another
// resolution); fonts are still set at the nearest whole resolution.
void DrawRichText(TCanvas& canvas, const RichTextDocument& doc, int start, int end,
                  const TRect& rect, double pixelsPerInch);

} // namespace repex
