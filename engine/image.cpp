/*
 * Decodes PNG or JPEG bytes into tightly packed premultiplied RGBA, and converts between
 * premultiplied and straight colour. decodeImage picks the decoder by signature; both decoders
 * read the header, pass its size through sizeAllowed and only then allocate pixels. PNG pixels are
 * premultiplied after decoding, while JPEG pixels are opaque and need no such step. libjpeg errors
 * leave by longjmp, which dictates how the JPEG functions are split. The row helpers translate
 * between an Image and a view with any stride.
 */
#include "engine/image.h"

#include "engine/picture_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h> // after cstdio: it needs FILE and size_t

namespace engine {

namespace {

// round(x / 255) for x in [0, 255 * 255], exact.
inline uint8_t div255(unsigned x) {
    // Adding x >> 8 corrects for dividing by 256 instead of 255. For 255 * 255 = 65025 the sum is
    // 65153, and (65153 + 254) >> 8 gives 255, where a plain shift would give 254.
    x += 128;
    return uint8_t((x + (x >> 8)) >> 8);
}

bool sizeAllowed(uint64_t w, uint64_t h, int maxSide, std::string& error) {
    if (w == 0 || h == 0) {
        error = "picture has no pixels";
        return false;
    }
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    if (w > uint64_t(maxSide) || h > uint64_t(maxSide)) {
        error = "picture too large (" + size + ", at most " +
                std::to_string(std::min<int64_t>(maxSide, kMaxImageSide)) + " a side)";
        return false;
    }
    // Both limits are inclusive: 16384 x 4096 is exactly kMaxImagePixels and passes, 16384 x 4097
    // does not, although each side is within kMaxImageSide.
    if (w * h > uint64_t(kMaxImagePixels)) {
        error = "picture too large (" + size + ", at most " + std::to_string(kMaxImagePixels) +
                " pixels in all)";
        return false;
    }
    return true;
}

// --- PNG decoding (libpng's simplified reader handles palette, grey, 16 bit, tRNS) -----------

bool decodePng(const uint8_t* data, size_t size, int maxSide, Image& out, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    // Reads only the header, so the size can be judged before any pixel memory is taken. The img
    // struct must be zeroed and carry its version before this call.
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        error = std::string("corrupt PNG: ") + img.message;
        png_image_free(&img);
        return false;
    }
    if (!sizeAllowed(img.width, img.height, maxSide, error)) {
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    // 16-bit files without gamma information are sRGB like every other picture (libpng would
    // take them for linear light and brighten them).
    img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // PNG_IMAGE_SIZE depends on img.format, so the format has to be set first. The row stride of 0
    // passed below means packed rows, top row first.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("corrupt or truncated PNG: ") + img.message;
        png_image_free(&img);
        return false;
    }
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgba = std::move(pixels);
    // libpng delivers 8-bit RGBA with straight colour, while an Image holds premultiplied colour.
    premultiplyRgba(out.rgba.data(), out.rgba.size() / 4);
    return true;
}

// --- JPEG decoding ----------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: jpegFail casts the jpeg_error_mgr pointer back to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would exit the process. The message is formatted
// before the jump, because readJpeg destroys the decoder on landing.
[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    err->mgr.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Damaged data is only a warning to libjpeg: it pads a premature end with grey, skips to the
// next marker or decodes garbage, and the picture shows garbled. We refuse all of those; other
// warnings (an odd JFIF version, an unknown Adobe transform) still give a sound picture.
bool isCorruptDataWarning(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_TOO_MUCH_DATA:
        return true;
    default:
        return false;
    }
}

void jpegMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings, others are trace messages. Anything that is not a corrupt-data
    // warning is dropped without output.
    if (level < 0 && isCorruptDataWarning(cinfo->err->msg_code)) jpegFail(cinfo);
}

