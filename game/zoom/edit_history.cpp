/*
 * Holds the data behind undo and redo: a comparison of two designs, rectangular tiles of saved
 * canvas pixels, and a bounded list of edit steps with a cursor. Tiles must be kept before the
 * canvas is painted, and pushing the step seals them. Undo and redo only move the cursor and hand
 * out a step; swapping its tiles with the canvas then exchanges the two pixel states, so one copy
 * serves both directions.
 */
#include "game/zoom/edit_history.h"

#include "engine/texture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace {

bool sameRecord(const StikerManage& a, const StikerManage& b) {
    return a.name == b.name && a.position == b.position && a.scale == b.scale &&
           a.rotation == b.rotation && a.lock == b.lock;
}

} // namespace

// Sticker order and nextStikerTag count too, so designs that hold the same stickers in another
// order are different.
bool Design::sameDesignAs(const Design& other) const {
    if (pattern != other.pattern || nextStikerTag != other.nextStikerTag ||
        stikers.size() != other.stikers.size())
        return false;
    for (size_t i = 0; i < stikers.size(); ++i)
        if (stikers[i].tag != other.stikers[i].tag ||
            !sameRecord(stikers[i].record, other.stikers[i].record))
            return false;
    return true;
}

// --- paint tiles -----------------------------------------------------------------------------

size_t PaintTiles::bytes() const {
    // Counts capacity, not size, to give the memory really held; kept_ takes one bit per tile,
    // hence the division by 8.
    size_t n = tiles_.capacity() * sizeof(Tile) + kept_.capacity() / 8;
    for (const Tile& t : tiles_) n += t.packed.capacity() * sizeof(uint32_t);
    return n;
}

// Saves the tiles that rect touches, as they are now. Call it before painting, with the same
// canvas size for the life of this object. A canvas without pixels is ignored.
void PaintTiles::keep(const engine::Texture& canvas, engine::Rect rect) {
    const int w = canvas.width(), h = canvas.height();
    if (w == 0 || h == 0) return;
    // Rounds up, so a canvas of kTile + 1 pixels gets two columns, the last one pixel wide.
    columns_ = (w + kTile - 1) / kTile;
    const int rows = (h + kTile - 1) / kTile;
    if (kept_.empty()) kept_.assign(size_t(columns_ * rows), false);
    const int x0 = std::max(0, int(std::floor(rect.minX())) / kTile);
    const int y0 = std::max(0, int(std::floor(rect.minY())) / kTile);
    const int x1 = std::min(columns_ - 1, int(std::floor(rect.maxX())) / kTile);
    const int y1 = std::min(rows - 1, int(std::floor(rect.maxY())) / kTile);
    // Division truncates towards zero, so a rect just off the left or top edge would otherwise
    // count as touching tile 0. One beyond the right or bottom edge leaves the loops empty.
    if (rect.maxX() < 0 || rect.maxY() < 0) return;
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx) {
            const size_t i = size_t(ty * columns_ + tx);
            // The first copy wins: a later call in the same stroke would save pixels already
            // painted.
            if (kept_[i]) continue;
            kept_[i] = true;
            Tile t{tx * kTile,
                   ty * kTile,
                   std::min(kTile, w - tx * kTile),
                   std::min(kTile, h - ty * kTile),
                   {}};
            pack(canvas, t, t.packed);
            tiles_.push_back(std::move(t));
        }
}

// Ends the collecting. Without kept_, another keep() would start a fresh grid and could save a
// tile twice.
void PaintTiles::seal() {
    kept_ = {};
    tiles_.shrink_to_fit();
}

void PaintTiles::swapWith(engine::Texture& canvas) {
    std::vector<uint32_t> now;
    for (Tile& t : tiles_) {
        pack(canvas, t, now);
        unpack(t, canvas);
        // The tile now holds what the canvas showed before, so calling this again reverses it.
        std::swap(t.packed, now);
    }
}

