#include "engine/image.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h> // after cstdio: it needs FILE and size_t

namespace engine {

void logImageError(const std::string& line); // texture.cpp

namespace {

// round(x / 255) for x in [0, 255 * 255], exact.
inline uint8_t div255(unsigned x) {
    x += 128;
    return uint8_t((x + (x >> 8)) >> 8);
}

bool sizeAllowed(uint64_t w, uint64_t h, std::string& error) {
    if (w == 0 || h == 0) {
        error = "picture has no pixels";
        return false;
    }
    if (w > uint64_t(kMaxImageSide) || h > uint64_t(kMaxImageSide) ||
        w * h > uint64_t(kMaxImagePixels)) {
        error = "picture too large (" + std::to_string(w) + " x " + std::to_string(h) + ")";
        return false;
    }
    return true;
}

// --- PNG decoding (libpng's simplified reader handles palette, grey, 16 bit, tRNS) -----------

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        error = std::string("corrupt PNG: ") + img.message;
        png_image_free(&img);
        return false;
    }
    if (!sizeAllowed(img.width, img.height, error)) {
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("corrupt or truncated PNG: ") + img.message;
        png_image_free(&img);
        return false;
    }
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgba = std::move(pixels);
    premultiplyRgba(out.rgba.data(), out.rgba.size() / 4);
    return true;
}

// --- JPEG decoding ----------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    err->mgr.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// A premature end of data is only a warning to libjpeg (it pads with grey); we refuse it.
void jpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegFail(cinfo);
}

// The setjmp frame holds no C++ objects; buffers live in the caller.
bool readJpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels, int& width,
              int& height, JpegError& err, std::string& error) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    size_t stride = size_t(cinfo.output_width) * 4;
    pixels.resize(stride * cinfo.output_height);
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

bool decodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error) {
    JpegError err;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!readJpeg(data, size, pixels, w, h, err, error)) {
        if (error.empty()) error = std::string("corrupt or truncated JPEG: ") + err.message;
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba = std::move(pixels);
    return true;
}

// --- PNG encoding -----------------------------------------------------------------------------

struct PngWriter {
    std::vector<uint8_t>* out;
    std::string message;
};

void pngWrite(png_structp png, png_bytep bytes, png_size_t n) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), bytes, bytes + n);
}
void pngFlush(png_structp) {}
[[noreturn]] void pngError(png_structp png, png_const_charp msg) {
    auto* w = static_cast<PngWriter*>(png_get_error_ptr(png));
    w->message = msg;
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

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
    static const UnpremulTable table;
    return table;
}

// The setjmp frame holds no C++ objects; buffers live in the caller.
bool writePng(int width, int height, bool withAlpha, png_bytep* rows, PngWriter& writer) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &writer, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Speed first: one cheap filter and zlib's fastest level still shrink flat areas well.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void premultiplyRgba(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        unsigned a = p[3];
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
        p[0] = t.v[a][p[0]];
        p[1] = t.v[a][p[1]];
        p[2] = t.v[a][p[2]];
    }
}

bool decodeImage(const uint8_t* data, size_t size, Image& out, std::string& error) {
    out = Image{};
    static const uint8_t kPngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool ok = false;
    if (!data || size == 0) {
        error = "empty file";
    } else if (size >= 8 && std::memcmp(data, kPngSig, 8) == 0) {
        ok = decodePng(data, size, out, error);
    } else if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
        ok = decodeJpeg(data, size, out, error);
    } else {
        error = "not a PNG or JPEG picture";
    }
    if (!ok) out = Image{};
    return ok;
}

bool encodePng(const Image& image, bool withAlpha, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    if (image.empty() || image.rgba.size() != size_t(image.width) * image.height * 4) {
        error = "no pixels to encode";
        return false;
    }
    const int channels = withAlpha ? 4 : 3;
    const size_t stride = size_t(image.width) * channels;
    std::vector<uint8_t> rows(stride * image.height);
    const size_t n = size_t(image.width) * image.height;
    if (withAlpha) {
        std::memcpy(rows.data(), image.rgba.data(), n * 4);
        unpremultiplyRgba(rows.data(), n);
    } else {
        // Without alpha the premultiplied colour is what the picture looks like over black.
        const uint8_t* s = image.rgba.data();
        uint8_t* d = rows.data();
        for (size_t i = 0; i < n; ++i, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
    std::vector<png_bytep> rowPointers(image.height);
    for (int y = 0; y < image.height; ++y) rowPointers[y] = rows.data() + stride * y;

    PngWriter writer{&out, {}};
    out.reserve(n); // a guess; avoids most regrowth
    if (!writePng(image.width, image.height, withAlpha, rowPointers.data(), writer)) {
        error = "PNG encoder: " + writer.message;
        out.clear();
        return false;
    }
    return true;
}

bool savePng(const std::string& path, const Image& image, bool withAlpha) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!encodePng(image, withAlpha, bytes, error)) {
        logImageError("cannot save picture " + path + ": " + error);
        return false;
    }
    // Written beside the target and renamed, so a failed save never leaves half a file.
    std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        logImageError("cannot save picture " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        logImageError("cannot save picture " + path + ": " + std::strerror(errno));
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace engine
