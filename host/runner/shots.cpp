/*
 * Writes frames of the running scene as PNGs and gathers them in one picture. shot gets a frame
 * from the window's source or the shared composer, saves it, shrinks it and stores the thumbnail
 * in thumbs_. sheet later unpacks the thumbnails one at a time and blits them with their captions
 * onto a grey grid; it leaves thumbs_ as it is, so it can be called again after more shots.
 */
#include "host/runner/shots.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/frame.h"
#include "engine/label.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <zlib.h>

namespace runner {
namespace {

// Contact sheet layout: thumbnails at a quarter of the design size, four to a row.
constexpr int kThumbDivisor = 4;
constexpr int kColumns = 4;
constexpr int kGap = 16;
constexpr int kCaption = 28; // strip under each thumbnail for its name
// blit clips a caption to the cell's width but not to the strip's height, and captions start 4
// pixels into the strip, so a larger font needs a larger kCaption.
constexpr int kFontPixels = 15;
constexpr uint8_t kSheetGrey = 48;
constexpr const char* kSheetFont = "COOPBL.ttf";
constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Box-filtered reduction by an integer factor (premultiplied colour averages correctly).
engine::Image shrink(const engine::PixelRows& src, int factor) {
    engine::Image out;
    // A remainder at the right and bottom is dropped: 1026 columns at factor 4 give 256, and the
    // last 2 are not read. A side shorter than `factor` still gives one pixel, averaged over the
    // `n` samples that exist.
    out.width = std::max(1, src.width / factor);
    out.height = std::max(1, src.height / factor);
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    int sx = x * factor + dx, sy = y * factor + dy;
                    if (sx >= src.width || sy >= src.height) continue;
                    const uint8_t* p = src.top + src.stride * sy + ptrdiff_t(sx) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            uint8_t* q = &out.rgba[(size_t(y) * out.width + x) * 4];
            for (int c = 0; c < 4; ++c) q[c] = uint8_t((sum[c] + n / 2) / (n ? n : 1));
        }
    return out;
}

// Premultiplied source over the destination at (x0, y0), top row first, clipped to the
// destination and to `maxWidth` columns.
void blit(engine::Image& dst, const engine::Image& src, int x0, int y0, int maxWidth) {
    const int w = src.width, h = src.height;
    for (int y = 0; y < h; ++y) {
        int dy = y0 + y;
        if (dy < 0 || dy >= dst.height) continue;
        for (int x = 0; x < std::min(w, maxWidth); ++x) {
            int dx = x0 + x;
            if (dx < 0 || dx >= dst.width) continue;
            const uint8_t* s = &src.rgba[(size_t(y) * w + x) * 4];
            uint8_t* d = &dst.rgba[(size_t(dy) * dst.width + dx) * 4];
            // A premultiplied colour is at most its alpha, so the sum below cannot pass 255. Over
            // the sheet's grey of 48, a source value of 100 with alpha 128 gives 100 + (48 * 127 +
            // 127) / 255 = 124.
            unsigned inv = 255u - s[3];
            for (int c = 0; c < 4; ++c) d[c] = uint8_t(s[c] + (d[c] * inv + 127) / 255);
        }
    }
}

// Deflated bytes of `image`, or false when zlib refuses them (no memory).
bool pack(const engine::Image& image, std::vector<uint8_t>& packed) {
    // compress2 needs room for the worst case; it then sets `size` to the bytes used, and the
    // buffer is cut down to that.
    uLongf size = compressBound(uLong(image.rgba.size()));
    packed.resize(size);
    if (compress2(packed.data(), &size, image.rgba.data(), uLong(image.rgba.size()),
                  Z_BEST_SPEED) != Z_OK)
        return false;
    packed.resize(size);
    packed.shrink_to_fit();
    return true;
}

// The caller must size image.rgba to width * height * 4 first, as the packed bytes do not give the
// dimensions. Inflating to fewer bytes than that counts as failure.
bool unpack(const std::vector<uint8_t>& packed, engine::Image& image) {
    uLongf size = uLongf(image.rgba.size());
    return uncompress(image.rgba.data(), &size, packed.data(), uLong(packed.size())) == Z_OK &&
           size == image.rgba.size();
}

std::string sheetFont() {
    std::string path = engine::fullPathForFile(kSheetFont);
    return path.empty() ? kFallbackFont : path;
}

} // namespace

