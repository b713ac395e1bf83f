/*
 * Collects the fonts, colours, number formats and cell XFs of a worksheet and gives each distinct
 * one the index its cells refer to. The tables store encoded bytes, so two values that encode
 * alike share an entry. Lookups build on each other: a font body contains a colour index, and an
 * XF body contains font and format indices. Entries are appended and never moved, so an index
 * handed out stays valid until HeaderRecords writes the tables in the same order.
 */
#include "export/spreadsheet/xls_tables.h"

#include <cstdlib>

#include "export/framework/export_warning.h"
#include "export/spreadsheet/biff_records.h"
#include "export/spreadsheet/label_text.h"

namespace repex {

namespace {

// Font positions 0..254 give the indices 0..3 and 5..255 (4 is never used).
constexpr int kMaxFonts = 255;
// FormatIndex returns the position in one byte, so positions 0 to 255 are usable.
constexpr int kMaxFormats = 256;
// 65535 - 20 + 1 = 65516 entries; the last one gets XF index 65535, the highest that 16 bits hold.
constexpr int kMaxCellXFs = 0xFFFF - TXLSTables::kFirstCellXF + 1;
// Palette positions count from this colour index; a BIFF palette holds 56
// colours (indices 8 to 63), and readers drop indices beyond.
constexpr int kFirstColorIndex = 8;
constexpr int kMaxColors = 56;

std::string PaletteEntry(TColor color) {
    // Resolving first lets a system colour and the RGB value it stands for share one entry.
    // RGB(255, 128, 0) gives the bytes FF 80 00 00.
    TColor c = ResolveColor(color);
    return {static_cast<char>(RedOf(c)), static_cast<char>(GreenOf(c)),
            static_cast<char>(BlueOf(c)), '\0'};
}

} // namespace

int TBiffTable::Find(std::string_view s) const {
    auto it = index_.find(s);
    return it == index_.end() ? -1 : it->second;
}

int TBiffTable::Add(std::string_view s) {
    if (int position = Find(s); position >= 0) return position;
    // The position is taken before entries_ grows: with two entries present, the new string gets
    // 2. Appending first would store 3 and put the two containers out of step.
    index_.emplace(std::string(s), Count());
    entries_.emplace_back(s);
    return Count() - 1;
}

TXLSTables::TXLSTables(std::string fileName) : fileName_(std::move(fileName)) {
    // Gray and silver come twice in the list and take one entry.
    for (TColor c : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255),
                     RGB(128, 128, 128), RGB(255, 0, 255), RGB(128, 128, 128), RGB(0, 128, 0),
                     RGB(0, 255, 0), RGB(192, 192, 192), RGB(128, 0, 0), RGB(128, 0, 128),
                     RGB(0, 0, 128), RGB(255, 255, 0), RGB(192, 192, 192), RGB(0, 128, 128)})
        ColorIndex(c);
    // Plain Arial 10 must be the first font added, because kDefaultFont refers to index 0.
    TFont arial;
    arial.Name = "Arial";
    arial.Size = 10;
    arial.Color = clWindowText;
    for (TFontStyles s : {TFontStyles(0), TFontStyles(fsBold), TFontStyles(fsItalic),
                          TFontStyles(fsUnderline), TFontStyles(fsStrikeOut)}) {
        arial.Style |= s;
        fonts_.Add(FontBody(arial));
    }
    formats_.Add("General");
    formats_.Add("0.00");
}

int TXLSTables::ColorIndex(TColor color) {
    std::string entry = PaletteEntry(color);
    int position = palette_.Find(entry);
    // A colour already in the palette keeps its exact index even when the palette is full; only
    // new ones are approximated.
    if (position >= 0) return position + kFirstColorIndex;
    if (palette_.Count() < kMaxColors) return palette_.Add(entry) + kFirstColorIndex;
    if (!colorsFull_)
        ExportWarning(fileName_ + ": more than 56 distinct font colours; the others are "
                                  "shown in the nearest colour of the palette");
    colorsFull_ = true;
    return NearestColor(entry) + kFirstColorIndex;
}