// Runs of equal pixels as (count, pixel) pairs, row after row of the tile; when that would take
// as many words as the raw pixels, the raw pixels.
void PaintTiles::pack(const engine::Texture& canvas, const Tile& at, std::vector<uint32_t>& out) {
    const size_t raw = size_t(at.w) * size_t(at.h);
    out.clear();
    out.reserve(raw);
    const uint32_t* px = canvas.pixels();
    const int stride = canvas.width();
    uint32_t value = px[size_t(at.y) * size_t(stride) + size_t(at.x)], count = 0;
    for (int y = 0; y < at.h; ++y) {
        const uint32_t* row = px + size_t(at.y + y) * size_t(stride) + size_t(at.x);
        for (int x = 0; x < at.w; ++x) {
            if (row[x] == value) {
                ++count;
                continue;
            }
            out.push_back(count);
            out.push_back(value);
            if (out.size() >= raw) break;
            value = row[x];
            count = 1;
        }
        if (out.size() >= raw) break;
    }
    // Runs must stay strictly shorter than raw, because unpack() tells the two forms apart by size
    // alone. In a 4 x 2 tile (raw 8), three runs take 6 words and are kept; four would take 8, so
    // the raw pixels are stored.
    if (out.size() + 2 < raw) {
        out.push_back(count);
        out.push_back(value);
        out.shrink_to_fit();
        return;
    }
    out.clear();
    for (int y = 0; y < at.h; ++y) {
        const uint32_t* row = px + size_t(at.y + y) * size_t(stride) + size_t(at.x);
        out.insert(out.end(), row, row + at.w);
    }
}

void PaintTiles::unpack(const Tile& tile, engine::Texture& canvas) {
    uint32_t* px = canvas.mutablePixels();
    const int stride = canvas.width();
    const size_t raw = size_t(tile.w) * size_t(tile.h);
    auto rowAt = [&](int y) { return px + size_t(tile.y + y) * size_t(stride) + size_t(tile.x); };
    if (tile.packed.size() == raw) {
        for (int y = 0; y < tile.h; ++y)
            std::copy_n(tile.packed.data() + size_t(y) * size_t(tile.w), tile.w, rowAt(y));
        return;
    }
    int x = 0, y = 0;
    uint32_t* row = rowAt(0);
    for (size_t i = 0; i + 1 < tile.packed.size(); i += 2) {
        uint32_t count = tile.packed[i];
        const uint32_t value = tile.packed[i + 1];
        while (count > 0) {
            // A run may cross rows: with width 4, a run of 6 fills 4 pixels, then 2 on the next
            // row.
            const uint32_t n = std::min(count, uint32_t(tile.w - x));
            std::fill_n(row + x, n, value);
            count -= n;
            x += int(n);
            if (x == tile.w && ++y < tile.h) {
                x = 0;
                row = rowAt(y);
            }
        }
    }
    assert(y == tile.h && "PaintTiles: a packed tile covers its whole rectangle");
}

// --- history ---------------------------------------------------------------------------------

void EditHistory::push(EditStep step) {
    step.paint.seal();
    // A new edit drops the undone steps, which can no longer be redone.
    steps_.erase(steps_.begin() + std::ptrdiff_t(done_), steps_.end());
    steps_.push_back(std::move(step));
    if (steps_.size() > kMaxSteps) steps_.pop_front();
    done_ = steps_.size();
}

// With three steps done, this returns the third and leaves done_ at 2; redo() would return the
// same step and restore 3.
EditStep& EditHistory::undo() {
    assert(canUndo() && "EditHistory::undo: check canUndo() first");
    return steps_[--done_];
}

EditStep& EditHistory::redo() {
    assert(canRedo() && "EditHistory::redo: check canRedo() first");
    return steps_[done_++];
}

void EditHistory::clear() {
    steps_.clear();
    done_ = 0;
}

size_t EditHistory::paintBytes() const {
    size_t n = 0;
    for (const EditStep& s : steps_) n += s.paint.bytes();
    return n;
}
