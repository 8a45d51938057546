#include "engine/image.h"

#include "engine/compositor.h"
#include "engine/files.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h> // after cstdio: it needs FILE and size_t
#include <mutex>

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
    // 16-bit files without gamma information are sRGB like every other picture (libpng would
    // take them for linear light and brighten them).
    img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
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
// Rows are filtered (Sub) and split into bands that are deflated on their own, in parallel; the
// raw deflate pieces, each ended on a byte boundary by a sync flush, concatenate into one valid
// zlib stream whose checksum is combined from the bands'.

constexpr int kPngLevel = 1; // with run-length matching: after the Sub filter flat areas and
                             // gradients are runs, found faster and smaller than by hashing
constexpr size_t kMinBandBytes = 128 * 1024;
constexpr int kMinClearRun = 4;     // clear rows in a row worth a piece of their own
constexpr int kClearBlockRows = 16; // clear rows per reused compressed block

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Appends a chunk whose data are already at out[start + 8 ...] (length and type reserved).
void finishChunk(std::vector<uint8_t>& out, size_t start) {
    uint32_t length = uint32_t(out.size() - start - 8);
    for (int i = 0; i < 4; ++i) out[start + i] = uint8_t(length >> (24 - 8 * i));
    uint32_t crc = uint32_t(crc32(0, out.data() + start + 4, uInt(length + 4)));
    putU32(out, crc);
}
size_t beginChunk(std::vector<uint8_t>& out, const char* type) {
    size_t start = out.size();
    out.insert(out.end(), {0, 0, 0, 0});
    out.insert(out.end(), type, type + 4);
    return start;
}

bool isClear(const uint8_t* p, size_t n) {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        any |= v;
    }
    for (; i < n; ++i) any |= p[i];
    return any == 0;
}

// PNG "Sub": each byte minus the same channel of the pixel to its left.
template <int Channels>
void subFilter(uint8_t* __restrict out, const uint8_t* __restrict row, size_t n) {
    for (size_t i = 0; i < size_t(Channels) && i < n; ++i) out[i] = row[i];
    for (size_t i = Channels; i < n; ++i) out[i] = uint8_t(row[i] - row[i - Channels]);
}

struct DeflatedBand {
    std::vector<uint8_t> bytes; // kept at its largest size between encodings; `used` counts
    size_t used = 0;
    uLong adler = 1;
    size_t inputSize = 0;
    bool ok = false;
};

