// PNG encoding in four steps: filter the rows, plan them into pieces, deflate the pieces in
// parallel, assemble the file.
//
// Rows are filtered (Sub) and split into pieces that are deflated on their own; the raw deflate
// pieces, each ended on a byte boundary by a sync flush, concatenate into one valid zlib stream
// whose checksum is combined from the pieces'. Runs of fully clear rows reuse one compressed
// block of clear rows.
#include "engine/files.h"
#include "engine/image.h"
#include "engine/picture_io.h"
#include "engine/thread_pool.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace engine {
namespace {

constexpr int kPngLevel = 1; // with run-length matching: after the Sub filter flat areas and
                             // gradients are runs, found faster and smaller than by hashing
constexpr size_t kMinBandBytes = 128 * 1024;
constexpr int kMinClearRun = 4;     // clear rows in a row worth a piece of their own
constexpr int kClearBlockRows = 16; // clear rows per reused compressed block
constexpr int kFilterRowsPerJob = 64;
constexpr uint8_t kFilterSub = 1;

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

// Filtered scanlines (filter byte + bytes) and which rows are fully clear.
struct Filtered {
    std::vector<uint8_t> lines; // kept between saves: fresh multi-megabyte blocks cost more in
                                // page faults than the filtering itself
    std::vector<uint8_t> clearRow;
    size_t lineBytes = 0;
};

// Step 1: straight colour (or the colour channels alone: for premultiplied rows RGB over black,
// which is what they show), Sub-filtered, in parallel over groups of rows.
void filterRows(const PixelRows& image, bool withAlpha, Filtered& f) {
    const int channels = withAlpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width) * channels;
    const int height = image.height;
    f.lineBytes = rowBytes + 1;
    if (f.lines.size() < f.lineBytes * height) f.lines.resize(f.lineBytes * height);
    f.clearRow.assign(size_t(height), 0);
    const int parts = std::max(1, height / kFilterRowsPerJob);
    parallelFor(parts, renderThreads(), [&](int part) {
        int y0 = int(int64_t(height) * part / parts);
        int y1 = int(int64_t(height) * (part + 1) / parts);
        std::vector<uint8_t> row(size_t(image.width) * 4);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = image.top + image.stride * y;
            uint8_t* line = f.lines.data() + f.lineBytes * y;
            line[0] = kFilterSub;
            f.clearRow[size_t(y)] = isClear(src, size_t(image.width) * 4);
            if (f.clearRow[size_t(y)]) {
                std::memset(line + 1, 0, rowBytes);
                continue;
            }
            if (withAlpha && !image.premultiplied) {
                subFilter<4>(line + 1, src, rowBytes);
            } else if (withAlpha) {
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
}

// A run of rows: clear ones reuse the shared clear blocks, the others are deflated on their own.
struct Piece {
    int row0 = 0, rows = 0;
    bool clear = false;
    size_t band = 0; // index into the deflated bands for data pieces
};

// Step 2: cuts the rows into pieces: runs of clear rows, and data rows up to the next long clear
// run or a size that keeps every thread busy.
std::vector<Piece> planPieces(const Filtered& f, int height) {
    const size_t pieceBytes =
        std::max(kMinBandBytes, f.lineBytes * height / (size_t(renderThreads()) * 2 + 1));
    const int rowsPerPiece = int(std::max<size_t>(1, pieceBytes / f.lineBytes));
    std::vector<Piece> pieces;
    size_t bands = 0;
    for (int y = 0; y < height;) {
        int end = y;
        while (end < height && f.clearRow[size_t(end)]) ++end;
        if (end - y >= kMinClearRun) {
            pieces.push_back({y, end - y, true, 0});
            y = end;
            continue;
        }
        end = y;
        int clearRun = 0;
        while (end < height && end - y < rowsPerPiece) {
            clearRun = f.clearRow[size_t(end)] ? clearRun + 1 : 0;
            ++end;
            if (clearRun >= kMinClearRun) {
                end -= clearRun;
                break;
            }
        }
        pieces.push_back({y, end - y, false, bands++});
        y = end;
    }
    return pieces;
}

// The compressed pieces: one band per data piece, then a block of kClearBlockRows clear rows, a
// block of one, and the closing empty final block.
struct Deflated {
    std::vector<DeflatedBand> bands; // kept between saves, like the filtered lines
    size_t clearBlock = 0, clearLine = 0, closing = 0;
};

// Step 3: deflates the data pieces in parallel, and the shared blocks.
bool deflatePieces(const Filtered& f, const std::vector<Piece>& pieces, Deflated& d) {
    std::vector<const Piece*> work;
    for (const Piece& p : pieces)
        if (!p.clear) work.push_back(&p);
    d.clearBlock = work.size(), d.clearLine = d.clearBlock + 1, d.closing = d.clearLine + 1;
    if (d.bands.size() < d.closing + 1) d.bands.resize(d.closing + 1);
    parallelFor(int(work.size()), renderThreads(), [&](int i) {
        const Piece& p = *work[size_t(i)];
        deflateBand(f.lines.data() + size_t(p.row0) * f.lineBytes, size_t(p.rows) * f.lineBytes,
                    false, d.bands[p.band]);
    });
    std::vector<uint8_t> clearLines(f.lineBytes * kClearBlockRows, 0);
    for (int r = 0; r < kClearBlockRows; ++r) clearLines[f.lineBytes * r] = kFilterSub;
    deflateBand(clearLines.data(), clearLines.size(), false, d.bands[d.clearBlock]);
    deflateBand(clearLines.data(), f.lineBytes, false, d.bands[d.clearLine]);
    deflateBand(nullptr, 0, true, d.bands[d.closing]);
    for (size_t i = 0; i <= d.closing; ++i)
        if (!d.bands[i].ok) return false;
    return true;
}

// Step 4: signature, header, the pieces in row order as one zlib stream, end.
void assemblePng(const PixelRows& image, bool withAlpha, const std::vector<Piece>& pieces,
                 const Deflated& d, std::vector<uint8_t>& out) {
    const DeflatedBand& clearBlock = d.bands[d.clearBlock];
    const DeflatedBand& clearLine = d.bands[d.clearLine];
    size_t compressed = 0;
    for (const Piece& p : pieces) {
        if (p.clear)
            compressed += size_t(p.rows / kClearBlockRows) * clearBlock.used +
                          size_t(p.rows % kClearBlockRows) * clearLine.used;
        else
            compressed += d.bands[p.band].used;
    }
    out.reserve(compressed + 128);
    out.insert(out.end(), std::begin(kPngSignature), std::end(kPngSignature));
    size_t c = beginChunk(out, "IHDR");
    putU32(out, uint32_t(image.width));
    putU32(out, uint32_t(image.height));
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
            append(d.bands[p.band]);
            continue;
        }
        for (int i = 0; i < p.rows / kClearBlockRows; ++i) append(clearBlock);
        for (int i = 0; i < p.rows % kClearBlockRows; ++i) append(clearLine);
    }
    append(d.bands[d.closing]);
    putU32(out, uint32_t(adler));
    finishChunk(out, c);
    c = beginChunk(out, "IEND");
    finishChunk(out, c);
}

} // namespace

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
    static std::mutex scratchMutex; // guards the buffers kept between saves
    std::lock_guard lock(scratchMutex);
    static Filtered filtered;
    static Deflated deflated;
    filterRows(image, withAlpha, filtered);
    std::vector<Piece> pieces = planPieces(filtered, image.height);
    if (!deflatePieces(filtered, pieces, deflated)) {
        error = "deflate failed";
        return false;
    }
    assemblePng(image, withAlpha, pieces, deflated, out);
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
