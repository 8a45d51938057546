// The axis-aligned paths: texel copies, rows filtered only, mirrored rows, shifted rows and any
// axis-aligned scale, each drawing one target row from the row passes below.
#include "engine/compositor_paths.h"

#include <algorithm>
#include <cstring>

namespace engine::ENGINE_COMPOSITOR_NS {

// --- row passes -------------------------------------------------------------------------------

// Samples of two texel rows, w / 128 of the way from a to b: four 16-bit lanes per pixel.
void sampleRowsPlain(uint16_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w) {
    // Samples stay unshifted, still multiplied by the weights: at most 255 * 128 = 32640, which
    // fits a signed 16-bit lane, and the horizontal pass divides by both weights at once.
    const u16x8 wv = u16x8{} + uint16_t(w);
    int i = 0;
    for (; i + 4 <= pixels; i += 4, out += 16) {
        u8x16 x = load16(a + i * 4), y = load16(b + i * 4);
        u16x8 lo = sampleLerp(widenLow(x), widenLow(y), wv);
        u16x8 hi = sampleLerp(widenHigh(x), widenHigh(y), wv);
        std::memcpy(out, &lo, 16);
        std::memcpy(out + 8, &hi, 16);
    }
    // Fewer than four pixels are left, and a 16-byte load would run past them; the same arithmetic
    // is done byte by byte.
    for (; i < pixels; ++i, out += 4)
        for (int c = 0; c < 4; ++c)
            out[c] = uint16_t(a[i * 4 + c] * (kWeightOne - w) + b[i * 4 + c] * w);
}

// out = a row pair filtered w / 128 of the way from a to b, as bytes.
void lerpRowsPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w) {
    const u16x8 wv = u16x8{} + uint16_t(w);
    int bytes = pixels * 4, i = 0;
    for (; i + 16 <= bytes; i += 16) {
        u8x16 x = load16(a + i), y = load16(b + i);
        // The weights add up to 128, so the shift brings each lane back to 0..255 before
        // narrowing.
        u8x16 r = narrow2(sampleLerp(widenLow(x), widenLow(y), wv) >> kWeightBits,
                          sampleLerp(widenHigh(x), widenHigh(y), wv) >> kWeightBits);
        std::memcpy(out + i, &r, 16);
    }
    // The division truncates as in the vector loop: a = 100, b = 200, w = 32 gives (100 * 96 + 200
    // * 32) >> 7 = 125.
    for (; i < bytes; ++i) out[i] = uint8_t((a[i] * (kWeightOne - w) + b[i] * w) >> kWeightBits);
}

namespace {

void sampleRows(uint16_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w,
                [[maybe_unused]] Isa isa) {
#ifdef ENGINE_X86_PATHS
    // The SSSE3 form holds both weights in signed bytes. At w = 0 row a would weigh 128, read
    // there as -128, so the two ends of the range go to the plain form; rowShifted does pass 0 for
    // flat rows.
    if (isa >= Isa::Ssse3 && w > 0 && w < kWeightOne) return sampleRowsSsse3(out, a, b, pixels, w);
#endif
    sampleRowsPlain(out, a, b, pixels, w);
}

void lerpRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w,
              [[maybe_unused]] Isa isa) {
#ifdef ENGINE_X86_PATHS
    // Same limit on w as in sampleRows, tested here so that callers need not know of it.
    if (isa >= Isa::Ssse3 && w > 0 && w < kWeightOne) return lerpRowsSsse3(out, a, b, pixels, w);
#endif
    lerpRowsPlain(out, a, b, pixels, w);
}