bool Shots::shot(const std::string& path, bool windowSize, std::string& error) {
    const engine::Size window = engine::Director::instance().windowSize();
    const int w = int(std::lround(window.width)), h = int(std::lround(window.height));
    const engine::Texture* frame = windowSize && windowFrame_ ? windowFrame_(w, h) : nullptr;
    if (!frame) {
        if (windowSize)
            composer_.compose(w, h);
        else
            composer_.compose();
        frame = composer_.pixels();
    }
    // The PNG is written before the thumbnail is made, so a shot that fails does not appear on the
    // sheet.
    if (!frame || frame->empty() ||
        !engine::savePng(path, engine::bottomFirstRows(*frame), false)) {
        error = "cannot write the shot " + path + ": check that its folder exists and is writable";
        return false;
    }
    // Still a success, as the PNG is already written; the flag limits the message to the first
    // shot left off.
    if (thumbs_.size() >= kMaxSheetShots) {
        if (!sheetFullLogged_)
            engine::logf("runner",
                         "the contact sheet holds the first %zu shots; %s and later ones "
                         "are written but left off it",
                         kMaxSheetShots, path.c_str());
        sheetFullLogged_ = true;
        return true;
    }
    // Thumbnails of window-size shots are as large as those of design-size ones.
    const float design = engine::Director::instance().viewDesignSize().width;
    // With a design width of 800, a frame 1600 wide has divisor 8 and gives 200 pixels, like a
    // design-size shot. The ratio is rounded, so a frame 1200 wide also has divisor 8 and gives
    // 150; sheet sizes its cells to the largest thumbnail for this reason.
    const int divisor = kThumbDivisor * std::max(1, int(std::lround(frame->width() / design)));
    engine::Image image = shrink(engine::bottomFirstRows(*frame), divisor);
    Thumb thumb{std::filesystem::path(path).filename().string(), image.width, image.height, {}};
    thumb.deflated = pack(image, thumb.packed);
    if (!thumb.deflated) thumb.packed = std::move(image.rgba);
    thumbs_.push_back(std::move(thumb));
    return true;
}

bool Shots::sheet(const std::string& path, std::string& error) const {
    int cellW = 1, cellH = 1;
    for (const Thumb& t : thumbs_) {
        cellW = std::max(cellW, t.width);
        cellH = std::max(cellH, t.height);
    }
    int n = int(thumbs_.size());
    // Five thumbnails of 200 x 150 take 4 columns and 2 rows: 16 + 4 * 216 = 880 wide, 16 + 2 *
    // 194 = 404 high. With no shots, the lower bounds of 1 still give a plain grey picture of 33 x
    // 61.
    int cols = std::clamp(n, 1, kColumns), rows = std::max(1, (n + kColumns - 1) / kColumns);
    engine::Image sheet;
    sheet.width = kGap + cols * (cellW + kGap);
    sheet.height = kGap + rows * (cellH + kCaption + kGap);
    sheet.rgba.resize(size_t(sheet.width) * sheet.height * 4);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = kSheetGrey;
        sheet.rgba[i + 3] = 255;
    }

    std::string font = sheetFont();
    for (int i = 0; i < n; ++i) {
        const Thumb& t = thumbs_[size_t(i)];
        int x = kGap + (i % kColumns) * (cellW + kGap);
        int y = kGap + (i / kColumns) * (cellH + kCaption + kGap);
        engine::Image image;
        image.width = t.width, image.height = t.height;
        if (t.deflated) {
            image.rgba.resize(size_t(t.width) * t.height * 4);
            if (!unpack(t.packed, image)) {
                error = "cannot make the contact sheet " + path + ": the thumbnail of " + t.name +
                        " does not inflate";
                return false;
            }
        } else {
            image.rgba = t.packed;
        }
        blit(sheet, image, x, y, cellW);
        engine::Image caption;
        std::string ignored;
        engine::TextLayout layout;
        // A caption that cannot be drawn is left out and the sheet goes on. A narrow one is
        // centred; one wider than the cell starts at its left edge and is cut at cellW, short of
        // the next column.
        if (engine::rasterizeText(font, kFontPixels, t.name, layout, caption, ignored) &&
            caption.width > 0)
            blit(sheet, caption, x + std::max(0, (cellW - caption.width) / 2), y + cellH + 4,
                 cellW);
    }
    if (!engine::savePng(path, sheet, false)) {
        error = "cannot write the contact sheet " + path +
                ": check that its folder exists and is writable";
        return false;
    }
    return true;
}

} // namespace runner
