// JPEG through libjpeg: encoding with the library's default settings
// (quality 75, 4:2:0 chroma subsampling) in colour or one luminance
// component, and decoding of baseline and progressive files.
//
// libjpeg reports errors through a handler that must not return. It jumps
// (longjmp) back to the setjmp in RunEncode/RunDecode; those functions hold
// no objects with destructors, and everything with one (the bitmap, the row
// buffer) lives in a Job owned by the caller, so the jump skips nothing that
// needs cleaning up. The caller turns a failed run into a PictureError.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/errors.h"
#include "platform/image_codec.h"
#include "platform/picture_limits.h"

namespace repex {

namespace {

// Enough for any sound picture within the size limit; a progressive file's
// coefficient buffers are the largest allocation.
constexpr long kMaxJpegMemory = 1L << 30;
// Progressive files can repeat scans endlessly; real ones have a dozen.
constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Jump(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    Jump(cinfo);
}

// Warnings are dropped, except the end of the data arriving before the end
// of the picture: libjpeg would fill the rest with grey and carry on.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "truncated data");
        Jump(cinfo);
    }
}

void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many scans");
        Jump(cinfo);
    }
}

void InitErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.message[0] = 0;
}

struct DecodeJob {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    bool created = false;
    std::string_view bytes;
    const std::string* what = nullptr;
    Bitmap bitmap;
    std::vector<uint8_t> row; // CMYK samples of one row
    ~DecodeJob() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        // Adobe writes the inks inverted (255 = no ink); others do not.
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        bgr[0] = uint8_t((y * k + 127) / 255);
        bgr[1] = uint8_t((m * k + 127) / 255);
        bgr[2] = uint8_t((c * k + 127) / 255);
    }
}

// Every block of the first component costs at least one bit of Huffman
// code, so a file naming more of them than it has bits is cut short (or
// forged): refused before libjpeg takes the memory for them (a 400-byte
// file naming 20000 x 20000 pixels took 1.7 GB, and cleared it). Arithmetic
// coding can spend less than a bit on a block, and is left to the limits.
void RefuseMoreBlocksThanBits(DecodeJob& job) {
    const jpeg_decompress_struct& cinfo = job.cinfo;
    if (cinfo.arith_code || cinfo.num_components < 1) return;
    const jpeg_component_info& first = cinfo.comp_info[0];
    uint64_t blocks = uint64_t(first.width_in_blocks) * first.height_in_blocks;
    if (blocks == 0) // the sampling not known yet: the most a component can be subsampled
        blocks = (uint64_t(cinfo.image_width + 7) / 8) * ((cinfo.image_height + 7) / 8) / 16;
    if (blocks > uint64_t(job.bytes.size()) * 8) {
        std::snprintf(job.err.message, sizeof job.err.message, "truncated data");
        std::longjmp(job.err.jump, 1);
    }
}

bool RunDecode(DecodeJob& job) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = &job.err.pub;
    InitErrors(job.err);
    if (setjmp(job.err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    job.created = true;
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    job.progress.progress_monitor = OnProgress;
    cinfo.progress = &job.progress;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(job.bytes.data()),
                 static_cast<unsigned long>(job.bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    CheckPictureSize(cinfo.image_width, cinfo.image_height, 24, *job.what);
    RefuseMoreBlocksThanBits(job);

    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    int width = int(cinfo.output_width), height = int(cinfo.output_height);
    job.bitmap = Bitmap(width, height, TPixelFormat::pf24bit);
    if (cmyk) job.row.resize(size_t(width) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = int(cinfo.output_scanline);
        JSAMPROW target = cmyk ? job.row.data() : job.bitmap.ScanLine(y);
        jpeg_read_scanlines(&cinfo, &target, 1);
        if (cmyk)
            CmykRowToBgr(job.row.data(), job.bitmap.ScanLine(y), width, cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

struct EncodeJob {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    bool created = false;
    const Bitmap* bitmap = nullptr;
    bool grayscale = false;
    int pixelsPerInch = 0;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~EncodeJob() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer); // allocated by jpeg_mem_dest with malloc
    }
};

bool RunEncode(EncodeJob& job) {
    jpeg_compress_struct& cinfo = job.cinfo;
    cinfo.err = &job.err.pub;
    InitErrors(job.err);
    if (setjmp(job.err.jump)) return false;
    jpeg_create_compress(&cinfo);
    job.created = true;
    jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
    cinfo.image_width = JDIMENSION(job.bitmap->Width());
    cinfo.image_height = JDIMENSION(job.bitmap->Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR; // the bitmap's own byte order
    jpeg_set_defaults(&cinfo);
    // Grayscale: libjpeg turns the colour rows into one luminance component.
    if (job.grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    // The JFIF density, so viewers and word processors size the picture.
    if (job.pixelsPerInch > 0 && job.pixelsPerInch <= 65535) {
        cinfo.density_unit = 1; // dots per inch
        cinfo.X_density = cinfo.Y_density = UINT16(job.pixelsPerInch);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(job.bitmap->ScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

} // namespace

std::string EncodeJpeg(const Bitmap& bitmap, bool grayscale, int pixelsPerInch) {
    if (bitmap.Empty()) throw std::invalid_argument("EncodeJpeg: empty bitmap");
    Bitmap converted;
    const Bitmap* rows = &bitmap;
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
        converted = bitmap;
        converted.SetPixelFormat(TPixelFormat::pf24bit);
        rows = &converted;
    }
    auto job = std::make_unique<EncodeJob>();
    job->bitmap = rows;
    job->grayscale = grayscale;
    job->pixelsPerInch = pixelsPerInch;
    if (!RunEncode(*job)) throw Error(std::string("JPEG encoding failed: ") + job->err.message);
    return std::string(reinterpret_cast<const char*>(job->buffer), job->size);
}

Bitmap DecodeJpeg(std::string_view bytes, const std::string& what) {
    if (bytes.size() < 3 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xD8)
        ThrowPictureError(what, "not a JPEG file");
    auto job = std::make_unique<DecodeJob>();
    job->bytes = bytes;
    job->what = &what;
    if (!RunDecode(*job)) ThrowPictureError(what, job->err.message);
    return std::move(job->bitmap);
}

} // namespace repex
