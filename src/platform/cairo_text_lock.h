// cairo keeps its scaled fonts in process-wide caches, so the threads that
// paint pages share them; cairo 1.16 can then free a scaled font on one
// thread while another has its glyph cache frozen for drawing, and abort
// ("cairo_scaled_font_destroy: Assertion `! scaled_font->cache_frozen'").
// Text is drawn under this one lock, from setting the font to releasing
// it, and rich text is laid out under it (pango makes and frees cairo's
// scaled fonts as it shapes): a paragraph holds it while it is laid out
// and drawn, so the lock is taken again inside (recursive). Text is a small
// part of painting most pages, so the threads still paint in parallel.
#pragma once

#include <mutex>

namespace repex {

std::recursive_mutex& CairoTextLock();

} // namespace repex