void fillSpan(uint8_t* p, int pixels, Premul c) {
    // With premultiplied colour this holds for white at any alpha: (128, 128, 128, 128) is one
    // byte value repeated, so memset can write it.
    if (c.r == c.a && c.g == c.a && c.b == c.a) { // clear or opaque white: the C library's fill
        std::memset(p, c.a, size_t(pixels) * 4);
        return;
    }
    const u8x16 v = {c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a,
                     c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a};
    int i = 0;
    for (; i + 4 <= pixels; i += 4) std::memcpy(p + i * 4, &v, 16);
    // The first four bytes of v are one whole pixel.
    for (; i < pixels; ++i) std::memcpy(p + i * 4, &v, 4);
}

// Resamples a row of samples (four lanes per column, column 0 at `samples`) at pixels [i, n) of
// `cols`.
void gatherSamples(uint8_t* out, const uint16_t* samples, const Columns& cols, int i, int n) {
    // The tables are advanced to pixel i so that k counts from 0 along with `out`, which already
    // points at pixel i's place. The columns stay absolute, hence `samples` must be addressed from
    // column 0.
    const int* col = cols.i0.data() + i;
    const i16x8* w = cols.w8.data() + i;
    const uint8_t* run = cols.run4.data() + i;
    writeFiltered(
        out, n - i, [&](int k) { return acrossSamples(samples + size_t(col[k]) * 4, w[k]); },
        [&](int k, i32x4* r) {
            // The four-pixel form reads columns c..c+4 from one start, right only for consecutive
            // columns: 5, 6, 7, 8 qualify, 5, 5, 6, 7 do not and are refused.
            if (!run[k]) return false;
            acrossSamples4(samples + size_t(col[k]) * 4, w + k, r);
            return true;
        });
}
// The same from a texel row that needs no vertical pass.
void gatherTexels(uint8_t* out, const uint8_t* line, const Columns& cols, int i, int n) {
    // Indexed as in gatherSamples, but the pairs are read as bytes straight from the texture, so a
    // flat row needs no sample buffer.
    const int* col = cols.i0.data() + i;
    const i16x8* w = cols.w8.data() + i;
    const uint8_t* run = cols.run4.data() + i;
    writeFiltered(
        out, n - i, [&](int k) { return acrossTexels(line + size_t(col[k]) * 4, w[k]); },
        [&](int k, i32x4* r) {
            if (!run[k]) return false;
            acrossTexels4(line + size_t(col[k]) * 4, w + k, r);
            return true;
        });
}

// Both passes of a scaled row at once, where the processor has what it takes; false: it has not.
#ifdef ENGINE_X86_PATHS
inline bool gatherRowsFast(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w,
                           const Columns& cols, int i, int n, Isa isa) {
    // Tested from the highest set down, since an AVX2 processor passes the SSSE3 test too. rowAxis
    // keeps w = 0 away from here: its weight of 128 would not fit the signed bytes these passes
    // use.
    if (isa >= Isa::Avx2)
        gatherRowsAvx2(out, a, b, w, cols, i, n);
    else if (isa >= Isa::Ssse3)
        gatherRowsSsse3(out, a, b, w, cols, i, n);
    else
        return false;
    return true;
}
#else
inline bool gatherRowsFast(uint8_t*, const uint8_t*, const uint8_t*, uint32_t, const Columns&, int,
                           int, Isa) {
    // Sends rowAxis to its two separate passes.
    return false;
}
#endif

} // namespace

// out[i] = the row pair filtered, at [n - 1 - i]: filtered and mirrored in one pass; w = 0
// copies a mirrored.
void lerpRowsReversedPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, uint32_t w) {
    const u16x8 wv = u16x8{} + uint16_t(w);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Blocks are taken from the row's end: for n = 10, columns 6..9, then 2..5, and the loop
        // below finishes with columns 1 and 0.
        const size_t at = size_t(n - 4 - i) * 4;
        u8x16 v = load16(a + at);
        if (w) {
            u8x16 y = load16(b + at);
            v = narrow2(sampleLerp(widenLow(v), widenLow(y), wv) >> kWeightBits,
                        sampleLerp(widenHigh(v), widenHigh(y), wv) >> kWeightBits);
        }
        // Reverses the four pixels while the bytes inside each keep their order.
        v = __builtin_shufflevector(v, v, 12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
        std::memcpy(out + size_t(i) * 4, &v, 16);
    }
    for (; i < n; ++i) // the first pixels of the row
        for (int c = 0; c < 4; ++c) {
            const size_t at = size_t(n - 1 - i) * 4 + c;
            // Row b is read here even at w = 0, where it counts for nothing, so b must point at a
            // readable row in that case too.
            out[size_t(i) * 4 + c] = uint8_t((a[at] * (kWeightOne - w) + b[at] * w) >> kWeightBits);
        }
}

