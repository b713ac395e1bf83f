// A reader of TrueType font files (.ttf, or one face of a .ttc collection)
// and the subsetter that embeds a face in a PDF: it keeps the outlines of
// the glyphs a document uses (and the components they are built from),
// empties every other glyph and keeps glyph ids unchanged, so the
// document's codes can name glyph ids directly (composite fonts) or be
// looked up in the subset's cmap (simple fonts).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace repex {

class TTrueTypeFont {
public:
    // Parses the face `faceIndex` of a font file (0 for a plain .ttf).
    // Throws InputError naming `what` when the file is not a TrueType font
    // or its tables are malformed.
    static std::unique_ptr<TTrueTypeFont> Parse(std::string data, int faceIndex,
                                                const std::string& what);
    // The same, parsed once a thread: `data` is the font service's copy of
    // a file (which lives as long as the thread's service), so the faces a
    // burst embeds in file after file are neither copied nor parsed again.
    static std::shared_ptr<const TTrueTypeFont> Shared(const std::string& data, int faceIndex,
                                                       const std::string& what);

    // True when the face has TrueType outlines (glyf and loca), the only
    // kind a CIDFontType2 / FontFile2 may embed.
    bool HasGlyphOutlines() const { return tables_.count("glyf") && tables_.count("loca"); }
    int UnitsPerEm() const { return unitsPerEm_; }
    int NumGlyphs() const { return numGlyphs_; }
    // The glyph of a character in the face's Unicode cmap; 0 when absent.
    uint16_t GlyphFor(char32_t c) const;
    // Advance width in font units.
    int AdvanceWidth(uint16_t glyph) const;
    // Advance width in thousandths of the em.
    int Width1000(uint16_t glyph) const;
    // The PostScript name (name id 6) with characters a PDF name cannot hold
    // removed; empty when the face has none.
    std::string PostScriptName() const;

    // Metrics for a font descriptor, in thousandths of the em.
    struct Metrics {
        int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
        int Ascent = 0, Descent = 0, CapHeight = 0;
        int ItalicAngle = 0;
        bool FixedPitch = false;
    };
    Metrics DescriptorMetrics() const;
    // Whether the face is a bold one, as FreeType decides it: the OS/2
    // table's bold bit, else the head table's (macStyle) when there is no
    // OS/2 table.
    bool IsBold() const;

    // The face as a standalone font file.
    std::string Standalone() const;
    // A standalone font holding only the outlines of `glyphs` and of the
    // glyphs of `chars` (plus glyph 0 and composite components), with a cmap
    // of `chars`; every glyph id keeps its number.
    std::string Subset(const std::set<uint16_t>& glyphs, const std::set<char32_t>& chars) const;

private:
    struct Table {
        size_t Offset = 0;
        size_t Length = 0;
    };
    std::string_view TableData(const std::string& tag) const;
    void ParseCmap();
    std::string Assemble(const std::unordered_map<std::string, std::string>& tables) const;

    std::string data_;
    std::string what_;
    int faceIndex_ = 0;
    std::unordered_map<std::string, Table> tables_;
    int unitsPerEm_ = 1000;
    int numGlyphs_ = 0;
    int numHMetrics_ = 0;
    bool longLoca_ = false;
    std::unordered_map<char32_t, uint16_t> cmap_;
};

} // namespace repex
