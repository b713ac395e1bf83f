/*
 * Checks the table directory of an sfnt font file and answers questions about glyphs, widths and
 * names from the raw table bytes. Parse comes first: it takes over the file's bytes, records where
 * each table lies and fills the character map through ParseCmap. The query methods then find a
 * table with TableData and read big-endian fields at fixed offsets. Standalone rebuilds a file
 * from the recorded tables through Assemble, while Subset hands the whole file and the face index
 * to HarfBuzz.
 */
#include "export/pdf/pdf_truetype_subset.h"

#include <hb-subset.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/sfnt_collection.h"

namespace repex {

namespace {

int16_t S16(std::string_view d, size_t o) {
    return static_cast<int16_t>(ReadBE16(d, o));
}

} // namespace

std::unique_ptr<TTrueTypeFont> TTrueTypeFont::Parse(std::string data, int faceIndex,
                                                    const std::string& what) {
    auto font = std::unique_ptr<TTrueTypeFont>(new TTrueTypeFont());
    font->data_ = std::move(data);
    font->what_ = what;
    font->faceIndex_ = faceIndex;
    // The table views taken below point into data_, so the bytes are moved into the font before
    // anything is read.
    std::string_view d = font->data_;
    auto fail = [&](const std::string& why) {
        throw InputError(what, "not a usable TrueType font: " + why);
    };
    if (d.size() < 12) fail("file too short");
    size_t dir = 0;
    if (d.substr(0, 4) == "ttcf") {
        uint32_t count = ReadBE32(d, 8);
        if (faceIndex < 0 || uint32_t(faceIndex) >= count || d.size() < 12 + 4 * size_t(count))
            fail("no face " + std::to_string(faceIndex) + " in the collection");
        dir = ReadBE32(d, 12 + 4 * size_t(faceIndex));
    }
    if (dir + 12 > d.size()) fail("table directory outside the file");
    uint32_t version = ReadBE32(d, dir);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */ && version != 0x4F54544F)
        fail("unknown font signature");
    uint16_t numTables = ReadBE16(d, dir + 4);
    if (dir + 12 + size_t(numTables) * 16 > d.size()) fail("table directory outside the file");
    for (uint16_t i = 0; i < numTables; ++i) {
        size_t rec = dir + 12 + size_t(i) * 16;
        Table t{ReadBE32(d, rec + 8), ReadBE32(d, rec + 12)};
        // Table offsets count from the start of the file, even in a collection. Testing the offset
        // first keeps the subtraction from going below zero. TableData relies on this check, as it
        // cuts its views without testing again.
        if (t.Offset > d.size() || t.Length > d.size() - t.Offset) fail("table outside the file");
        font->tables_[std::string(d.substr(rec, 4))] = t;
    }
    std::string_view head = font->TableData("head"), hhea = font->TableData("hhea"),
                     maxp = font->TableData("maxp");
    // These sizes cover the fixed offsets read from the three tables, so DescriptorMetrics can
    // read head and hhea without testing them again.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6) fail("head, hhea or maxp missing");
    // A zero would become a divisor in Width1000 and DescriptorMetrics, so 1000 takes its place.
    font->unitsPerEm_ = ReadBE16(head, 18) ? ReadBE16(head, 18) : 1000;
    font->longLoca_ = S16(head, 50) != 0;
    font->numGlyphs_ = ReadBE16(maxp, 4);
    font->numHMetrics_ = ReadBE16(hhea, 34);
    // Each metric takes four bytes, advance then side bearing. At least one must exist, because
    // AdvanceWidth subtracts one from the count.
    if (font->TableData("hmtx").size() < size_t(font->numHMetrics_) * 4 || font->numHMetrics_ == 0)
        fail("hmtx shorter than its metrics");
    if (font->HasGlyphOutlines()) {
        // loca holds one entry more than there are glyphs, the extra one marking the end of the
        // last outline: 100 glyphs need 202 bytes in the short form and 404 in the long.
        size_t need = (size_t(font->numGlyphs_) + 1) * (font->longLoca_ ? 4 : 2);
        if (font->TableData("loca").size() < need) fail("loca shorter than its glyphs");
    }
    font->ParseCmap();
    return font;
}

// Returns an empty view for an absent table, so callers test the size. The view is valid only
// while this font lives.
std::string_view TTrueTypeFont::TableData(const std::string& tag) const {
    auto it = tables_.find(tag);
    if (it == tables_.end()) return {};
    return std::string_view(data_).substr(it->second.Offset, it->second.Length);
}