namespace {

void lerpRowsReversed(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, uint32_t w,
                      [[maybe_unused]] Isa isa) {
#ifdef ENGINE_X86_PATHS
    // Unlike in lerpRows, w = 0 may take the fast form, which then skips the vertical filter and
    // only reverses.
    if (isa >= Isa::Avx2 && w < kWeightOne) return lerpRowsReversedAvx2(out, a, b, n, w);
#endif
    lerpRowsReversedPlain(out, a, b, n, w);
}

} // namespace

void rowClear(const Prepared& p, uint8_t* row, const RowSource&, Window win, Scratch&) {
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    // Overwrites the target without blending, so nothing below shows through.
    if (x0 < x1) fillSpan(row + size_t(x0) * 4, x1 - x0, p.color);
}

void rowSolid(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch& scratch) {
    int x0 = p.x0, x1 = p.x1;
    // A rotated or skewed quad covers different pixels on each row, so the span is found at this
    // row's centre, y + 0.5, before the window cuts it.
    if (p.m.b != 0 || p.m.c != 0) rotatedSpan(p, src.y + 0.5, x0, x1);
    x0 = std::max(x0, win.x0), x1 = std::min(x1, win.x1);
    if (x0 >= x1) return;
    // The blend functions take a row of source pixels, so the colour is spread over scratch.a
    // first; that buffer must already be reserved for the row's width.
    fillSpan(scratch.a.data(), x1 - x0, p.color);
    p.blend(row + size_t(x0) * 4, scratch.a.data(), x1 - x0, p.args);
}

namespace {

// [x0, x1) narrowed to the pixels whose columns x + offset .. x + offset + reach meet
// [first, last].
inline void narrowToLive(int offset, int reach, int first, int last, int& x0, int& x1) {
    // Both bounds solve for x. With offset -10, reach 1 and live columns 4..20, x runs from 13
    // (reads columns 3 and 4) up to but not including 31 (pixel 30 reads 20 and 21).
    x0 = std::max(x0, first - offset - reach);
    x1 = std::min(x1, last - offset + 1);
}

} // namespace

// The texel row a Direct command reads at target row y.
int directRow(const Prepared& p, int y) {
    // Maps the pixel's centre to a texel index: d = 1, ty = -20, y = 25 gives 25.5 - 20 - 0.5 = 5.
    // Rounding to nearest absorbs small floating-point errors that truncation would turn into the
    // row before.
    double v = p.m.d * (y + 0.5) + p.m.ty - 0.5;
    return std::clamp(int(std::nearbyint(v)), p.cy0, p.cy1);
}

void rowDirect(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch&) {
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    narrowToLive(p.colOffset, 0, src.first, src.last, x0, x1);
    if (x0 >= x1) return;
    // Must follow the narrowing: only then does x0 + colOffset lie within the live columns and not
    // go negative before the cast.
    const uint8_t* texels = p.tex + p.texStride * size_t(src.r0) + size_t(x0 + p.colOffset) * 4;
    blendOf(p, win)(row + size_t(x0) * 4, texels, x1 - x0, p.args);
}