int TXLSTables::NearestColor(const std::string& entry) const {
    // Plain char may be signed; without the cast a channel of 255 could read as -1 and spoil the
    // differences.
    auto channel = [](const std::string& e, int k) { return static_cast<unsigned char>(e[k]); };
    int best = 0;
    long bestDistance = -1;
    // The least sum of squared channel differences wins, and a tie goes to the earlier entry. For
    // (250, 10, 0), red (255, 0, 0) scores 25 + 100 = 125 and maroon (128, 0, 0) scores 14884 +
    // 100 = 14984.
    for (int i = 0; i < palette_.Count(); ++i) {
        const std::string& e = palette_.Entries()[i];
        long d = 0;
        for (int k = 0; k < 3; ++k) {
            long diff = channel(e, k) - channel(entry, k);
            d += diff * diff;
        }
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::string TXLSTables::FontBody(const TFont& font) {
    // The height is in twentieths of a point: size 10 becomes 200, and so does -10. ColorIndex may
    // add to the palette here, which is why this method is not const.
    return BiffFontBody(std::abs(font.Size) * 20, font.Style & 0x0F, ColorIndex(font.Color),
                        EncodeLabel(font.Name));
}

uint8_t TXLSTables::FontIndex(const TFont& font) {
    if (lastFontIndex_ >= 0 && font == lastFont_) return static_cast<uint8_t>(lastFontIndex_);
    std::string body = FontBody(font);
    int position = fonts_.Find(body);
    if (position < 0) {
        if (fonts_.Count() >= kMaxFonts) {
            if (!fontsFull_)
                ExportWarning(fileName_ + ": more than 256 distinct fonts; the cells of "
                                          "the others use the default font (Arial 10)");
            fontsFull_ = true;
            return kDefaultFont;
        }
        position = fonts_.Add(body);
    }
    // The fallback returns before this point, so the remembered font is one that owns a table
    // entry.
    lastFont_ = font;
    // Position 3 stays 3, position 4 becomes 5 and position 254 becomes 255, the highest value the
    // returned byte holds.
    lastFontIndex_ = position > 3 ? position + 1 : position;
    return static_cast<uint8_t>(lastFontIndex_);
}

uint8_t TXLSTables::FormatIndex(std::string_view formatText) {
    std::string bytes = EncodeLabel(formatText);
    int position = formats_.Find(bytes);
    if (position < 0) {
        if (formats_.Count() >= kMaxFormats) {
            if (!formatsFull_)
                ExportWarning(fileName_ + ": more than 256 distinct number formats; the "
                                          "cells of the others use \"General\"");
            formatsFull_ = true;
            return kDefaultFormat;
        }
        position = formats_.Add(bytes);
    }
    return static_cast<uint8_t>(position);
}

int TXLSTables::CellXFIndex(std::string_view body) {
    int position = cellXFs_.Find(body);
    if (position < 0) {
        if (cellXFs_.Count() >= kMaxCellXFs) {
            if (!xfsFull_)
                ExportWarning(fileName_ + ": more than 65516 distinct cell formats; the "
                                          "cells of the others use the default format");
            xfsFull_ = true;
            return kDefaultXF;
        }
        position = cellXFs_.Add(body);
    }
    return position + kFirstCellXF;
}

std::string TXLSTables::HeaderRecords() const {
    std::string out;
    for (const std::string& f : formats_.Entries())
        out += BiffFormatRecord(f);
    std::string colours;
    for (const std::string& c : palette_.Entries())
        colours += c;
    out += BiffPaletteRecord(colours);
    for (const std::string& f : fonts_.Entries())
        out += BiffFontRecord(f);
    // The fixed XFs take the indices below kFirstCellXF, so they must come before the cell XFs.
    out += BiffFixedXFRecords();
    for (const std::string& xf : cellXFs_.Entries())
        out += BiffXFRecord(xf);
    out += BiffStyleRecords();
    return out;
}

} // namespace repex
