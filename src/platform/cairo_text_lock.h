// cairo keeps its scaled fonts in process-wide caches, so the threads that
// paint pages share them; cairo 1.16 can then free a scaled font on one
// thread while another has its glyph cache frozen for drawing, and abort
// ("cairo_scaled_font_destroy: Assertion `! scaled_font->cache_frozen'").
// Text is drawn under this one lock, from setting the font to releasing
// it. Drawing text is a small part of painting a page, so the threads
// still paint in parallel.
#pragma once

#include <mutex>

namespace repex {

std::mutex& CairoTextLock();

} // namespace repex