void rowVertical(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
                 Scratch& scratch) {
    const int r0 = src.r0, r1 = src.r1, first = src.first, last = src.last;
    const uint32_t w = src.w;
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    narrowToLive(p.colOffset, 0, first, last, x0, x1);
    if (x0 >= x1) return;
    const uint8_t* a = p.tex + p.texStride * size_t(r0) + size_t(x0 + p.colOffset) * 4;
    // A flat row needs no filtering and is blended directly from the texture.
    const uint8_t* texels = a;
    if (w != 0 && r0 != r1) {
        const uint8_t* b = p.tex + p.texStride * size_t(r1) + size_t(x0 + p.colOffset) * 4;
        uint8_t* out = straight(p, win) ? row + size_t(x0) * 4 : scratch.a.data();
        lerpRows(out, a, b, x1 - x0, w, p.isa);
        // The filtered row is already in the target; blending it again would read and write the
        // same pixels.
        if (straight(p, win)) return;
        texels = out;
    }
    blendOf(p, win)(row + size_t(x0) * 4, texels, x1 - x0, p.args);
}

void rowMirrored(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
                 Scratch& scratch) {
    const int r0 = src.r0, r1 = src.r1, first = src.first, last = src.last;
    const uint32_t w = src.w;
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    // The column is colOffset - x, so the last column bounds the left end: colOffset 100 and
    // columns 10..30 give pixels 70..90, and lo below becomes 10.
    x0 = std::max(x0, p.colOffset - last), x1 = std::min(x1, p.colOffset - first + 1);
    if (x0 >= x1) return;
    const int n = x1 - x0, lo = p.colOffset - (x1 - 1); // columns lo .. lo + n - 1, reversed
    const uint8_t* a = p.tex + p.texStride * size_t(r0) + size_t(lo) * 4;
    const uint8_t* b = p.tex + p.texStride * size_t(r1) + size_t(lo) * 4;
    uint8_t* out = straight(p, win) ? row + size_t(x0) * 4 : scratch.a.data();
    // Even a flat row passes through here, as it still has to be reversed; weight 0 leaves out the
    // vertical filter.
    lerpRowsReversed(out, a, b, n, r0 == r1 ? 0 : w, p.isa);
    if (!straight(p, win)) blendOf(p, win)(row + size_t(x0) * 4, out, n, p.args);
}

void rowShifted(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
                Scratch& scratch) {
    const int r0 = src.r0, r1 = src.r1, first = src.first, last = src.last;
    const uint32_t w = src.w;
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    // Reach 1, as each pixel also reads the column to its right.
    narrowToLive(p.colOffset, 1, first, last, x0, x1);
    if (x0 >= x1) return;
    const int n = x1 - x0, lo = x0 + p.colOffset, hi = lo + n; // columns lo..hi
    const uint8_t* ra = p.tex + p.texStride * size_t(r0);
    const uint8_t* rb = p.tex + p.texStride * size_t(r1);
    const bool flat = w == 0 || r0 == r1;
    const i16x8 wx = pairWeights(p.shiftWeight);
    const i16x8 w4[4] = {wx, wx, wx, wx};
    uint8_t* out = straight(p, win) ? row + size_t(x0) * 4 : scratch.a.data();
    // With a flat row and all n + 1 columns inside the clamp bounds, the texture can be read in
    // place; otherwise the samples are laid out in a buffer where the edges can be repeated.
    if (lo >= p.cx0 && hi <= p.cx1 && flat) {
        const uint8_t* v = ra + size_t(lo) * 4;
        writeFiltered(
            out, n, [&](int k) { return acrossTexels(v + size_t(k) * 4, wx); },
            [&](int k, i32x4* r) {
                acrossTexels4(v + size_t(k) * 4, w4, r);
                return true;
            });
    } else { // vertical pass over the columns in range, edges repeated outwards
        uint16_t* t = scratch.samples(n + 1);
        // For bounds 0..9, lo = -2 and n = 5, hi is 3: a..b is 0..3, held in slots 2..5, while
        // slots 0 and 1 repeat column 0.
        int a = std::clamp(lo, p.cx0, p.cx1), b = std::clamp(hi, p.cx0, p.cx1);
        // Slots [first, first + count) hold columns a..b; the others repeat the nearest edge.
        int slot = std::max(0, a - lo), count = b - a + 1;
        // The whole span lies left of the texture: with cx0 = 10, lo = 2 and n = 4, slot would be
        // 8. One edge sample goes into slot n and the loop below spreads it over the rest.
        if (slot > n) slot = n, count = 1;
        if (slot + count > n + 1) count = n + 1 - slot;
        sampleRows(t + size_t(slot) * 4, ra + size_t(a) * 4, (flat ? ra : rb) + size_t(a) * 4,
                   count, flat ? 0 : w, p.isa);
        // Eight bytes are one pixel's four 16-bit samples.
        for (int k = 0; k < slot; ++k) std::memcpy(t + k * 4, t + slot * 4, 8);
        // Runs up to and including slot n, the right-hand neighbour of pixel n - 1.
        for (int k = slot + count; k <= n; ++k)
            std::memcpy(t + k * 4, t + (slot + count - 1) * 4, 8);
        writeFiltered(
            out, n, [&](int k) { return acrossSamples(t + size_t(k) * 4, wx); },
            [&](int k, i32x4* r) {
                acrossSamples4(t + size_t(k) * 4, w4, r);
                return true;
            });
    }
    if (!straight(p, win)) blendOf(p, win)(row + size_t(x0) * 4, out, n, p.args);
}