// Finds the face by the address and size of `data`, not by its contents, so the caller's string
// must stay in place and unchanged while the thread may ask again. `what` is part of the key
// because the font's later errors name it. When Parse throws, nothing is stored.
std::shared_ptr<const TTrueTypeFont> TTrueTypeFont::Shared(const std::string& data, int faceIndex,
                                                           const std::string& what) {
    struct Parsed {
        const char* Data;
        size_t Size;
        int FaceIndex;
        std::string What;
        std::shared_ptr<const TTrueTypeFont> Font;
    };
    // The faces of the last few jobs; a report embeds a handful.
    constexpr size_t kKept = 8;
    thread_local std::vector<Parsed> parsed;
    for (const Parsed& p : parsed)
        if (p.Data == data.data() && p.Size == data.size() && p.FaceIndex == faceIndex &&
            p.What == what)
            return p.Font;
    std::shared_ptr<const TTrueTypeFont> font = Parse(data, faceIndex, what);
    // The oldest entry goes first, however recently it was used. Callers still holding that font
    // keep it alive through their shared pointer.
    if (parsed.size() == kKept) parsed.erase(parsed.begin());
    parsed.push_back({data.data(), data.size(), faceIndex, what, font});
    return font;
}

// Picks the best Unicode subtable and expands it into cmap_. With no usable subtable the map stays
// empty and GlyphFor answers 0 for every character.
void TTrueTypeFont::ParseCmap() {
    std::string_view cmap = TableData("cmap");
    if (cmap.size() < 4) return;
    uint16_t count = ReadBE16(cmap, 2);
    size_t best = 0;
    int bestRank = 0;
    for (uint16_t i = 0; i < count && 4 + size_t(i) * 8 + 8 <= cmap.size(); ++i) {
        size_t rec = 4 + size_t(i) * 8;
        uint16_t platform = ReadBE16(cmap, rec), encoding = ReadBE16(cmap, rec + 2);
        uint32_t offset = ReadBE32(cmap, rec + 4);
        if (offset + 4 > cmap.size()) continue;
        uint16_t format = ReadBE16(cmap, offset);
        // Format 12 reaches beyond U+FFFF and so outranks format 4. Between equal ranks the first
        // subtable stays, since only a higher rank replaces it.
        int rank = 0;
        if (format == 12 && (platform == 3 || platform == 0))
            rank = 3;
        else if (format == 4 && platform == 3 && (encoding == 1 || encoding == 10))
            rank = 2;
        else if (format == 4 && platform == 0)
            rank = 1;
        if (rank > bestRank) bestRank = rank, best = offset;
    }
    if (!bestRank) return;
    std::string_view t = cmap.substr(best);
    if (ReadBE16(t, 0) == 12) {
        if (t.size() < 16) return;
        uint32_t groups = ReadBE32(t, 12);
        // A damaged table cannot make the map larger than the glyphs it
        // names: each group stops at the last glyph, and all at 2^21 codes.
        size_t budget = size_t(1) << 21;
        for (uint32_t g = 0; g < groups && 16 + size_t(g) * 12 + 12 <= t.size() && budget; ++g) {
            size_t o = 16 + size_t(g) * 12;
            uint32_t first = ReadBE32(t, o), last = ReadBE32(t, o + 4), glyph = ReadBE32(t, o + 8);
            if (last < first || last > 0x10FFFF || glyph >= uint32_t(numGlyphs_)) continue;
            // With 12 glyphs, a group from 0x41 to 0x50 starting at glyph 10 ends at 0x41 + 1 =
            // 0x42, so its glyph ids stay below numGlyphs_.
            last = std::min<uint32_t>(last, first + (uint32_t(numGlyphs_) - 1 - glyph));
            for (uint32_t c = first; c <= last && budget; ++c, --budget)
                cmap_.emplace(c, uint16_t(glyph + (c - first)));
        }
        return;
    }
    if (t.size() < 14) return;
    size_t segs = ReadBE16(t, 6) / 2;
    // Four parallel arrays follow the 14-byte header, with two bytes of padding after the end
    // codes. For three segments they begin at 14, 22, 28 and 34.
    size_t ends = 14, starts = ends + segs * 2 + 2, deltas = starts + segs * 2,
           ranges = deltas + segs * 2;
    if (ranges + segs * 2 > t.size()) return;
    for (size_t s = 0; s < segs; ++s) {
        uint16_t end = ReadBE16(t, ends + s * 2), start = ReadBE16(t, starts + s * 2);
        int16_t delta = S16(t, deltas + s * 2);
        uint16_t range = ReadBE16(t, ranges + s * 2);
        for (uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
            uint16_t glyph;
            if (range == 0) {
                // The sum wraps at 16 bits: code 0x41 with delta -29 gives glyph 36.
                glyph = uint16_t(c + delta);
            } else {
                // The range value counts bytes from its own place in the table. With three
                // segments, segment 1 with range 4 finds its third code at 34 + 2 + 4 + 4 = 44.
                size_t o = ranges + s * 2 + range + (c - start) * 2;
                if (o + 2 > t.size()) break;
                glyph = ReadBE16(t, o);
                // A stored 0 means no glyph, so the delta must not turn it into one.
                if (glyph) glyph = uint16_t(glyph + delta);
            }
            if (glyph && glyph < numGlyphs_) cmap_.emplace(c, glyph);
        }
    }
}

