/*
 * Looks up or builds cairo font faces in a process-wide table guarded by one mutex. A miss maps
 * the font file, opens a FreeType face over it, wraps that in a cairo face and ties the lifetime
 * of both to it. Failures return nullptr and are not stored, so a later call tries again.
 */
#include "platform/shared_cairo_faces.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/font_file_mapping.h"

namespace repex {

namespace {

// cairo identifies user data by this object's address; its value is never used.
const cairo_user_data_key_t kFtFaceKey{};

// What a cairo face holds: its FreeType face and the file mapping it reads.
struct HeldFace {
    std::shared_ptr<const FontFileMapping> Mapping;
    FT_Face Face = nullptr;
    // The destructor body runs before the members are destroyed, so FreeType closes the face while
    // the mapping it reads still exists.
    ~HeldFace() {
        if (Face != nullptr) FT_Done_Face(Face);
    }
};

void ReleaseHeldFace(void* held) {
    delete static_cast<HeldFace*>(held);
}

struct CairoFaceDeleter {
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};

struct Store {
    std::mutex Lock;
    FT_Library Library = nullptr; // kept for the faces cairo may still hold at exit
    std::map<std::tuple<std::string, int, bool, bool>,
             std::unique_ptr<cairo_font_face_t, CairoFaceDeleter>>
        Faces;
};

// Never destroyed: threads still drawing while the process exits (a service
// stopping with jobs running) keep their faces.
Store& TheStore() {
    static Store& store = *new Store;
    return store;
}

} // namespace

cairo_font_face_t* SharedCairoFace(const std::string& file, int index, bool syntheticBold,
                                   bool syntheticItalic) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.Lock);
    // Both synthetic flags belong to the key because they are set on the cairo face itself:
    // regular and bold from one file need two faces.
    auto key = std::make_tuple(file, index, syntheticBold, syntheticItalic);
    auto it = store.Faces.find(key);
    if (it != store.Faces.end()) return it->second.get();
    if (store.Library == nullptr && FT_Init_FreeType(&store.Library) != 0) {
        store.Library = nullptr;
        return nullptr;
    }
    auto held = std::make_unique<HeldFace>();
    // Without a mapping, FreeType opens the file by path instead.
    held->Mapping = MapFontFile(file);
    const FT_Error error =
        held->Mapping ? FT_New_Memory_Face(store.Library, held->Mapping->Data(),
                                           FT_Long(held->Mapping->Size()), index, &held->Face)
                      : FT_New_Face(store.Library, file.c_str(), index, &held->Face);
    if (error != 0 || held->Face == nullptr) {
        held->Face = nullptr;
        return nullptr;
    }
    std::unique_ptr<cairo_font_face_t, CairoFaceDeleter> face(
        cairo_ft_font_face_create_for_ft_face(held->Face, 0));
    // Until this succeeds, `held` still owns the FreeType face; on failure `face`, declared later,
    // is destroyed first.
    if (cairo_font_face_set_user_data(face.get(), &kFtFaceKey, held.get(), ReleaseHeldFace) !=
        CAIRO_STATUS_SUCCESS)
        return nullptr;
    (void)held.release(); // the cairo face holds it now
    unsigned synth = (syntheticBold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) |
                     (syntheticItalic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    if (synth != 0) cairo_ft_font_face_set_synthesize(face.get(), synth);
    return store.Faces.emplace(std::move(key), std::move(face)).first->second.get();
}

} // namespace repex
