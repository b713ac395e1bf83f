// The cairo faces text is drawn with, one for the whole process per font
// file, face index and synthetic bold and slant, each over a FreeType face
// that only cairo uses (cairo locks it while it renders a glyph).
//
// cairo keeps the scaled fonts of a face in process-wide caches after their
// last use, and with them the face and its file mapping. Were every thread's
// font service to hand cairo faces of its own, each job's painting threads
// would leave a mapping of every font file they drew with (and cairo's glyph
// caches for it) behind them when they end: a window that exports a report
// to pictures again and again would grow by a font file's touched pages per
// job. With one face per file, the window and its jobs draw with the same
// face, and the measuring faces of a thread go with the thread.
#pragma once

#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace repex {

// The face for a file and face index; nullptr when FreeType cannot open it.
// Valid for the life of the process. Safe to call from any thread.
cairo_font_face_t* SharedCairoFace(const std::string& file, int index, bool syntheticBold,
                                   bool syntheticItalic);

} // namespace repex