uint16_t TTrueTypeFont::GlyphFor(char32_t c) const {
    auto it = cmap_.find(c);
    return it == cmap_.end() ? 0 : it->second;
}

// Glyphs past the last full metric share its advance, which lets a fixed-pitch font store just
// one. With 3 metrics, glyph 7 reads entry 2.
int TTrueTypeFont::AdvanceWidth(uint16_t glyph) const {
    std::string_view hmtx = TableData("hmtx");
    size_t i = std::min<size_t>(glyph, size_t(numHMetrics_) - 1);
    return ReadBE16(hmtx, i * 4);
}

// The division drops the fraction: 1229 units at 2048 to the em give 600.
int TTrueTypeFont::Width1000(uint16_t glyph) const {
    return static_cast<int>((long long)AdvanceWidth(glyph) * 1000 / unitsPerEm_);
}

std::string TTrueTypeFont::PostScriptName() const {
    std::string_view name = TableData("name");
    if (name.size() < 6) return {};
    uint16_t count = ReadBE16(name, 2), strings = ReadBE16(name, 4);
    for (uint16_t i = 0; i < count && 6 + size_t(i) * 12 + 12 <= name.size(); ++i) {
        size_t rec = 6 + size_t(i) * 12;
        uint16_t platform = ReadBE16(name, rec), id = ReadBE16(name, rec + 6);
        uint16_t length = ReadBE16(name, rec + 8), offset = ReadBE16(name, rec + 10);
        if (id != 6 || size_t(strings) + offset + length > name.size()) continue;
        std::string_view raw = name.substr(size_t(strings) + offset, length);
        std::string out;
        bool wide = platform == 3 || platform == 0;
        // Platforms 0 and 3 store UTF-16 with the high byte first, so starting at 1 and stepping
        // by 2 reads the low bytes.
        for (size_t k = wide ? 1 : 0; k < raw.size(); k += wide ? 2 : 1) {
            char c = raw[k];
            if (c > 32 && c < 127 && !std::strchr("()<>[]{}/%#", c)) out += c;
        }
        if (!out.empty()) return out;
    }
    return {};
}

TTrueTypeFont::Metrics TTrueTypeFont::DescriptorMetrics() const {
    Metrics m;
    auto scale = [&](int v) { return static_cast<int>((long long)v * 1000 / unitsPerEm_); };
    std::string_view head = TableData("head"), hhea = TableData("hhea"), os2 = TableData("OS/2"),
                     post = TableData("post");
    m.XMin = scale(S16(head, 36));
    m.YMin = scale(S16(head, 38));
    m.XMax = scale(S16(head, 40));
    m.YMax = scale(S16(head, 42));
    m.Ascent = scale(S16(hhea, 4));
    m.Descent = scale(S16(hhea, 6));
    // The cap height exists only from version 2 of OS/2 on; without it the ascent is used.
    m.CapHeight = os2.size() >= 90 && ReadBE16(os2, 0) >= 2 ? scale(S16(os2, 88)) : m.Ascent;
    if (post.size() >= 16) {
        m.ItalicAngle = S16(post, 4);
        m.FixedPitch = ReadBE32(post, 12) != 0;
    }
    return m;
}

bool TTrueTypeFont::IsBold() const {
    std::string_view os2 = TableData("OS/2"), head = TableData("head");
    if (os2.size() >= 64) return (ReadBE16(os2, 62) & 0x20) != 0;
    return head.size() >= 46 && (ReadBE16(head, 44) & 0x01) != 0;
}