void rowAxis(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch& scratch) {
    const int r0 = src.r0, r1 = src.r1, first = src.first, last = src.last;
    const uint32_t w = src.w;
    // Indexed from p.x0, not from the target's left edge. Pixels are trimmed at both ends with
    // live(), which holds whether columns rise or, in a mirrored row, fall.
    const Columns& cols = p.columns;
    // The pixels of the window whose columns meet [first, last].
    int i0 = std::max(0, win.x0 - p.x0), i1 = std::min(p.x1, win.x1) - p.x0;
    while (i0 < i1 && !cols.live(size_t(i0), first, last)) ++i0;
    while (i1 > i0 && !cols.live(size_t(i1 - 1), first, last)) --i1;
    if (i0 >= i1) return;
    uint8_t* dst = row + size_t(p.x0 + i0) * 4;
    uint8_t* out = straight(p, win) ? dst : scratch.a.data();
    const uint8_t* line = p.tex + p.texStride * size_t(r0);
    const uint8_t* next = p.tex + p.texStride * size_t(r1);
    if (w == 0 || r0 == r1) {
        gatherTexels(out, line, cols, i0, i1);
    } else if (!gatherRowsFast(out, line, next, w, cols, i0, i1,
                               p.isa)) { // vertical, then horizontal
        // A mirrored row has its lowest column at its last pixel, so both ends are compared. Ends
        // at columns 12 and 5 give c0 = 5 and c1 = 13, the extra one being the right-hand
        // neighbour: nine samples.
        int c0 = std::min(cols.i0[size_t(i0)], cols.i0[size_t(i1 - 1)]);
        int c1 = std::max(cols.i0[size_t(i0)], cols.i0[size_t(i1 - 1)]) + 1;
        uint16_t* v = scratch.samples(c1 - c0 + 1);
        sampleRows(v, line + size_t(c0) * 4, next + size_t(c0) * 4, c1 - c0 + 1, w, p.isa);
        // The buffer starts at column c0 while cols holds absolute columns; shifting the base back
        // makes column c land on sample c - c0.
        gatherSamples(out, v - size_t(c0) * 4, cols, i0, i1);
    }
    // When the source was written straight into the target, the row is already finished.
    if (!straight(p, win)) blendOf(p, win)(dst, out, i1 - i0, p.args);
}

} // namespace engine::ENGINE_COMPOSITOR_NS
