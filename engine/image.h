// Picture codecs: PNG and JPEG decoding into premultiplied RGBA8, PNG encoding.
//
// An Image is plain data: width x height pixels, four bytes each (R, G, B, A), TOP row first,
// colour premultiplied by alpha. Decoders refuse pictures larger than their side limit
// (kMaxImageSide unless told less) or kMaxImagePixels in all before allocating anything, and
// refuse damaged data rather than show what a lenient decoder would make of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(8192) * 8192;
// Pictures loaded from files as textures: four times the largest background, 64 MB at most.
constexpr int kMaxPictureSide = 4096;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // premultiplied, top row first
    bool empty() const { return width == 0 || height == 0; }
};

// Decodes PNG (any colour type and depth) or JPEG (opaque), recognised by signature. On
// failure returns false, leaves `out` empty and describes the fault in `error`.
bool decodeImage(const uint8_t* data, size_t size, Image& out, std::string& error,
                 int maxSide = kMaxImageSide);

// RGBA rows seen top row first; `stride` (bytes from one row to the next one down) is negative
// for pixels stored bottom row first. The engine's own pixels are premultiplied; pictures made
// elsewhere may come in straight colour, which the encoder then writes as it is.
struct PixelRows {
    const uint8_t* top = nullptr;
    int width = 0, height = 0;
    ptrdiff_t stride = 0;
    bool premultiplied = true;
};

// The rows of an image; none (top == nullptr) when its pixels do not match its size.
PixelRows rowsOf(const Image& image);
// A copy of the rows, top row first.
Image imageFromRows(const PixelRows& rows);

// Encodes RGBA as PNG: with alpha the file holds straight colour (RGBA; premultiplied rows are
// un-premultiplied first), without alpha the colour channels (RGB). Tuned for speed over size
// (fastest deflate, in parallel over bands of rows).
bool encodePng(const Image& image, bool withAlpha, std::vector<uint8_t>& out, std::string& error);
bool encodePng(const PixelRows& rows, bool withAlpha, std::vector<uint8_t>& out,
               std::string& error);
// encodePng into a file, written in full or not at all. Failure logs one line, returns false.
bool savePng(const std::string& path, const Image& image, bool withAlpha);
bool savePng(const std::string& path, const PixelRows& rows, bool withAlpha);

// Premultiplies / un-premultiplies RGBA8 in place (rounded; premultiply(unpremultiply(p)) == p).
void premultiplyRgba(uint8_t* rgba, size_t pixelCount);
void unpremultiplyRgba(uint8_t* rgba, size_t pixelCount);

} // namespace engine