void deflateBand(const uint8_t* data, size_t size, bool last, DeflatedBand& band) {
    z_stream zs{};
    if (deflateInit2(&zs, kPngLevel, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
    size_t bound = deflateBound(&zs, uLong(size)) + 16;
    if (band.bytes.size() < bound) band.bytes.resize(bound);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = uInt(size);
    zs.next_out = band.bytes.data();
    zs.avail_out = uInt(band.bytes.size());
    int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_in == 0);
    band.used = zs.total_out;
    deflateEnd(&zs);
    band.adler = size ? adler32(1, data, uInt(size)) : 1;
    band.inputSize = size;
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
    static const UnpremulTable table;
    return table;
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
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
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

bool encodePng(const Image& image, bool withAlpha, std::vector<uint8_t>& out, std::string& error) {
    return encodePng(rowsOf(image), withAlpha, out, error);
}

bool encodePng(const PixelRows& image, bool withAlpha, std::vector<uint8_t>& out,
               std::string& error) {
    out.clear();
    if (!image.top || image.width <= 0 || image.height <= 0) {
        error = "no pixels to encode";
        return false;
    }
    const int channels = withAlpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width) * channels, lineBytes = rowBytes + 1;
    const int height = image.height;
    // Buffers live on between saves: fresh multi-megabyte blocks cost more in page faults than
    // the filtering itself.
    static std::mutex scratchMutex;
    std::lock_guard lock(scratchMutex);
    static std::vector<uint8_t> filtered;
    static std::vector<DeflatedBand> bands;
    if (filtered.size() < lineBytes * height) filtered.resize(lineBytes * height);

    // Straight colour (or RGB over black, which is what premultiplied colour shows), filtered.
    std::vector<uint8_t> clearRow(
        static_cast<size_t>(height)); // the row is all zero (fully transparent)
    const int filterParts = std::max(1, height / 64);
    parallelFor(filterParts, renderThreads(), [&](int part) {
        int y0 = int(int64_t(height) * part / filterParts);
        int y1 = int(int64_t(height) * (part + 1) / filterParts);
        std::vector<uint8_t> row(size_t(image.width) * 4);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = image.top + image.stride * y;
            uint8_t* line = filtered.data() + lineBytes * y;
            line[0] = 1; // Sub
            clearRow[size_t(y)] = isClear(src, size_t(image.width) * 4);
            if (clearRow[size_t(y)]) {
                std::memset(line + 1, 0, rowBytes);
                continue;
            }
            if (withAlpha) {
                std::memcpy(row.data(), src, row.size());
                unpremultiplyRgba(row.data(), size_t(image.width));
                subFilter<4>(line + 1, row.data(), rowBytes);
            } else {
                for (int x = 0; x < image.width; ++x)
                    for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = src[x * 4 + c];
                subFilter<3>(line + 1, row.data(), rowBytes);
            }
        }
    });

    // Pieces of rows: runs of clear rows reuse one compressed block of clear rows; the other
    // rows are deflated in parallel.
    struct Piece {
        int row0 = 0, rows = 0;
        bool clear = false;
        size_t band = 0; // index into `bands` for data pieces
    };
    const size_t pieceBytes =
        std::max(kMinBandBytes, lineBytes * height / (size_t(renderThreads()) * 2 + 1));
    const int rowsPerPiece = int(std::max<size_t>(1, pieceBytes / lineBytes));
    std::vector<Piece> pieces;
    for (int y = 0; y < height;) {
        int end = y;
        while (end < height && clearRow[size_t(end)]) ++end;
        if (end - y >= kMinClearRun) {
            pieces.push_back({y, end - y, true, 0});
            y = end;
            continue;
        }
        // Data rows up to the next long clear run or the piece size.
        end = y;
        int clearRun = 0;
        while (end < height && end - y < rowsPerPiece) {
            clearRun = clearRow[size_t(end)] ? clearRun + 1 : 0;
            ++end;
            if (clearRun >= kMinClearRun) {
                end -= clearRun;
                break;
            }
        }
        pieces.push_back({y, end - y, false, 0});
        y = end;
    }
    std::vector<Piece*> work;
    for (Piece& p : pieces)
        if (!p.clear) p.band = work.size(), work.push_back(&p);
    // Data pieces, then blocks of kClearBlockRows clear rows and of one, then the closing empty
    // final block.
    const size_t clearBlock = work.size(), clearLine = clearBlock + 1, closing = clearLine + 1;
    if (bands.size() < closing + 1) bands.resize(closing + 1);
    parallelFor(int(work.size()), renderThreads(), [&](int i) {
        const Piece& p = *work[size_t(i)];
        deflateBand(filtered.data() + size_t(p.row0) * lineBytes, size_t(p.rows) * lineBytes, false,
                    bands[size_t(i)]);
    });
    std::vector<uint8_t> clearLines(lineBytes * kClearBlockRows, 0);
    for (int r = 0; r < kClearBlockRows; ++r) clearLines[lineBytes * r] = 1;
    deflateBand(clearLines.data(), clearLines.size(), false, bands[clearBlock]);
    deflateBand(clearLines.data(), lineBytes, false, bands[clearLine]);
    deflateBand(nullptr, 0, true, bands[closing]);

    size_t compressed = 0;
    bool ok = true;
    for (size_t i = 0; i <= closing; ++i) ok = ok && bands[i].ok;
    for (const Piece& p : pieces) {
        if (p.clear)
            compressed += size_t(p.rows / kClearBlockRows) * bands[clearBlock].used +
                          size_t(p.rows % kClearBlockRows) * bands[clearLine].used;
        else
            compressed += bands[p.band].used;
    }
    if (!ok) {
        error = "deflate failed";
        return false;
    }
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.reserve(compressed + 128);
    out.insert(out.end(), kSignature, kSignature + 8);
    size_t c = beginChunk(out, "IHDR");
    putU32(out, uint32_t(image.width));
    putU32(out, uint32_t(height));
    out.insert(out.end(), {8, uint8_t(withAlpha ? 6 : 2), 0, 0, 0}); // 8 bit RGBA / RGB
    finishChunk(out, c);
    c = beginChunk(out, "IDAT");
    out.insert(out.end(), {0x78, 0x01}); // zlib header: deflate, 32K window, fastest
    uLong adler = 1;
    auto append = [&](const DeflatedBand& b) {
        out.insert(out.end(), b.bytes.begin(), b.bytes.begin() + ptrdiff_t(b.used));
        adler = adler32_combine(adler, b.adler, z_off_t(b.inputSize));
    };
    for (const Piece& p : pieces) {
        if (!p.clear) {
            append(bands[p.band]);
            continue;
        }
        for (int i = 0; i < p.rows / kClearBlockRows; ++i) append(bands[clearBlock]);
        for (int i = 0; i < p.rows % kClearBlockRows; ++i) append(bands[clearLine]);
    }
    append(bands[closing]);
    putU32(out, uint32_t(adler));
    finishChunk(out, c);
    c = beginChunk(out, "IEND");
    finishChunk(out, c);
    return true;
}

bool savePng(const std::string& path, const Image& image, bool withAlpha) {
    return savePng(path, rowsOf(image), withAlpha);
}

bool savePng(const std::string& path, const PixelRows& image, bool withAlpha) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!encodePng(image, withAlpha, bytes, error)) {
        logImageError("cannot save picture " + path + ": " + error);
        return false;
    }
    // A failed save never leaves half a file.
    std::string failed;
    if (!replaceFile(path, path + ".part", bytes.data(), bytes.size(), false, failed, error)) {
        logImageError("cannot save picture " + path + ": " + error);
        return false;
    }
    return true;
}

} // namespace engine
