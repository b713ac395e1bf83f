// The TIFF encoder: byte layout of small pages, directory order, PackBits,
// and whole files read back by libtiff's own tools.
#include "export/image/tiff_encoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/byte_order.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

using test::HaveTool;
using test::RunTool;
using test::ShellQuote;
using test::TempDir;

// The last four bytes of an entry hold the value itself when it fits, otherwise the file offset of
// the data. A single 16-bit value reads correctly as 32 bits because its low bytes come first and
// the rest are zero.
struct Entry {
    uint32_t Tag, Type, Count, Value;
};
// The link is four bytes, so a directory ends at NextFieldAt + 4, which the tests use to find
// stray bytes behind it.
struct Directory {
    size_t Offset;
    std::vector<Entry> Entries;
    uint32_t Next;
    size_t NextFieldAt;
    // Null for a tag the page lacks; otherwise a pointer into Entries, which must not outlive the
    // directory.
    const Entry* Find(uint32_t tag) const {
        for (const Entry& e : Entries)
            if (e.Tag == tag) return &e;
        return nullptr;
    }
    // Keeps the file's order, so comparing with a literal list checks the sorting too.
    std::vector<uint32_t> Tags() const {
        std::vector<uint32_t> t;
        for (const Entry& e : Entries)
            t.push_back(e.Tag);
        return t;
    }
};

// Walks the directory chain from the header, as a reader does.
std::vector<Directory> ReadDirectories(const std::string& b) {
    std::vector<Directory> dirs;
    uint32_t at = ReadLE32(b, 4);
    // The limit stops a link that leads back to an earlier directory from looping for ever.
    while (at != 0 && dirs.size() < 100) {
        Directory d;
        d.Offset = at;
        uint32_t n = ReadLE16(b, at);
        for (uint32_t i = 0; i < n; ++i) {
            // For a directory at 28 with ten entries, the first entry is at 30 and the link at 28
            // + 2 + 120 = 150.
            size_t e = at + 2 + 12 * i;
            d.Entries.push_back(
                {ReadLE16(b, e), ReadLE16(b, e + 2), ReadLE32(b, e + 4), ReadLE32(b, e + 8)});
        }
        d.NextFieldAt = at + 2 + 12 * n;
        d.Next = ReadLE32(b, d.NextFieldAt);
        dirs.push_back(d);
        at = d.Next;
    }
    return dirs;
}

// Decodes by the sign of the count byte: n from 0 up copies the next n + 1 bytes, -1 down to -127
// repeats the next byte 1 - n times, and -128 is skipped. So FE 00 gives n = -2 and three zero
// bytes.
std::string UnpackBits(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        // Signed even where plain char is not; otherwise 0xFE would read as a literal count of
        // 254.
        int n = int8_t(in[i++]);
        if (n >= 0) {
            out += in.substr(i, n + 1);
            i += n + 1;
        } else if (n != -128) {
            out.append(1 - n, in[i++]);
        }
    }
    return out;
}

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s.push_back(char(b));
    return s;
}