// The setjmp frame holds no C++ objects; buffers live in the caller.
bool readJpeg(const uint8_t* data, size_t size, int maxSide, std::vector<uint8_t>& pixels,
              int& width, int& height, JpegError& err, std::string& error) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    err.message[0] = 0;
    // Returns 0 when first set and 1 when jpegFail jumps back, so this branch is the common exit
    // for libjpeg failures. It must be armed before the first call that can fail. The jump runs no
    // destructors, hence the pixel vector and the error record belong to decodeJpeg.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height, maxSide, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    // The output size is final only after this call, so stride and buffer size are computed below
    // it. The alpha byte of JCS_EXT_RGBA is filled with 255.
    jpeg_start_decompress(&cinfo);
    size_t stride = size_t(cinfo.output_width) * 4;
    pixels.resize(stride * cinfo.output_height);
    // jpeg_read_scanlines advances output_scanline itself, which moves the row pointer on and ends
    // the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    width = int(cinfo.output_width);
    height = int(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool decodeJpeg(const uint8_t* data, size_t size, int maxSide, Image& out, std::string& error) {
    JpegError err;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!readJpeg(data, size, maxSide, pixels, w, h, err, error)) {
        // A refusal by sizeAllowed has already described itself in error; a libjpeg failure left
        // its text in err.message instead.
        if (error.empty()) error = std::string("corrupt or truncated JPEG: ") + err.message;
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba = std::move(pixels);
    return true;
}

// Straight colour of a premultiplied value, per alpha: kUnpremul[a][c] = round(c * 255 / a).
struct UnpremulTable {
    uint8_t v[256][256];
    UnpremulTable() {
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                v[a][c] = a == 0 ? 0 : uint8_t(std::min(255, (c * 255 * 2 + a) / (2 * a)));
    }
};
const UnpremulTable& unpremulTable() {
    // Built on the first call and kept for the rest of the run; C++ makes this initialisation
    // happen once even with several threads.
    static const UnpremulTable table;
    return table;
}

} // namespace

void premultiplyRgba(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        unsigned a = p[3];
        // Opaque pixels would come out unchanged, so they are skipped. Alpha 0 needs no case of
        // its own, as div255(0) is 0.
        if (a == 255) continue;
        p[0] = div255(p[0] * a);
        p[1] = div255(p[1] * a);
        p[2] = div255(p[2] * a);
    }
}

void unpremultiplyRgba(uint8_t* p, size_t count) {
    const UnpremulTable& t = unpremulTable();
    for (size_t i = 0; i < count; ++i, p += 4) {
        unsigned a = p[3];
        if (a == 255) continue;
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        p[0] = t.v[a][p[0]];
        p[1] = t.v[a][p[1]];
        p[2] = t.v[a][p[2]];
    }
}

bool decodeImage(const uint8_t* data, size_t size, Image& out, std::string& error, int maxSide) {
    out = Image{};
    bool ok = false;
    if (!data || size == 0) {
        error = "empty file";
    } else if (size >= sizeof kPngSignature &&
               std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
        ok = decodePng(data, size, maxSide, out, error);
    } else if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        ok = decodeJpeg(data, size, maxSide, out, error);
    } else {
        error = "not a PNG or JPEG picture";
    }
    // A decoder may fail at any stage, so the result is cleared here once for all failures.
    if (!ok) out = Image{};
    return ok;
}

PixelRows rowsOf(const Image& image) {
    if (image.rgba.size() != size_t(image.width) * image.height * 4) return {};
    return {image.rgba.data(), image.width, image.height, ptrdiff_t(image.width) * 4};
}

Image imageFromRows(const PixelRows& rows) {
    Image img;
    if (!rows.top || rows.width <= 0 || rows.height <= 0) return img;
    img.width = rows.width;
    img.height = rows.height;
    const size_t rowBytes = size_t(rows.width) * 4;
    img.rgba.resize(rowBytes * size_t(rows.height));
    for (int y = 0; y < rows.height; ++y)
        std::memcpy(img.rgba.data() + rowBytes * size_t(y), rows.top + rows.stride * y, rowBytes);
    return img;
}

} // namespace engine
