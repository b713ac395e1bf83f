// A report page is mostly flat colour: white paper, a few fills, text and
// rules, and the tones that smoothing puts along their edges. The palette
// counts every colour of the picture (runs of one colour, the rule on a
// page, cost one comparison a pixel). When there are too many, half of the
// entries go to the most used colours as they are, so fills and text keep
// their exact colours; the other half come from a median cut of the rest:
// the box of colours that weighs most times its widest channel is split at
// its weighted median along that channel until the entries are used, and
// each box gives its weighted mean. Ties are broken by first use, so the
// same page always gives the same palette.
#include "platform/own_palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace repex {

namespace {

using Counted = ColourCount::Counted;

int Channel(TColor c, int channel) {
    return int((c >> (8 * channel)) & 0xFF);
}

PaletteEntry EntryOf(TColor c) {
    return PaletteEntry{BlueOf(c), GreenOf(c), RedOf(c), 0};
}

// Colours of [begin, end) of `colours` sorted and split; see the file's
// opening comment.
class MedianCut {
public:
    explicit MedianCut(std::vector<Counted> colours) : colours_(std::move(colours)) {}

    std::vector<TColor> Means(size_t boxes) {
        std::vector<Box> all{Measure(0, colours_.size())};
        while (all.size() < boxes) {
            auto widest = std::max_element(all.begin(), all.end(), [](const Box& a, const Box& b) {
                return a.Priority() < b.Priority();
            });
            if (widest->Priority() == 0) break; // every box is one colour
            Box box = *widest;
            size_t mid = Split(box);
            *widest = Measure(box.Begin, mid);
            all.push_back(Measure(mid, box.End));
        }
        std::vector<TColor> means;
        for (const Box& box : all)
            means.push_back(Mean(box));
        return means;
    }

private:
    struct Box {
        size_t Begin = 0, End = 0;
        uint64_t Pixels = 0;
        int Axis = 0, Range = 0;
        uint64_t Priority() const { return End - Begin < 2 ? 0 : Pixels * uint64_t(Range); }
    };

    Box Measure(size_t begin, size_t end) const {
        Box box{begin, end};
        std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
        for (size_t i = begin; i < end; ++i) {
            box.Pixels += colours_[i].Pixels;
            for (int ch = 0; ch < 3; ++ch) {
                low[ch] = std::min(low[ch], Channel(colours_[i].Colour, ch));
                high[ch] = std::max(high[ch], Channel(colours_[i].Colour, ch));
            }
        }
        for (int ch = 0; ch < 3; ++ch)
            if (high[ch] - low[ch] > box.Range) {
                box.Range = high[ch] - low[ch];
                box.Axis = ch;
            }
        return box;
    }

    // Sorts the box along its axis and returns the first index of its upper
    // half by pixels; both halves hold at least one colour.
    size_t Split(const Box& box) {
        auto first = colours_.begin() + std::ptrdiff_t(box.Begin);
        auto last = colours_.begin() + std::ptrdiff_t(box.End);
        std::stable_sort(first, last, [axis = box.Axis](const Counted& a, const Counted& b) {
            return Channel(a.Colour, axis) < Channel(b.Colour, axis);
        });
        uint64_t half = box.Pixels / 2, seen = 0;
        size_t i = box.Begin;
        while (i < box.End - 1) {
            seen += colours_[i].Pixels;
            ++i;
            if (seen >= half) break;
        }
        return std::max(i, box.Begin + 1);
    }

    TColor Mean(const Box& box) const {
        std::array<uint64_t, 3> sum{};
        for (size_t i = box.Begin; i < box.End; ++i)
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += uint64_t(Channel(colours_[i].Colour, ch)) * colours_[i].Pixels;
        auto mean = [&](int ch) { return uint8_t((sum[ch] + box.Pixels / 2) / box.Pixels); };
        return RGB(mean(0), mean(1), mean(2));
    }

    std::vector<Counted> colours_;
};

} // namespace

// Every colour with its pixel count, in order of first use. Rows are read as
// runs of one colour, so the count map is asked once a run.
void ColourCount::Add(const Bitmap& rows) {
    TColor last = 0;
    size_t lastAt = SIZE_MAX;
    for (int y = 0; y < rows.Height(); ++y)
        rows.ForEachRun(y, [&](TColor c, int, int count) {
            if (lastAt == SIZE_MAX || c != last) {
                auto [it, fresh] = where_.try_emplace(c, colours_.size());
                if (fresh) colours_.push_back({c, 0});
                last = c;
                lastAt = it->second;
            }
            colours_[lastAt].Pixels += uint64_t(count);
        });
}

std::vector<PaletteEntry> OwnPalette(const Bitmap& bitmap, size_t entries) {
    ColourCount count;
    count.Add(bitmap);
    return count.Palette(entries);
}

std::vector<PaletteEntry> ColourCount::Palette(size_t entries) const {
    entries = std::clamp<size_t>(entries, 1, 256);
    const std::vector<Counted>& colours = colours_;
    std::vector<PaletteEntry> palette;
    if (colours.size() <= entries) {
        for (const Counted& c : colours)
            palette.push_back(EntryOf(c.Colour));
        if (palette.empty()) palette.push_back(EntryOf(clWhite));
        return palette;
    }
    // The most used colours, ties in order of first use.
    std::vector<size_t> order(colours.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return colours[a].Pixels > colours[b].Pixels; });
    const size_t exact = entries / 2;
    std::vector<bool> kept(colours.size(), false);
    for (size_t i = 0; i < exact; ++i)
        kept[order[i]] = true;
    std::vector<Counted> rest;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (kept[i])
            palette.push_back(EntryOf(colours[i].Colour));
        else
            rest.push_back(colours[i]);
    }
    for (TColor mean : MedianCut(std::move(rest)).Means(entries - exact))
        palette.push_back(EntryOf(mean));
    return palette;
}

void ReduceToPixelFormat(Bitmap& bitmap, TPixelFormat format) {
    if (format != TPixelFormat::pf4bit && format != TPixelFormat::pf8bit) {
        bitmap.SetPixelFormat(format);
        return;
    }
    const size_t entries = format == TPixelFormat::pf4bit ? 16 : 256;
    bitmap.SetPixelFormat(format, OwnPalette(bitmap, entries));
    PadOwnPalette(bitmap, entries);
}

void ReduceToOwnPalette(Bitmap& bitmap) {
    ReduceToPixelFormat(bitmap, TPixelFormat::pf8bit);
}

void PadOwnPalette(Bitmap& bitmap, size_t entries) {
    // The padding comes after the mapping, so no pixel takes a black that
    // the picture did not have.
    std::vector<PaletteEntry> palette = bitmap.Palette();
    palette.resize(entries, PaletteEntry{});
    bitmap.SetPalette(std::move(palette));
}

} // namespace repex
