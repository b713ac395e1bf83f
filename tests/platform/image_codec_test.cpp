/*
 * Checks the BMP, JPEG and PNG codecs by round trip, on bytes built or damaged by hand, on files
 * libpng writes, and against ImageMagick where its tools are installed. Marked and Quarters draw
 * the pictures to encode, while BmpWith, BitfieldsBmp and WritePng produce file bytes for the
 * decoders. The tests are mostly tables of cases, with SCOPED_TRACE naming the row that failed.
 * Refused input must raise PictureError, and usually its whole message is compared, so rewording a
 * message breaks tests here. Tests that write files use a TempDir of their own, so no test depends
 * on another having run.
 */
#include "platform/image_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/picture.h"
#include "platform/whole_file.h"
#include "support/external_tool.h"
#include "support/temp_dir.h"

namespace repex {
namespace {

using test::HaveTool;
using test::RunTool;
using test::TempDir;

// Compares the three low bytes one at a time and ignores the top byte. The tolerance is inclusive
// and applies to each channel separately: with 1, a channel of 127 matches 128 but 126 does not.
bool Near(TColor a, TColor b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// Red top-left, blue bottom-right, green in the middle of a 7 x 3 picture,
// in whatever the format makes of those colours.
Bitmap Marked(TPixelFormat format) {
    // A width of 7 leaves rows that do not fill their last bytes: 7 bits at one bit a pixel, 28
    // bits at four, 21 bytes at 24. Row padding is therefore exercised as well. Pixels not set
    // below stay white, which the ImageMagick test relies on at (1, 0).
    Bitmap b(7, 3, format);
    b.SetPixel(0, 0, clRed);
    b.SetPixel(3, 1, clLime);
    b.SetPixel(6, 2, clBlue);
    return b;
}

const TPixelFormat kFormats[] = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                 TPixelFormat::pf24bit, TPixelFormat::pf32bit};

TEST(BmpCodecTest, RoundTripsEveryFormat) {
    for (auto format : kFormats) {
        SCOPED_TRACE(int(format));
        Bitmap b = Marked(format);
        std::string file = EncodeBmp(b);
        EXPECT_EQ(DecodeBmp(file, "x.bmp"), b);
        auto picture = TPicture::Decode(file, "x.bmp");
        EXPECT_EQ(picture->SourceFormat(), PictureFormat::Bitmap);
        // The 1, 4 and 8 bit formats store palette indices; 24 and 32 bits store the colours
        // themselves.
        EXPECT_EQ(picture->HasPalette(), b.BitsPerPixel() <= 8);
    }
}

TEST(BmpCodecTest, HeadersDescribeTheRows) {
    struct Case {
        TPixelFormat format;
        // rowBytes is the row rounded up to a multiple of four: 7 pixels at 24 bits take 21 bytes
        // and are stored in 24, and 7 bits still take 4. colours counts palette entries of four
        // bytes each.
        uint32_t bits, colours, rowBytes;
    } cases[] = {
        {TPixelFormat::pf1bit, 1, 2, 4},    {TPixelFormat::pf4bit, 4, 16, 4},
        {TPixelFormat::pf8bit, 8, 256, 8},  {TPixelFormat::pf24bit, 24, 0, 24},
        {TPixelFormat::pf32bit, 32, 0, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        std::string f = EncodeBmp(Marked(c.format), 96);
        // Pixels follow the 14-byte file header, the 40-byte info header and the palette: 54 + 4 *
        // 256 = 1078 at 8 bits, and plain 54 where there is no palette.
        uint32_t offBits = 54 + 4 * c.colours;
        EXPECT_EQ(f.substr(0, 2), "BM");
        EXPECT_EQ(ReadLE32(f, 2), f.size());
        EXPECT_EQ(ReadLE32(f, 10), offBits);
        EXPECT_EQ(ReadLE32(f, 14), 40u);
        EXPECT_EQ(ReadLE32(f, 18), 7u);
        EXPECT_EQ(ReadLE32(f, 22), 3u); // positive height: bottom-up
        // The bit count is a 16-bit field, so a 32-bit read here also picks up the low half of the
        // compression field at 30. The mask removes it.
        EXPECT_EQ(ReadLE32(f, 28) & 0xFFFF, c.bits);
        EXPECT_EQ(ReadLE32(f, 30), 0u); // BI_RGB
        EXPECT_EQ(ReadLE32(f, 34), 3 * c.rowBytes);
        EXPECT_EQ(ReadLE32(f, 38), 3780u); // 96 per inch in pixels per metre
        EXPECT_EQ(ReadLE32(f, 46), c.colours);
        EXPECT_EQ(f.size(), offBits + 3 * c.rowBytes);
    }
    // Encoded without a resolution argument, the file carries zero in the pixels-per-metre field.
    EXPECT_EQ(ReadLE32(EncodeBmp(Bitmap(1, 1)), 38), 0u);
}

TEST(BmpCodecTest, ImageMagickReadsSizeDepthAndPixels) {
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick identify not installed";
    TempDir dir;
    struct Case {
        TPixelFormat format;
        // Bits per channel as identify reports them, not per pixel, which is why the 24 and 32 bit
        // files both say 8.
        const char* depth;
        const char* topLeft;
        const char* bottomRight;
    } cases[] = {
        {TPixelFormat::pf1bit, "1", "srgb(0,0,0)", "srgb(0,0,0)"},
        {TPixelFormat::pf4bit, "4", "srgb(255,0,0)", "srgb(0,0,255)"},
        {TPixelFormat::pf8bit, "8", "srgb(255,0,0)", "srgb(0,0,255)"},
        {TPixelFormat::pf24bit, "8", "srgb(255,0,0)", "srgb(0,0,255)"},
        {TPixelFormat::pf32bit, "8", "srgba(255,0,0,1)", "srgba(0,0,255,1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        std::string path = dir.Write("page.bmp", EncodeBmp(Marked(c.format), 96));
        // Asks for the two marked corners and for (1, 0), an untouched background pixel. Standard
        // error is left out so that a warning from the tool cannot spoil the exact comparison.
        std::string out = RunTool("identify -format '%m %w %h %z %[pixel:p{0,0}] %[pixel:p{6,2}] "
                                  "%[pixel:p{1,0}]' " +
                                      path,
                                  /*keepStderr=*/false)
                              .Output;
        // The 32-bit file is read as having an alpha channel, so identify prints four components
        // even for opaque pixels.
        std::string white =
            c.format == TPixelFormat::pf32bit ? "srgba(255,255,255,1)" : "srgb(255,255,255)";
        // BMP3 is ImageMagick's name for files with the 40-byte header.
        EXPECT_EQ(out, std::string("BMP3 7 3 ") + c.depth + " " + c.topLeft + " " + c.bottomRight +
                           " " + white);
    }
}

// The same picture as another program stores it: top-down rows.
TEST(BmpCodecTest, ReadsTopDownRows) {
    Bitmap b = Marked(TPixelFormat::pf24bit);
    std::string f = EncodeBmp(b);
    // At 24 bits there is no palette, so the first 54 bytes are the whole header and the rows
    // start right after them.
    std::string flipped = f.substr(0, 54);
    // A negative height is how a BMP says its first stored row is the top one; -3 goes in as its
    // two's complement.
    StoreLE32(flipped, 22, uint32_t(-3));
    // The encoder stores the bottom row first, so the file's rows are appended in reverse. With
    // 24-byte rows, y = 0 copies from 54 + 2 * 24 = 102, the picture's top row.
    for (int y = 0; y < 3; ++y)
        flipped += f.substr(54 + size_t(2 - y) * b.RowBytes(), b.RowBytes());
    EXPECT_EQ(DecodeBmp(flipped, "top.bmp"), b);
}

TEST(BmpCodecTest, ReadsFilesOtherProgramsWrite) {
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick convert not installed";
    TempDir dir;
    struct Case {
        // Ends with the output format and its colon, because the path is appended directly to it
        // without a space.
        const char* options;
        // Depth of the decoded bitmap, which need not be that of the file: the 16-bit RGB565
        // picture comes out as 24 bits.
        int bits;
    } cases[] = {
        {"-type truecolor BMP3:", 24},
        {"-define bmp:subtype=RGB565 BMP:", 24},
        {"-type palette BMP3:", 4},
        {"-alpha on -channel A -evaluate set 50% +channel BMP:", 32},
        {"-type palette -compress RLE BMP3:", 8},
        {"-monochrome BMP3:", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::string path = dir / "in.bmp";
        // Red, green and blue thirds.
        RunTool(
            std::string("convert -size 4x4 xc:red -size 4x4 xc:lime -size 4x4 xc:blue +append ") +
            c.options + path);
        std::string bytes = ReadWholeFile(path, "the converted picture");
        ASSERT_FALSE(bytes.empty());
        Bitmap b = DecodeBmp(bytes, path);
        EXPECT_EQ(b.Width(), 12);
        EXPECT_EQ(b.Height(), 4);
        EXPECT_EQ(b.BitsPerPixel(), c.bits);
        // Reducing to black and white loses the three colours, so only size and depth are checked
        // for this row.
        if (c.bits == 1) continue;
        // One sample from each four-pixel third (x 0 to 3, 4 to 7, 8 to 11), each in a different
        // row.
        TColor left = b.Pixel(0, 3), middle = b.Pixel(5, 1), right = b.Pixel(11, 0);
        if (c.bits == 32) { // half transparent, over white
            EXPECT_TRUE(Near(left, RGB(255, 128, 128), 1)) << std::hex << left;
            EXPECT_TRUE(Near(middle, RGB(128, 255, 128), 1)) << std::hex << middle;
            EXPECT_TRUE(Near(right, RGB(128, 128, 255), 1)) << std::hex << right;
        } else {
            EXPECT_EQ(left, clRed) << std::hex << left;
            EXPECT_EQ(middle, clLime) << std::hex << middle;
            EXPECT_EQ(right, clBlue) << std::hex << right;
        }
    }
}

TEST(BmpCodecTest, ReadsRunLengthEncodedRows) {
    // 4 x 2, 8 bits. Bottom row: a run of three index-1 pixels, then an
    // absolute run of three index-2 pixels of which only the first fits.
    // Top row: a delta to x 2, one index-1 pixel, end of bitmap.
    std::string rle = std::string("\x03\x01", 2) + std::string("\x00\x03\x02\x02\x02\x00", 6);
    // The absolute run before this ends in a zero byte that pads its three indices to an even
    // length. Without that byte the decoder would read this pair, and everything after it, one
    // byte out of step.
    rle += std::string("\x00\x00", 2);         // end of line
    // The two bytes after the delta code are the steps right and up. Pixels that are jumped over
    // are never written.
    rle += std::string("\x00\x02\x02\x00", 4); // delta (2, 0)
    rle += std::string("\x01\x01\x00\x01", 4); // one pixel, end of bitmap
    Bitmap reference(4, 2, TPixelFormat::pf8bit);
    // Entries are in blue, green, red order, so index 1 is red and index 2 is blue.
    reference.SetPalette({{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}});
    std::string f = EncodeBmp(reference);
    // Keeps the headers and the three four-byte palette entries, 66 bytes, and drops the
    // uncompressed rows. The run-length data takes their place at the same offset.
    std::string header = f.substr(0, 54 + 12);
    StoreLE32(header, 30, 1); // BI_RLE8
    StoreLE32(header, 34, uint32_t(rle.size()));
    // The sizes have to match the new contents: 18 bytes of run-length data after 66 bytes of
    // header make a file of 84.
    StoreLE32(header, 2, uint32_t(header.size() + rle.size()));
    Bitmap b = DecodeBmp(header + rle, "rle.bmp");
    EXPECT_EQ(b.Pixel(0, 1), clRed);
    EXPECT_EQ(b.Pixel(2, 1), clRed);
    // The run filled x 0 to 2, so the absolute run starts at x 3. Its other two pixels would fall
    // at 4 and 5, outside the row, and must be dropped without spilling into the row above.
    EXPECT_EQ(b.Pixel(3, 1), clBlue);
    // Top row: skipped pixels keep index 0, then one red pixel at x 2.
    EXPECT_EQ(b.Pixel(0, 0), clBlack);
    EXPECT_EQ(b.Pixel(2, 0), clRed);
    EXPECT_EQ(b.Pixel(3, 0), clBlack);
}

// Makes an 8-bit file with one header field overwritten and, optionally, its tail cut off. An `at`
// of 0 means no change. The write is always four bytes wide, so patching the 16-bit bit count at
// 28 also zeroes the low half of the compression field, which is zero already.
std::string BmpWith(uint32_t at, uint32_t value, size_t keep = std::string::npos) {
    std::string f = EncodeBmp(Marked(TPixelFormat::pf8bit));
    if (at != 0) StoreLE32(f, at, value);
    return f.substr(0, keep);
}

// A one-pixel 32-bit file of `total` bytes whose header of `headerSize`
// bytes names bit fields: the masks past a short header lie beyond the
// file's end.
std::string BitfieldsBmp(uint32_t headerSize, uint32_t compression, size_t total) {
    std::string f = "BM";
    // The size field gives the file's real length, so what is wrong lies in the missing masks and
    // not in this field.
    AppendLE32(f, uint32_t(total));
    AppendLE32(f, 0);
    AppendLE32(f, 14 + headerSize);
    AppendLE32(f, headerSize);
    AppendLE32(f, 1); // width
    AppendLE32(f, 1); // height
    AppendLE16(f, 1);
    AppendLE16(f, 32);
    AppendLE32(f, compression);
    // Only 34 bytes have been written so far. The rest of the header, with whichever masks fit, is
    // filler up to `total`, which must not be below 34 or the fields above would be cut.
    f.resize(total, '\x40');
    return f;
}

TEST(PictureDecodeTest, MalformedInputNamesThePictureAndTheFault) {
    struct Case {
        const char* name;
        // The uncut 8-bit file is 54 + 1024 + 3 * 8 = 1102 bytes. "cut pixels" ends 10 bytes into
        // the 24 of pixel data and "cut palette" 100 bytes into the 1024 of the palette. A height
        // of 40000 is refused as a size, while a width of 29000 passes that check and fails
        // because the pixels are not there.
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "no picture data"},
        {"gif", "GIF89a\x01\x00\x01\x00", "not a PNG, JPEG or BMP file"},
        {"only magic", "BM", "truncated data"},
        {"cut pixels", BmpWith(0, 0, 54 + 1024 + 10), "truncated data"},
        {"cut palette", BmpWith(0, 0, 54 + 100), "truncated data"},
        {"header size", BmpWith(14, 77), "unsupported BMP header"},
        {"zero width", BmpWith(18, 0), "invalid picture size 0 x 3"},
        {"huge", BmpWith(22, 40000), "picture too large (7 x 40000 pixels)"},
        {"huge area", BmpWith(18, 29000) + "", "truncated data"},
        {"bits", BmpWith(28, 7), "unsupported BMP format (7 bits, compression 0)"},
        {"offset", BmpWith(10, 0xFFFFFF), "truncated data"},
        {"small offset", BmpWith(10, 20), "invalid pixel data offset"},
        // The alpha mask of a 52-byte header would lie at bytes 66 to 69.
        {"v2 header, alpha mask cut", BitfieldsBmp(52, 6, 68), "truncated data"},
        {"v2 header, alpha mask cut later", BitfieldsBmp(52, 6, 69), "truncated data"},
        {"info header, masks cut", BitfieldsBmp(40, 6, 68), "truncated data"},
        {"jpeg", std::string("\xFF\xD8\xFF\xE0", 4), "truncated data"},
        {"png", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "truncated data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(c.name) + ".pic";
        try {
            TPicture::Decode(c.bytes, name);
            // Reached only if decoding succeeded. Without it, input that is wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot decode picture " + name + ": " + c.reason);
        }
    }
}

TEST(PictureDecodeTest, LoadNamesTheMissingFile) {
    try {
        // A missing file is an InputError that starts with the path, unlike unreadable contents,
        // which give a PictureError.
        TPicture::Load("/nonexistent/logo.png");
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/logo.png: the picture file does not exist");
    }
    TempDir dir;
    std::string path = dir.Write("logo.bmp", EncodeBmp(Marked(TPixelFormat::pf4bit)));
    auto picture = TPicture::Load(path);
    EXPECT_EQ(picture->Width(), 7);
    EXPECT_EQ(picture->Pixels().Pixel(0, 0), clRed);
    // The signature is valid, so the file is recognised as a PNG and the error has to come from
    // decoding what follows.
    dir.Write("bad.png", "\x89PNG\r\n\x1a\nrubbish");
    EXPECT_THROW(TPicture::Load(dir / "bad.png"), PictureError);
}

// The fuzzers' corpora (fuzz/corpus: real pictures of every form, the
// inputs that once read out of bounds, and what an hour of fuzzing each
// decoder kept): every input decodes to a bitmap or is refused with a
// PictureError, never anything else, and under the sanitizer build never
// reads outside its bytes. The formats a template may name that repex does
// not decode (GIF, icons, metafiles) are refused by name.
TEST(PictureDecodeTest, EveryFuzzCorpusInputDecodesOrIsRefused) {
    const std::filesystem::path corpus = std::filesystem::path(REPEX_SOURCE_DIR) / "fuzz/corpus";
    int decoded = 0, refused = 0;
    for (const char* folder : {"bmp", "png", "jpeg", "picture"}) {
        if (!std::filesystem::is_directory(corpus / folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = ReadWholeFile(entry.path().string());
            try {
                auto picture = TPicture::Decode(bytes, entry.path().filename().string());
                const auto& bits = picture->Pixels().Bits();
                // Even at one bit a pixel the buffer must hold width * height / 8 bytes, a lower
                // bound that suits every format.
                EXPECT_GE(bits.size(), size_t(picture->Width()) * picture->Height() / 8);
                ++decoded;
            } catch (const PictureError&) {
                ++refused;
            }
        }
    }
    // Missing folders are skipped above, so this count keeps an absent or empty corpus from
    // passing as a success.
    EXPECT_GT(decoded, 20);
    for (const char* other : {"palette.gif", "icon.ico", "placeable.wmf", "tiny.emf"}) {
        const std::filesystem::path path = corpus / "picture" / other;
        if (!std::filesystem::exists(path)) continue;
        try {
            TPicture::Decode(ReadWholeFile(path.string()), other);
            ADD_FAILURE() << other << " decoded";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find("not a PNG, JPEG or BMP file"), std::string::npos)
                << e.what();
        }
    }
    std::printf("fuzz corpora: %d pictures decoded, %d refused\n", decoded, refused);
}

// ---- JPEG ----

Bitmap Quarters(int w, int h) {
    // Four flat quarters: red above lime on the left, blue above white on the right. Flat areas
    // lose little in JPEG, so a pixel well inside a quarter stays close to its colour.
    Bitmap b(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y,
                       x < w / 2 ? (y < h / 2 ? clRed : clLime) : (y < h / 2 ? clBlue : clWhite));
    return b;
}

TEST(JpegCodecTest, RoundTripsColourAndGrey) {
    // With colour halved in both directions, a colour block covers 16 x 16 pixels. The horizontal
    // edge at y 24 falls inside the blocks of rows 16 to 31 and blurs there; the samples at y 8
    // and 40 lie in other blocks.
    Bitmap b = Quarters(64, 48);
    Bitmap colour = DecodeJpeg(EncodeJpeg(b), "c.jpg");
    ASSERT_EQ(colour.Width(), 64);
    ASSERT_EQ(colour.Height(), 48);
    EXPECT_TRUE(Near(colour.Pixel(8, 8), clRed, 12)) << std::hex << colour.Pixel(8, 8);
    EXPECT_TRUE(Near(colour.Pixel(8, 40), clLime, 12));
    EXPECT_TRUE(Near(colour.Pixel(56, 8), clBlue, 12));
    EXPECT_TRUE(Near(colour.Pixel(56, 40), clWhite, 12));

    // Luminance weighs red by 0.299 and green by 0.587, so 255 becomes 76.2 and 149.7. The decoded
    // pixels carry that value in all three channels.
    Bitmap grey = DecodeJpeg(EncodeJpeg(b, /*grayscale=*/true), "g.jpg");
    // Luminance of pure red is 76, of pure green 150.
    EXPECT_TRUE(Near(grey.Pixel(8, 8), RGB(76, 76, 76), 4)) << std::hex << grey.Pixel(8, 8);
    EXPECT_TRUE(Near(grey.Pixel(8, 40), RGB(150, 150, 150), 4));
}

TEST(JpegCodecTest, EncodesEveryPixelFormat) {
    for (auto format : kFormats) {
        SCOPED_TRACE(int(format));
        Bitmap b = Quarters(32, 32);
        b.SetPixelFormat(format);
        // Goes through TPicture so that recognising a JPEG by its contents is covered too.
        Bitmap back = TPicture::Decode(EncodeJpeg(b), "f.jpg")->Pixels();
        EXPECT_EQ(back.Width(), 32);
        EXPECT_TRUE(Near(back.Pixel(28, 28), clWhite, 8));
        // Compared with the converted source and not with clRed, since a format such as one bit a
        // pixel cannot hold red. White exists in every format, so the line above can name it.
        EXPECT_TRUE(Near(back.Pixel(4, 4), b.Pixel(4, 4), 16)) << std::hex << back.Pixel(4, 4);
    }
}

TEST(JpegCodecTest, DefaultSettingsAsImageMagickReadsThem) {
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick identify not installed";
    TempDir dir;
    struct Case {
        bool grayscale;
        const char* colourspace;
        // One entry per component, horizontal by vertical: 2x2 for luminance against 1x1 for the
        // two colour components means colour at half resolution both ways. A grey file has a
        // single component.
        const char* sampling;
    } cases[] = {{false, "sRGB", "2x2,1x1,1x1"}, {true, "Gray", "1x1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colourspace);
        std::string path = dir.Write("p.jpg", EncodeJpeg(Quarters(40, 30), c.grayscale));
        EXPECT_EQ(
            RunTool("identify -format '%m %w %h %[colorspace] %Q %[jpeg:sampling-factor]' " + path,
                    /*keepStderr=*/false)
                .Output,
            std::string("JPEG 40 30 ") + c.colourspace + " 75 " + c.sampling);
    }
}

TEST(JpegCodecTest, BrokenFilesGivePictureErrors) {
    std::string good = EncodeJpeg(Quarters(64, 64));
    // The frame header claiming 12000 x 12000 pixels (within the picture
    // limits) of a 1 KB file.
    std::string huge = good;
    // Finds the baseline frame marker. After its two bytes come a two-byte length and one byte of
    // precision, which puts the height at +5 and the width at +7.
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (size_t at : {sof + 5, sof + 7}) {
        // JPEG stores numbers high byte first: 12000 is 0x2EE0, written as 0x2E and then 0xE0.
        huge[at] = char(12000 >> 8);
        huge[at + 1] = char(12000 & 0xFF);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // empty: any libjpeg message
    } cases[] = {
        {"half", good.substr(0, good.size() / 2), "truncated data"},
        {"header only", good.substr(0, 300), "truncated data"},
        {"more pixels than bytes", huge, "truncated data"},
        {"garbage", std::string("\xFF\xD8\xFF\x01garbage and more garbage", 27), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeJpeg(c.bytes, "photo.jpg");
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            std::string m = e.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(m.rfind("Cannot decode picture photo.jpg: ", 0), 0u) << m;
            if (*c.reason) {
                EXPECT_EQ(m, std::string("Cannot decode picture photo.jpg: ") + c.reason);
            }
        }
    }
}

// ---- PNG ----

struct PngSpec {
    int width, height, colorType, bitDepth;
    // The length must be a whole multiple of the height, because WritePng derives the row size
    // from it.
    std::vector<uint8_t> rows; // packed as PNG holds them, top row first
    std::vector<png_color> palette = {};
    // Alpha for the first palette entries, in order; entries beyond its end are opaque.
    std::vector<png_byte> trns = {};
    bool interlaced = false;
};

// libpng's write callback: the pointer registered by png_set_write_fn is the output string, and
// each piece is added to its end.
void Append(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// A PNG file written by libpng itself, the fixture for the decoder.
std::string WritePng(const PngSpec& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. The empty string returned then is what the
    // caller's ASSERT_FALSE catches.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // precede the image data.
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    png_write_info(png, info);
    // For the 16-bit RGB fixture, 12 bytes over 2 rows give 6 a row; for nine one-bit pixels, 2
    // bytes.
    size_t rowBytes = s.rows.size() / s.height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y)
        rows.push_back(const_cast<png_bytep>(s.rows.data() + y * rowBytes));
    // Makes all the passes of an interlaced picture itself, so the rows are always given whole and
    // in order.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngCodecTest, DecodesColourTypesAndDepths) {
    struct Case {
        const char* name;
        // Packed samples fill a byte from its high end: the four-bit bytes 0x12 0x00 are the
        // indices 1, 2, 0, and the ninth one-bit pixel is the top bit of the second byte.
        PngSpec spec;
        // Expected top-left and bottom-right pixels. 16-bit samples keep their high byte (0x80
        // 0x00 becomes 0x80), and alpha is blended over white: black at alpha 128 gives 127, and a
        // fully transparent entry gives white.
        TColor first, last;
    } cases[] = {
        {"rgb8", {2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 0, 255}}, clRed, clBlue},
        {"rgb16",
         {1, 2, PNG_COLOR_TYPE_RGB, 16, {255, 255, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xFF, 0xFF}},
         clRed,
         RGB(0, 0x80, 0xFF)},
        {"gray1", {9, 1, PNG_COLOR_TYPE_GRAY, 1, {0x7F, 0x00}}, clBlack, clBlack},
        {"gray8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xFF}}, RGB(0x40, 0x40, 0x40), clWhite},
        {"palette4",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x12, 0x00}, {{0, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
         clLime,
         clBlack},
        {"palette with transparent entry",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 0, 255}}, {0}},
         clWhite,
         clBlue},
        {"rgba half",
         {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 128}},
         RGB(127, 127, 127),
         RGB(127, 127, 127)},
        {"gray alpha 16",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
         clWhite,
         clBlack},
        {"interlaced",
         {9, 9, PNG_COLOR_TYPE_GRAY, 8, std::vector<uint8_t>(81, 0x20), {}, {}, true},
         RGB(0x20, 0x20, 0x20),
         RGB(0x20, 0x20, 0x20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = WritePng(c.spec);
        ASSERT_FALSE(file.empty());
        auto picture = TPicture::Decode(file, "fixture.png");
        EXPECT_EQ(picture->SourceFormat(), PictureFormat::Png);
        const Bitmap& b = picture->Pixels();
        ASSERT_EQ(b.Width(), c.spec.width);
        ASSERT_EQ(b.Height(), c.spec.height);
        EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
        EXPECT_EQ(b.Pixel(0, 0), c.first) << std::hex << b.Pixel(0, 0);
        EXPECT_EQ(b.Pixel(b.Width() - 1, b.Height() - 1), c.last)
            << std::hex << b.Pixel(b.Width() - 1, b.Height() - 1);
    }
}

TEST(PngCodecTest, EncodesLosslesslyAsImageMagickReadsIt) {
    for (TPixelFormat format : kFormats) {
        SCOPED_TRACE(int(format));
        Bitmap in = Marked(format);
        // PNGs decode to 24 bits whatever format went in, so the colours are compared pixel by
        // pixel and not the bitmaps as a whole.
        Bitmap out = DecodePng(EncodePng(in), "png");
        ASSERT_EQ(out.Width(), 7);
        ASSERT_EQ(out.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(out.Pixel(x, y), in.Pixel(x, y)) << x << "," << y;
    }
    EXPECT_THROW(EncodePng(Bitmap()), std::invalid_argument);
    // Placed after the checks that need no tool, so those run even where ImageMagick is missing.
    if (!HaveTool("identify")) GTEST_SKIP() << "ImageMagick identify not installed";
    TempDir dir;
    std::string path = dir.Write("m.png", EncodePng(Marked(TPixelFormat::pf24bit)));
    EXPECT_EQ(RunTool("identify -format '%m %w %h %[pixel:p{0,0}] %[pixel:p{3,1}]' " + path, false)
                  .Output,
              "PNG 7 3 srgb(255,0,0) srgb(0,255,0)");
}

TEST(PngCodecTest, BrokenFilesGivePictureErrors) {
    PngSpec spec{16, 16, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(16 * 16 * 3, 7)};
    std::string good = WritePng(spec);
    std::string badCrc = good;
    // Byte 20 is the first byte of the height, after the 8-byte signature, the chunk's length and
    // type, and the width. The checksum is left alone and so no longer matches.
    badCrc[20] ^= 0x01; // inside IHDR
    std::string bigHeader = good;
    // 40000 pixels wide, with a correct checksum: refused before any pixel
    // memory is taken.
    bigHeader[16] = 0, bigHeader[17] = 0, bigHeader[18] = char(0x9C), bigHeader[19] = 0x40;
    // A chunk's checksum covers its type and data but not its length: 4 + 13 bytes starting at
    // offset 12. It is stored at offset 29, high byte first.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bigHeader.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        bigHeader[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    struct Case {
        const char* name;
        // "no end" drops exactly the 12 bytes of the closing IEND chunk, so a file with all its
        // pixels is still refused. "long chunk" is inserted at 33, just past the signature and the
        // 25-byte IHDR chunk.
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut", good.substr(0, good.size() - 30), "truncated data"},
        {"no end", good.substr(0, good.size() - 12), "truncated data"},
        {"crc", badCrc, "IHDR: CRC error"},
        {"wide", bigHeader, "Invalid IHDR data"},
        // A text chunk after the header claiming 1 GB of a short file: refused
        // before that memory is taken.
        {"long chunk",
         good.substr(0, 33) + std::string("\x40\0\0\x25tEXtdate", 12) + good.substr(33),
         "truncated data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodePng(c.bytes, "logo.png");
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Cannot decode picture logo.png: ") + c.reason);
        }
    }
}

} // namespace
} // namespace repex