std::string
TTrueTypeFont::Assemble(const std::unordered_map<std::string, std::string>& tables) const {
    std::vector<std::string> tags;
    for (const auto& [tag, body] : tables)
        tags.push_back(tag);
    // The directory must be in tag order for readers that search it by halves, and the hash map
    // has no order.
    std::sort(tags.begin(), tags.end());
    uint16_t n = uint16_t(tags.size());
    uint16_t power = 1, log2 = 0;
    // The three header fields worked out here serve that search. Ten tables give power 8 and log2
    // 3, hence 128, 3 and 32.
    while (power * 2 <= n)
        power *= 2, ++log2;
    std::string out;
    AppendBE32(out, 0x00010000);
    AppendBE16(out, n);
    AppendBE16(out, uint16_t(power * 16));
    AppendBE16(out, log2);
    AppendBE16(out, uint16_t(n * 16 - power * 16));
    size_t offset = 12 + size_t(n) * 16;
    std::string bodies;
    size_t headOffset = 0;
    for (const std::string& tag : tags) {
        std::string body = tables.at(tag);
        if (tag == "head") {
            StoreBE32(body, 8, 0); // checkSumAdjustment, set below
            headOffset = offset + bodies.size();
        }
        out += tag;
        AppendBE32(out, SfntChecksum(body));
        AppendBE32(out, uint32_t(offset + bodies.size()));
        AppendBE32(out, uint32_t(body.size()));
        bodies += body;
        // Padding starts the next table on a four-byte boundary, while the directory keeps the
        // unpadded length: a 54-byte body gets two zero bytes.
        bodies.append((4 - body.size() % 4) % 4, '\0');
    }
    out += bodies;
    // The sum covers the whole file with the adjustment field still zero, so this must come last.
    // An offset of 0 means no head table, since bodies start after the directory.
    if (headOffset) StoreBE32(out, headOffset + 8, 0xB1B0AFBAu - SfntChecksum(out));
    return out;
}

// Copies only this face's tables, so a face taken from a collection gets a directory of its own.
std::string TTrueTypeFont::Standalone() const {
    std::unordered_map<std::string, std::string> tables;
    for (const auto& [tag, t] : tables_)
        tables[tag] = std::string(TableData(tag));
    return Assemble(tables);
}

// Subsetting is HarfBuzz's (hb-subset): it keeps the outlines of the glyphs
// asked for and of the components they are built from, and with retained
// glyph ids every other glyph stays as an empty slot, so the document's
// codes (glyph ids of a composite font) still name the right glyphs. It
// also cuts cmap, hmtx, name and post down to what the glyphs need; the cmap
// of the characters is what a simple TrueType font's codes are looked up
// in. Layout, bitmap and vertical tables are left out: a PDF reader draws
// the outlines at the positions the content stream gives.
std::string TTrueTypeFont::Subset(const std::set<uint16_t>& glyphs,
                                  const std::set<char32_t>& chars) const {
    if (!HasGlyphOutlines()) throw InputError(what_, "the face has no TrueType outlines to embed");
    struct Deleter {
        void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
        void operator()(hb_face_t* f) const { hb_face_destroy(f); }
        void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
    };
    // HarfBuzz reads data_ in place without a copy, which holds because the blob and the faces
    // made here are released before the method returns.
    std::unique_ptr<hb_blob_t, Deleter> blob(hb_blob_create(
        data_.data(), unsigned(data_.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    std::unique_ptr<hb_face_t, Deleter> face(hb_face_create(blob.get(), unsigned(faceIndex_)));
    std::unique_ptr<hb_subset_input_t, Deleter> input(hb_subset_input_create_or_fail());
    if (!input) throw std::bad_alloc();
    // The sets belong to the input, so they get no Deleter of their own.
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (char32_t c : chars)
        hb_set_add(unicodes, hb_codepoint_t(c));
    hb_set_t* ids = hb_subset_input_glyph_set(input.get());
    for (uint16_t g : glyphs)
        if (g < numGlyphs_) hb_set_add(ids, g);
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx",
                            "EBDT", "EBLC", "EBSC", "CBDT", "CBLC", "sbix", "BDF ", "vhea",
                            "vmtx", "VORG", "FFTM", "DSIG", "PCLT", "LTSH", "hdmx", "VDMX"})
        hb_set_add(drop, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    std::unique_ptr<hb_face_t, Deleter> subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset) throw InputError(what_, "the face cannot be subset");
    std::unique_ptr<hb_blob_t, Deleter> out(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(out.get(), &length);
    if (!bytes || !length) throw InputError(what_, "the face cannot be subset");
    return std::string(bytes, length);
}

} // namespace repex
