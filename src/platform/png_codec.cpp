// PNG through libpng: every colour type and bit depth is read into a 24-bit
// bitmap; transparent parts are laid over white, the colour of the paper.
// Written PNGs are 8-bit RGB, lossless: what bar codes need to keep their
// edges.
//
// libpng's error handler jumps (longjmp) back to the setjmp in RunDecode,
// which holds no objects with destructors; the bitmap and the row buffer
// live in a Job its caller owns, so the jump skips no cleanup.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <png.h>

#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/picture_limits.h"

namespace repex {

namespace {

// The job stays at one heap address, since libpng keeps a pointer to it for the error and read
// callbacks. `bytes` and `what` are borrowed from DecodePng's caller, and `rows` points into
// `pixels`, which therefore must not be resized once the rows are set.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string_view bytes;
    size_t at = 0;
    const std::string* what = nullptr;
    char message[200] = {};
    Bitmap bitmap;
    std::vector<uint8_t> pixels; // BGRA, top row first
    std::vector<png_bytep> rows;
    ~PngJob() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng requires that an error handler does not return. The text is copied into the job before
// the jump, cut to 199 characters, and DecodePng puts it into the PictureError.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // `at` stays within `bytes`, so this subtraction cannot wrap, whereas `at + length` could with
    // a huge length.
    if (length > job->bytes.size() - job->at) png_error(png, "truncated data");
    std::memcpy(data, job->bytes.data() + job->at, length);
    job->at += length;
}

// Blends one channel over white, rounding to nearest: a = 255 gives c back, a = 0 gives 255, and
// black at a = 128 gives (0 + 32385 + 127) / 255 = 127.
uint8_t OverWhite(int c, int a) {
    return uint8_t((c * a + 255 * (255 - a) + 127) / 255);
}

bool RunDecode(PngJob& job) {
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    if (!job.png) {
        std::snprintf(job.message, sizeof job.message, "out of memory");
        return false;
    }
    // setjmp returns 0 at first; a later png_error lands here again with 1, and the function
    // reports failure. It has to follow the creation of job.png, which holds the jump buffer.
    if (setjmp(png_jmpbuf(job.png))) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) png_error(job.png, "out of memory");
    png_set_read_fn(job.png, &job, OnRead);
    png_set_user_limits(job.png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(job.png, job.info);

    png_uint_32 width = png_get_image_width(job.png, job.info);
    png_uint_32 height = png_get_image_height(job.png, job.info);
    // This leaves by a C++ exception rather than the jump, and the unique_ptr in DecodePng then
    // frees the libpng structs. The 32 bits match the four-byte pixels allocated below, so 11586 x
    // 11586 (536,941,584 bytes) is refused although each side is within its limit.
    CheckPictureSize(width, height, 32, *job.what);

    // Everything becomes 8-bit BGRA: palettes and low bit depths expanded,
    // a transparent colour turned into alpha, grey spread to three channels,
    // 16-bit samples scaled down.
    png_set_expand(job.png);
    png_set_scale_16(job.png);
    png_set_gray_to_rgb(job.png);
    png_set_bgr(job.png);
    // Adds an opaque alpha byte only where the picture has no alpha by now, so that OverWhite
    // leaves its colours unchanged.
    png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    // The row pointers below are spaced width * 4 bytes apart; a longer row would run into the
    // next one and, at the last, past the buffer.
    if (png_get_rowbytes(job.png, job.info) != size_t(width) * 4)
        png_error(job.png, "unexpected row layout");

    job.pixels.resize(size_t(width) * height * 4);
    job.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = job.pixels.data() + size_t(y) * width * 4;
    png_read_image(job.png, job.rows.data());
    // Reads on to the end chunk, so data cut off after the last row still fails.
    png_read_end(job.png, nullptr);

    job.bitmap = Bitmap(int(width), int(height), TPixelFormat::pf24bit);
    for (png_uint_32 y = 0; y < height; ++y) {
        const uint8_t* in = job.rows[y];
        uint8_t* out = job.bitmap.ScanLine(int(y));
        for (png_uint_32 x = 0; x < width; ++x, in += 4, out += 3) {
            int a = in[3];
            out[0] = OverWhite(in[0], a);
            out[1] = OverWhite(in[1], a);
            out[2] = OverWhite(in[2], a);
        }
    }
    return true;
}

struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const Bitmap* bitmap = nullptr;
    std::string out;
    // EncodePng sizes this before calling RunEncode, which writes it by index.
    std::vector<uint8_t> row; // RGB
    char message[200] = {};
    ~PngWriteJob() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

[[noreturn]] void OnWriteError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngWriteJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWrite(png_structp png, png_bytep data, size_t length) {
    static_cast<PngWriteJob*>(png_get_io_ptr(png))
        ->out.append(reinterpret_cast<char*>(data), length);
}

void OnFlush(png_structp) {}

bool RunEncode(PngWriteJob& job) {
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnWriteError, OnWarning);
    if (!job.png) {
        std::snprintf(job.message, sizeof job.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(job.png))) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) png_error(job.png, "out of memory");
    png_set_write_fn(job.png, &job, OnWrite, OnFlush);
    const Bitmap& b = *job.bitmap;
    png_set_IHDR(job.png, job.info, png_uint_32(b.Width()), png_uint_32(b.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* in = b.ScanLine(y); // BGR
        for (int x = 0; x < b.Width(); ++x, in += 3) {
            job.row[size_t(x) * 3] = in[2];
            job.row[size_t(x) * 3 + 1] = in[1];
            job.row[size_t(x) * 3 + 2] = in[0];
        }
        png_write_row(job.png, job.row.data());
    }
    png_write_end(job.png, job.info);
    return true;
}

} // namespace

// Converts a copy when the bitmap is not 24-bit, so the caller's bitmap keeps its format;
// RunEncode relies on three bytes per pixel.
std::string EncodePng(const Bitmap& bitmap) {
    if (bitmap.Empty()) throw std::invalid_argument("EncodePng: empty bitmap");
    Bitmap converted;
    const Bitmap* rows = &bitmap;
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
        converted = bitmap;
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        rows = &converted;
    }
    auto job = std::make_unique<PngWriteJob>();
    job->bitmap = rows;
    job->row.resize(size_t(rows->Width()) * 3);
    if (!RunEncode(*job)) throw Error(std::string("PNG encoding failed: ") + job->message);
    return std::move(job->out);
}

namespace {

// A chunk that claims more bytes than the file has left is truncated data,
// found before libpng takes (and clears) memory for the length it claims: a
// 300-byte file naming a text chunk of 1 GB took that much.
void CheckChunkLengths(std::string_view bytes, const std::string& what) {
    for (size_t at = 8; bytes.size() - at >= 8;) {
        const uint32_t length = ReadBE32(bytes, at);
        if (bytes.size() - at - 8 < 4 || length > bytes.size() - at - 12)
            ThrowPictureError(what, "truncated data");
        if (bytes.substr(at + 4, 4) == "IEND") return;
        at += 12 + size_t(length);
    }
}

} // namespace

Bitmap DecodePng(std::string_view bytes, const std::string& what) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8))
        ThrowPictureError(what, "not a PNG file");
    CheckChunkLengths(bytes, what);
    auto job = std::make_unique<PngJob>();
    job->bytes = bytes;
    job->what = &what;
    if (!RunDecode(*job)) ThrowPictureError(what, job->message);
    return std::move(job->bitmap);
}

} // namespace repex