// Finish is called by hand because the sink is read while the encoder still exists; the page tests
// let the destructor do it.
TEST(TiffEncoder, NoPageGivesHeaderAndEmptyDirectoryOffset) {
    MemorySink sink;
    TTIFImage tiff(sink);
    tiff.Finish();
    EXPECT_EQ(sink.Bytes, Bytes({'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TiffEncoder, BilevelPageLayout) {
    MemorySink sink;
    Bitmap page(10, 2, TPixelFormat::pf1bit);
    // Ten pixels at one bit take two bytes a row. The marks are the strip's first and last byte,
    // so finding them at 24 and 27 shows the row order and that no further padding is written.
    page.ScanLine(0)[0] = 0xA5;
    page.ScanLine(1)[1] = 0x3C;
    {
        TTIFImage tiff(sink);
        tiff.AddPage(page);
    } // completed on destruction
    const std::string& b = sink.Bytes;
    // Resolutions at 8 and 16 (960/10), the 2 x 2 data bytes at 24, the
    // directory of ten entries at 28.
    EXPECT_EQ(b.substr(8, 8), Bytes({0xC0, 3, 0, 0, 0x0A, 0, 0, 0}));
    EXPECT_EQ(b.substr(16, 8), b.substr(8, 8));
    EXPECT_EQ(uint8_t(b[24]), 0xA5);
    EXPECT_EQ(uint8_t(b[27]), 0x3C);
    EXPECT_EQ(ReadLE32(b, 4), 28u);
    auto dirs = ReadDirectories(b);
    ASSERT_EQ(dirs.size(), 1u);
    const Directory& d = dirs[0];
    EXPECT_EQ(d.Tags(), (std::vector<uint32_t>{256, 257, 259, 262, 273, 278, 279, 282, 283, 296}));
    EXPECT_EQ(d.Find(256)->Value, 10u);
    EXPECT_EQ(d.Find(256)->Type, 3u);
    EXPECT_EQ(d.Find(257)->Value, 2u);
    EXPECT_EQ(d.Find(259)->Value, 1u);
    EXPECT_EQ(d.Find(262)->Value, 1u);
    EXPECT_EQ(d.Find(273)->Value, 24u);
    EXPECT_EQ(d.Find(278)->Value, 2u);
    EXPECT_EQ(d.Find(279)->Value, 4u);
    EXPECT_EQ(d.Find(282)->Value, 8u);
    EXPECT_EQ(d.Find(283)->Value, 16u);
    EXPECT_EQ(d.Find(296)->Value, 2u);
    EXPECT_EQ(d.Next, 0u);
    EXPECT_EQ(b.size(), 28u + 2 + 10 * 12 + 4);
}

TEST(TiffEncoder, PalettePages) {
    struct Case {
        TPixelFormat Format;
        int Width;
        uint32_t Bits, Colours;
        size_t RowBytes;
    };
    const Case cases[] = {
        {TPixelFormat::pf4bit, 7, 4, 16, 4}, // odd width rounds up
        {TPixelFormat::pf8bit, 7, 8, 256, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bits);
        Bitmap page(c.Width, 3, c.Format);
        std::vector<PaletteEntry> palette = page.Palette();
        palette[1] = {/*Blue=*/0, /*Green=*/128, /*Red=*/255, 0};
        page.SetPalette(palette);
        // Row 1 begins 0x11, 0x11, 0x12, 0x13, because 0x10 * 1 + 1 is 0x11 again, so the strip
        // holds a run as well as literals. In the 4-bit page the low half of the last byte lies
        // past the seventh pixel, and it too must come back unchanged.
        for (int y = 0; y < 3; ++y)
            for (size_t x = 0; x < c.RowBytes; ++x)
                page.ScanLine(y)[x] = uint8_t(x == 0 ? 0x11 : 0x10 * y + x);
        MemorySink sink;
        {
            TTIFImage tiff(sink);
            tiff.AddPage(page);
        }
        auto dirs = ReadDirectories(sink.Bytes);
        ASSERT_EQ(dirs.size(), 1u);
        const Directory& d = dirs[0];
        // Ascending, as TIFF 6.0 wants (libtiff warned "tags are not sorted").
        EXPECT_EQ(d.Tags(), (std::vector<uint32_t>{256, 257, 258, 259, 262, 273, 278, 279, 282, 283,
                                                   296, 320}));
        EXPECT_EQ(d.Find(258)->Value, c.Bits);
        EXPECT_EQ(d.Find(259)->Value, 32773u);
        EXPECT_EQ(d.Find(262)->Value, 3u);
        const Entry* map = d.Find(320);
        // The map holds the reds of the whole palette, then the greens, then the blues, two bytes
        // apiece. With 16 colours, entry 1 lies at 2, at 2 * 16 + 2 = 34 and at 4 * 16 + 2 = 66.
        EXPECT_EQ(map->Count, 3 * c.Colours);
        // 8-bit values times 257: red of entry 1 (255) is 65535, not 65280,
        // so it reads back as 255; its green 128 is 32896; blue 0.
        EXPECT_EQ(ReadLE16(sink.Bytes, map->Value + 2), 65535u);
        EXPECT_EQ(ReadLE16(sink.Bytes, map->Value + 2 * c.Colours + 2), 32896u);
        EXPECT_EQ(ReadLE16(sink.Bytes, map->Value + 4 * c.Colours + 2), 0u);
        std::string strip = sink.Bytes.substr(d.Find(273)->Value, d.Find(279)->Value);
        std::string rows = UnpackBits(strip);
        ASSERT_EQ(rows.size(), 3 * c.RowBytes);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(rows.substr(y * c.RowBytes, c.RowBytes),
                      std::string(reinterpret_cast<const char*>(page.ScanLine(y)), c.RowBytes));
    }
}

TEST(TiffEncoder, PackBits) {
    struct Case {
        const char* Name;
        std::string In, Out;
    };
    // A run of k bytes has the count byte 257 - k: three zeros give 254 (0xFE), 128 equal bytes
    // give 129 (0x81). That is the longest run, so a 129th equal byte starts anew and ends up as a
    // literal of one, with count 0.
    const Case cases[] = {
        {"runs and literals", Bytes({0, 0, 0, 1, 2, 2}), Bytes({0xFE, 0, 0, 1, 0xFF, 2})},
        {"128 equal", std::string(128, 'x'), Bytes({0x81, 'x'})},
        {"129 equal", std::string(129, 'x'), Bytes({0x81, 'x', 0, 'x'})},
        {"single byte", "a", Bytes({0, 'a'})},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TTIFImage::EncodePackBits(c.In), c.Out);
    }
    // A literal stretch longer than 128 bytes goes out in pieces of 128 (the
    // most one count byte holds); the row's last byte, still pending as a
    // run of one when the row ends, goes out on its own.
    std::string literal;
    for (int i = 0; i < 300; ++i)
        literal.push_back(char(i * 7)); // no two neighbours alike
    // The pieces are 128 + 128 + 43 + 1 = 300 bytes; their count bytes are one less: 127, 127, 42
    // and 0.
    EXPECT_EQ(TTIFImage::EncodePackBits(literal),
              char(127) + literal.substr(0, 128) + char(127) + literal.substr(128, 128) + char(42) +
                  literal.substr(256, 43) + '\0' + literal.substr(299));
    EXPECT_EQ(UnpackBits(TTIFImage::EncodePackBits(literal)), literal);
    // Long literal stretches broken by short runs still decode.
    std::string distinct;
    // Odd places hold i and even ones 255 - i. Neighbours meet at 127 and 128, both 127, and at
    // 255 and 256, both 255 once cut to a byte; these are the short runs.
    for (int i = 0; i < 300; ++i)
        distinct.push_back(char(i % 2 ? i : 255 - i));
    EXPECT_EQ(UnpackBits(TTIFImage::EncodePackBits(distinct)), distinct);
}

// PackBits as a byte-at-a-time state machine: a run byte with its length
// and a buffer of literal bytes. The encoder, which works a run at a time,
// must write exactly these bytes.
std::string PackBitsByteByByte(std::string_view row) {
    std::string out, literal;
    char runByte = 0;
    // k counts the pending copies of runByte; 0 means that no byte has been read yet. The bytes in
    // literal come before them in the row, so they have to be written first.
    int k = 0;
    auto flushLiteral = [&] {
        if (literal.empty()) return;
        out.push_back(char(literal.size() - 1));
        out += literal;
        literal.clear();
    };
    for (char x : row) {
        // At 128 copies the test fails even for an equal byte: the full run is written below and
        // the byte starts a new one.
        if (k > 0 && x == runByte && k < 128) {
            flushLiteral();
            ++k;
            continue;
        }
        // A single pending byte is no run and joins the literal bytes. A full 128 of them are
        // flushed at once, as a literal's count byte goes no higher than 127.
        if (k == 1) {
            literal.push_back(runByte);
            if (literal.size() == 128) flushLiteral();
        } else if (k >= 2) {
            out.push_back(char(257 - k));
            out.push_back(runByte);
        }
        runByte = x;
        k = 1;
    }
    // The last byte or run is still pending here. A single one gets a literal of its own instead
    // of joining the buffer, so "a" becomes 0, 'a'. An empty row leaves k at 0 and writes nothing.
    flushLiteral();
    if (k == 1) {
        out.push_back('\0');
        out.push_back(runByte);
    } else if (k >= 2) {
        out.push_back(char(257 - k));
        out.push_back(runByte);
    }
    return out;
}

TEST(TiffEncoder, PackBitsOfRandomRowsMatchesTheByteAtATimeEncoding) {
    std::mt19937 random(15);
    for (int trial = 0; trial < 2000; ++trial) {
        std::string row;
        const size_t size = random() % 700;
        while (row.size() < size) {
            const int lengths[] = {1, 1, 1, 2, 3, 127, 128, 129, 300};
            // Few byte values make runs; many make long literal stretches.
            const unsigned values = trial % 2 ? 4 : 256;
            row.append(size_t(lengths[random() % 9]), char(random() % values));
        }
        // The last stretch can overshoot the chosen size, so the row is cut back to it; size 0
        // tests the empty row.
        row.resize(size);
        ASSERT_EQ(TTIFImage::EncodePackBits(row), PackBitsByteByByte(row)) << trial;
        // Decoding as well catches a mistake that both encoders might share.
        ASSERT_EQ(UnpackBits(TTIFImage::EncodePackBits(row)), row);
    }
}

TEST(TiffEncoder, GrayAndRGBPages) {
    Bitmap page(2, 1, TPixelFormat::pf24bit);
    page.SetPixel(0, 0, clWhite);
    page.SetPixel(1, 0, RGB(255, 0, 0));
    {
        MemorySink sink;
        {
            TTIFImage tiff(sink);
            tiff.GrayScale = true;
            tiff.AddPage(page);
        }
        // auto copies the directory out of the temporary vector, which is gone after this
        // statement; a reference would dangle.
        auto d = ReadDirectories(sink.Bytes).at(0);
        EXPECT_EQ(d.Tags(),
                  (std::vector<uint32_t>{256, 257, 258, 259, 262, 273, 278, 279, 282, 283, 296}));
        EXPECT_EQ(d.Find(262)->Value, 1u);
        EXPECT_EQ(d.Find(279)->Value, 2u);
        // One byte a pixel: white stays 255 and pure red becomes 76, about 0.3 of 255.
        EXPECT_EQ(sink.Bytes.substr(d.Find(273)->Value, 2), Bytes({255, 76}));
    }
    {
        MemorySink sink;
        {
            TTIFImage tiff(sink);
            tiff.AddPage(page);
        }
        auto d = ReadDirectories(sink.Bytes).at(0);
        EXPECT_EQ(d.Tags(), (std::vector<uint32_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282,
                                                   283, 296}));
        // Three 16-bit values need six bytes and do not fit in the entry, so here Value is an
        // offset. A palette page has one value, held in the entry itself.
        EXPECT_EQ(d.Find(258)->Count, 3u);
        EXPECT_EQ(sink.Bytes.substr(d.Find(258)->Value, 6), Bytes({8, 0, 8, 0, 8, 0}));
        EXPECT_EQ(d.Find(277)->Value, 3u);
        EXPECT_EQ(d.Find(262)->Value, 2u);
        EXPECT_EQ(d.Find(259)->Value, 1u);
        EXPECT_EQ(sink.Bytes.substr(d.Find(273)->Value, 6), Bytes({255, 255, 255, 255, 0, 0}));
    }
}

TEST(TiffEncoder, TwoPagesChainTheirDirectories) {
    MemorySink sink;
    Bitmap page(4, 4, TPixelFormat::pf1bit);
    {
        TTIFImage tiff(sink);
        tiff.AddPage(page);
        tiff.AddPage(page);
        EXPECT_EQ(tiff.PageCount(), 2);
    }
    auto dirs = ReadDirectories(sink.Bytes);
    ASSERT_EQ(dirs.size(), 2u);
    // The second directory begins right behind the first and the file ends with it, so the data of
    // both pages must lie before the two directories.
    EXPECT_EQ(dirs[0].Next, dirs[0].NextFieldAt + 4);
    EXPECT_EQ(dirs[1].Next, 0u);
    EXPECT_EQ(sink.Bytes.size(), dirs[1].NextFieldAt + 4);
}

// A page of another format than the one before keeps its own values: each
// page's tags are looked up in its own directory.
TEST(TiffEncoder, MixedFormatsKeepEachPagesTags) {
    MemorySink sink;
    Bitmap mono(8, 2, TPixelFormat::pf1bit);
    Bitmap colour(3, 2, TPixelFormat::pf24bit);
    Bitmap sixteen(5, 2, TPixelFormat::pf4bit);
    {
        TTIFImage tiff(sink);
        tiff.AddPage(mono);
        tiff.AddPage(colour);
        tiff.AddPage(sixteen);
    }
    auto dirs = ReadDirectories(sink.Bytes);
    ASSERT_EQ(dirs.size(), 3u);
    // Tag 258 tells the pages apart: the mono page has none, the colour page stores an offset to
    // three values, and the 16-colour page stores its 4 directly. A lookup in another page's
    // directory would show here.
    EXPECT_EQ(sink.Bytes.substr(dirs[1].Find(258)->Value, 6), Bytes({8, 0, 8, 0, 8, 0}));
    EXPECT_EQ(dirs[2].Find(258)->Value, 4u);
    EXPECT_EQ(dirs[2].Find(256)->Value, 5u);
}

TEST(TiffEncoder, LibtiffReadsEveryPageFormat) {
    if (!HaveTool("tiffinfo") || !HaveTool("tiffdump")) GTEST_SKIP() << "libtiff-tools missing";
    TempDir dir;
    const std::string path = dir / "pages.tif";
    MemorySink sink;
    {
        TTIFImage tiff(sink);
        Bitmap mono(33, 20, TPixelFormat::pf1bit);
        Bitmap sixteen(31, 20, TPixelFormat::pf4bit);
        Bitmap palette(30, 20, TPixelFormat::pf8bit);
        Bitmap colour(29, 20, TPixelFormat::pf24bit);
        Bitmap wide(28, 20, TPixelFormat::pf32bit);
        for (Bitmap* b : {&mono, &sixteen, &palette, &colour, &wide})
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < b->Width(); ++x)
                    b->SetPixel(x, y, (x + y) % 3 ? RGB(200, 20, 20) : clBlack);
        for (Bitmap* b : {&mono, &sixteen, &palette, &colour, &wide})
            tiff.AddPage(*b);
    }
    // The scope above has ended, so the encoder has completed the file. The temporary stream
    // closes at the end of this statement, which writes the bytes out before the tools read them.
    std::ofstream(path, std::ios::binary) << sink.Bytes;
    auto info = RunTool("tiffinfo -D " + ShellQuote(path));
    EXPECT_EQ(info.Status, 0) << info.Output;
    EXPECT_EQ(info.Output.find("rror"), std::string::npos) << info.Output;
    for (const char* width : {"Image Width: 33", "Image Width: 31", "Image Width: 30",
                              "Image Width: 29", "Image Width: 28"})
        EXPECT_NE(info.Output.find(width), std::string::npos) << width << "\n" << info.Output;
    EXPECT_NE(info.Output.find("PackBits"), std::string::npos);
    EXPECT_NE(info.Output.find("palette color"), std::string::npos);
    auto dump = RunTool("tiffdump " + ShellQuote(path));
    EXPECT_EQ(dump.Status, 0) << dump.Output;
    size_t directories = 0;
    for (size_t at = dump.Output.find("Directory "); at != std::string::npos;
         at = dump.Output.find("Directory ", at + 1))
        ++directories;
    EXPECT_EQ(directories, 5u) << dump.Output;
}

} // namespace
} // namespace repex
