#include "engine/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace engine {
namespace {

// --- vector helpers -------------------------------------------------------------------------
// GCC/Clang vector extensions: the compiler picks the instructions (SSE2, NEON, WebAssembly
// SIMD128) or lowers them to plain scalar code where there are none. One block = two RGBA pixels
// = 8 bytes, widened to 16-bit lanes (one 128-bit register).

using u8x8 = uint8_t __attribute__((vector_size(8)));
using u16x8 = uint16_t __attribute__((vector_size(16)));

inline u8x8 load8(const uint8_t* p) {
    u8x8 v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store8(uint8_t* p, u8x8 v) {
    std::memcpy(p, &v, 8);
}
using u8x16 = uint8_t __attribute__((vector_size(16)));

inline u8x16 load16(const uint8_t* p) {
    u8x16 v;
    std::memcpy(&v, p, 16);
    return v;
}

// Bytes interleaved with zeros, read as 16-bit lanes: one unpack instruction, where a converting
// cast takes GCC four. Lanes are little-endian on every target we build for.
inline u16x8 asLanes(u8x16 v) {
    u16x8 out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}
inline u16x8 widenLow(u8x16 v) {
    return asLanes(__builtin_shufflevector(v, u8x16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                           22, 7, 23));
}
inline u16x8 widenHigh(u8x16 v) {
    return asLanes(__builtin_shufflevector(v, u8x16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                           14, 30, 15, 31));
}
inline u16x8 widen(u8x8 v) {
    return widenLow(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7));
}
// Lanes to bytes, saturating at 255 (lanes are never above 510 here): one saturating pack where
// the target has one, so that sums need no clamp of their own. Two blocks give 16 bytes.
inline u8x16 narrow2(u16x8 lo, u16x8 hi) {
    u8x16 out;
#if defined(__SSE2__)
    __m128i a, b;
    std::memcpy(&a, &lo, 16);
    std::memcpy(&b, &hi, 16);
    a = _mm_packus_epi16(a, b);
    std::memcpy(&out, &a, 16);
#elif defined(__wasm_simd128__)
    v128_t a, b;
    std::memcpy(&a, &lo, 16);
    std::memcpy(&b, &hi, 16);
    a = wasm_u8x16_narrow_i16x8(a, b);
    std::memcpy(&out, &a, 16);
#else
    u8x8 x = __builtin_convertvector(lo > 255 ? u16x8{} + 255 : lo, u8x8);
    u8x8 y = __builtin_convertvector(hi > 255 ? u16x8{} + 255 : hi, u8x8);
    out = __builtin_shufflevector(x, y, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#endif
    return out;
}
inline u8x8 narrow(u16x8 v) {
    u8x16 both = narrow2(v, v);
    return __builtin_shufflevector(both, both, 0, 1, 2, 3, 4, 5, 6, 7);
}
// round(x / 255) for x <= 255 * 255, exact.
inline u16x8 div255(u16x8 x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}
inline u16x8 alphas(u16x8 v) {
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
}
inline bool allZero(u8x8 v) {
    uint64_t w;
    std::memcpy(&w, &v, 8);
    return w == 0;
}
inline bool allOpaque(u8x8 v) {
    return (v[3] & v[7]) == 255;
}
// Lanes 0-3 of a and b side by side / lanes 4-7 of a and b: the first / second pixel of each.
inline u16x8 firsts(u16x8 a, u16x8 b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
}
inline u16x8 seconds(u16x8 a, u16x8 b) {
    return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}
// (a * (256 - w) + b * w) / 256 per lane, rounded; w in [0, 256] per lane. Never overflows: the
// weights sum to 256 and lanes are at most 255.
inline u16x8 lerp256(u16x8 a, u16x8 b, u16x8 w) {
    return (a * (256 - w) + b * w + 128) >> 8;
}
// Weights of two pixels: w0 for lanes 0-3, w1 for lanes 4-7.
inline u16x8 weights(uint16_t w0, uint16_t w1) {
    return u16x8{w0, w0, w0, w0, w1, w1, w1, w1};
}

// --- scalar helpers for gathers: one pixel spread into four 16-bit lanes of a uint64 ------------

constexpr uint64_t kLanes = 0x00ff00ff00ff00ffull;
constexpr uint64_t kHalf = 0x0080008000800080ull;

inline uint64_t spread(uint32_t p) {
    uint64_t x = p;
    x = (x | (x << 16)) & 0x0000ffff0000ffffull;
    return (x | (x << 8)) & kLanes;
}
inline uint32_t pack(uint64_t x) {
    x = (x | (x >> 8)) & 0x0000ffff0000ffffull;
    return uint32_t(x | (x >> 16));
}
// (a * (256 - w) + b * w) / 256, rounded, per lane; w in [0, 256].
inline uint64_t lerpLanes(uint64_t a, uint64_t b, uint32_t w) {
    return ((a * (256 - w) + b * w + kHalf) >> 8) & kLanes;
}
inline uint32_t loadPixel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void storePixel(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// --- blending, with the command's colour modulation folded in --------------------------------

enum class Mode : uint8_t { Copy, Normal, EraseAlpha, EraseColor, Add, Generic };

struct BlendArgs {
    BlendFunc func;
    u16x8 color; // the modulate colour of both pixels of a block
};

inline u16x8 factor(BlendFactor f, u16x8 s, u16x8 d) {
    const u16x8 full = u16x8{} + 255;
    switch (f) {
    case BlendFactor::Zero:
        return u16x8{};
    case BlendFactor::One:
        return full;
    case BlendFactor::SrcColor:
        return s;
    case BlendFactor::OneMinusSrcColor:
        return full - s;
    case BlendFactor::SrcAlpha:
        return alphas(s);
    case BlendFactor::OneMinusSrcAlpha:
        return full - alphas(s);
    case BlendFactor::DstColor:
        return d;
    case BlendFactor::OneMinusDstColor:
        return full - d;
    case BlendFactor::DstAlpha:
        return alphas(d);
    case BlendFactor::OneMinusDstAlpha:
        return full - alphas(d);
    }
    return u16x8{};
}

template <bool Mod> inline u16x8 modulated(u16x8 s, const BlendArgs& k) {
    if constexpr (Mod)
        return div255(s * k.color);
    else
        return s;
}

// The blend of (modulated) source lanes over destination lanes.
template <Mode M> inline u16x8 blendLanes(u16x8 s, u16x8 d, const BlendArgs& k) {
    if constexpr (M == Mode::Copy)
        return s;
    else if constexpr (M == Mode::Normal)
        return s + div255(d * (255 - alphas(s)));
    else if constexpr (M == Mode::EraseAlpha)
        return div255(d * (255 - alphas(s)));
    else if constexpr (M == Mode::EraseColor)
        return div255(d * (255 - s));
    else if constexpr (M == Mode::Add)
        return s + d;
    else
        return div255(s * factor(k.func.src, s, d)) + div255(d * factor(k.func.dst, s, d));
}

// A clear source leaves the destination as it is in every mode but the two that write whatever
// comes.
template <Mode M> constexpr bool kClearIsNothing = M != Mode::Copy&& M != Mode::Generic;

template <Mode M, bool Mod> inline void blendBlock(uint8_t* dst, u8x8 s8, const BlendArgs& k) {
    if (kClearIsNothing<M> && allZero(s8)) return;
    if (M == Mode::Normal && !Mod && allOpaque(s8)) return store8(dst, s8);
    u16x8 s = modulated<Mod>(widen(s8), k);
    store8(dst, narrow(blendLanes<M>(s, M == Mode::Copy ? s : widen(load8(dst)), k)));
}

template <Mode M, bool Mod>
void blendSpan(uint8_t* dst, const uint8_t* src, int n, const BlendArgs& k) {
    if constexpr (M == Mode::Copy && !Mod) {
        std::memcpy(dst, src, size_t(n) * 4);
        return;
    }
    // Four pixels at a time; all clear (nothing to do) and all opaque over (a copy) settled at
    // once.
    constexpr uint64_t kAlphas = 0xff000000ff000000ull;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t lo, hi;
        std::memcpy(&lo, src + i * 4, 8);
        std::memcpy(&hi, src + i * 4 + 8, 8);
        if (kClearIsNothing<M> && (lo | hi) == 0) continue;
        if (M == Mode::Normal && !Mod && (lo & hi & kAlphas) == kAlphas) {
            std::memcpy(dst + i * 4, src + i * 4, 16);
            continue;
        }
        u8x16 s16 = load16(src + i * 4), d16 = load16(dst + i * 4);
        u16x8 sl = modulated<Mod>(widenLow(s16), k), sh = modulated<Mod>(widenHigh(s16), k);
        u8x16 r =
            narrow2(blendLanes<M>(sl, widenLow(d16), k), blendLanes<M>(sh, widenHigh(d16), k));
        std::memcpy(dst + i * 4, &r, 16);
    }
    for (; i + 2 <= n; i += 2) blendBlock<M, Mod>(dst + i * 4, load8(src + i * 4), k);
    if (i < n) { // the last pixel through a block-sized buffer
        uint8_t s[8] = {}, d[8] = {};
        std::memcpy(s, src + i * 4, 4);
        std::memcpy(d, dst + i * 4, 4);
        blendBlock<M, Mod>(d, load8(s), k);
        std::memcpy(dst + i * 4, d, 4);
    }
}

using BlendFn = void (*)(uint8_t*, const uint8_t*, int, const BlendArgs&);

Mode modeFor(BlendFunc bf, bool opaqueSource) {
    using F = BlendFactor;
    if (bf == kBlendNormal) return opaqueSource ? Mode::Copy : Mode::Normal;
    if (bf == kBlendEraseAlpha) return Mode::EraseAlpha;
    if (bf == kBlendEraseColor) return Mode::EraseColor;
    if (bf.src == F::One && bf.dst == F::One) return Mode::Add;
    if (bf.src == F::One && bf.dst == F::Zero) return Mode::Copy;
    return Mode::Generic;
}

template <bool Mod> BlendFn blendFnFor(Mode m) {
    switch (m) {
    case Mode::Copy:
        return blendSpan<Mode::Copy, Mod>;
    case Mode::Normal:
        return blendSpan<Mode::Normal, Mod>;
    case Mode::EraseAlpha:
        return blendSpan<Mode::EraseAlpha, Mod>;
    case Mode::EraseColor:
        return blendSpan<Mode::EraseColor, Mod>;
    case Mode::Add:
        return blendSpan<Mode::Add, Mod>;
    case Mode::Generic:
        return blendSpan<Mode::Generic, Mod>;
    }
    return blendSpan<Mode::Generic, Mod>;
}

// A fully clear source pixel leaves the destination as it is: the destination factor is one
// where the source is zero (the source term is zero whatever its factor).
bool clearKeepsDestination(BlendFunc bf) {
    using F = BlendFactor;
    return bf.dst == F::One || bf.dst == F::OneMinusSrcAlpha || bf.dst == F::OneMinusSrcColor;
}

// --- row passes -------------------------------------------------------------------------------

// out = lerp(a, b, w / 256) per byte.
void lerpRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w) {
    const u16x8 wv = u16x8{} + uint16_t(w);
    int bytes = pixels * 4, i = 0;
    for (; i + 16 <= bytes; i += 16) {
        u8x16 x = load16(a + i), y = load16(b + i);
        u8x16 r =
            narrow2(lerp256(widenLow(x), widenLow(y), wv), lerp256(widenHigh(x), widenHigh(y), wv));
        std::memcpy(out + i, &r, 16);
    }
    for (; i + 8 <= bytes; i += 8)
        store8(out + i, narrow(lerp256(widen(load8(a + i)), widen(load8(b + i)), wv)));
    for (; i < bytes; ++i) out[i] = uint8_t((a[i] * (256 - w) + b[i] * w + 128) >> 8);
}

void fillSpan(uint8_t* p, int pixels, Premul c) {
    if (c.r == c.a && c.g == c.a && c.b == c.a) { // clear or opaque white: the C library's fill
        std::memset(p, c.a, size_t(pixels) * 4);
        return;
    }
    const u8x16 v = {c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a,
                     c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a};
    int i = 0;
    for (; i + 4 <= pixels; i += 4) std::memcpy(p + i * 4, &v, 16);
    for (; i < pixels; ++i) std::memcpy(p + i * 4, &v, 4);
}

// One output pixel of a horizontal pass: texel i0 and the next, weighted w / 256 (0..256).
// i0 + 1 is always a valid column: clamped ends use weights 0 and 256 instead.
// Stored as two arrays: the columns, and each weight four times over (one per channel) so that
// the weights of two neighbouring pixels are one 16-byte load.
struct Columns {
    std::vector<int> i0;
    std::vector<uint16_t> w4;
    void resize(size_t n) { i0.resize(n), w4.resize(n * 4 + 4); }
    void set(size_t i, int column, uint32_t w) {
        i0[i] = column;
        for (int c = 0; c < 4; ++c) w4[i * 4 + c] = uint16_t(w);
    }
    bool live(size_t i, int first, int last) const {
        return i0[i] <= last && i0[i] + (w4[i * 4] != 0) >= first;
    }
};

inline u16x8 load16(const uint16_t* p) {
    u16x8 v;
    std::memcpy(&v, p, 16);
    return v;
}

// Resamples one source line along x at pixels [i, n) of `cols`, two output pixels per step.
void gatherColumns(uint8_t* out, const uint8_t* line, const Columns& cols, int i, int n) {
    const int* col = cols.i0.data();
    const uint16_t* w4 = cols.w4.data();
    auto pair = [&](int k) {
        u16x8 a = widen(load8(line + size_t(col[k]) * 4));
        u16x8 b = widen(load8(line + size_t(col[k + 1]) * 4));
        return lerp256(firsts(a, b), seconds(a, b), load16(w4 + size_t(k) * 4));
    };
    for (; i + 4 <= n; i += 4, out += 16) {
        u8x16 r = narrow2(pair(i), pair(i + 2));
        std::memcpy(out, &r, 16);
    }
    for (; i + 2 <= n; i += 2, out += 8) store8(out, narrow(pair(i)));
    if (i < n) {
        u16x8 a = widen(load8(line + size_t(col[i]) * 4));
        u8x8 r = narrow(lerp256(firsts(a, a), seconds(a, a), load16(w4 + size_t(i) * 4)));
        std::memcpy(out, &r, 4);
    }
}

inline u8x8 swapPixels(u8x8 v) {
    return __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
}

// out[i] = lerp(a, b, w / 256)[n - 1 - i]: a row pair filtered and mirrored in one pass; w = 0
// copies a mirrored.
void lerpRowsReversed(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, uint32_t w) {
    const u16x8 wv = u16x8{} + uint16_t(w);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const size_t at = size_t(n - 4 - i) * 4;
        u8x16 v = load16(a + at);
        if (w) {
            u8x16 y = load16(b + at);
            v = narrow2(lerp256(widenLow(v), widenLow(y), wv),
                        lerp256(widenHigh(v), widenHigh(y), wv));
        }
        v = __builtin_shufflevector(v, v, 12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
        std::memcpy(out + size_t(i) * 4, &v, 16);
    }
    for (; i + 2 <= n; i += 2) {
        const size_t at = size_t(n - 2 - i) * 4;
        u8x8 v =
            w ? narrow(lerp256(widen(load8(a + at)), widen(load8(b + at)), wv)) : load8(a + at);
        store8(out + size_t(i) * 4, swapPixels(v));
    }
    if (i < n) { // the first pixel of the row, through block-sized buffers
        uint8_t pa[8] = {}, pb[8] = {};
        std::memcpy(pa, a, 4);
        std::memcpy(pb, b, 4);
        u8x8 v = narrow(lerp256(widen(load8(pa)), widen(load8(pb)), wv));
        std::memcpy(out + size_t(i) * 4, &v, 4);
    }
}

// The column pair and weight of position f (16.16 fixed point, texel centres at whole numbers)
// in [lo, hi]; needs lo < hi.
inline void clampedPair(int64_t f, int lo, int hi, int& i0, uint32_t& w) {
    i0 = int(f >> 16);
    w = uint32_t((f >> 8) & 255);
    if (i0 < lo)
        i0 = lo, w = 0;
    else if (i0 >= hi)
        i0 = hi - 1, w = 256;
}

// --- command preparation ----------------------------------------------------------------------

// Direct: texel-aligned copy; Vertical: x aligned, rows filtered; Shifted: scale 1 along x at a
// fractional offset (one horizontal weight for the whole row); Axis: any axis-aligned scale,
// mirrored ones included; Affine: anything else (the general path).
// Mirrored: scale -1 along x at a whole-texel offset (every right hand and nail).
enum class Path : uint8_t { Clear, Solid, Direct, Vertical, Mirrored, Shifted, Axis, Affine };

// Target pixel centre -> texel space: u = a*x + c*y + tx, v = b*x + d*y + ty.
struct Map {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct Prepared;
struct Scratch;
// Draws one target row of a prepared command.
using RowFn = void (*)(const Prepared&, uint8_t* row, int y, Scratch&);

struct Prepared {
    Path path = Path::Solid;
    RowFn row = nullptr;
    Mode mode = Mode::Normal;
    BlendFn blend = nullptr;
    BlendArgs args;
    bool plainCopy = false; // the source replaces the destination: resample straight into it
    Premul color;
    const uint8_t* tex = nullptr;
    size_t texStride = 0;
    // Per texel row, where its texels are not all clear; null when clear texels must be drawn.
    const Texture::RowSpan* spans = nullptr;
    Map m;
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0; // covered texel region (half open)
    int cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;    // texel clamp bounds (inclusive)
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;        // target box, clipped, half open
    int colOffset = 0; // Direct / Vertical: texel column = px + colOffset; Mirrored: colOffset - px
    uint32_t shiftWeight = 0; // Shifted: column = px + colOffset, then blend
                              // with the next by shiftWeight / 256
    Columns columns;          // Axis: one per pixel of [x0, x1)
};

// Pixels p in [clipLo, clipHi) with lo <= a * (p + 0.5) + b < hi.
void span1D(double a, double b, double lo, double hi, int clipLo, int clipHi, int& p0, int& p1) {
    auto inside = [&](int p) {
        double t = a * (p + 0.5) + b;
        return t >= lo && t < hi;
    };
    if (a == 0) {
        bool all = b >= lo && b < hi;
        p0 = clipLo, p1 = all ? clipHi : clipLo;
        return;
    }
    double e0 = (lo - b) / a - 0.5, e1 = (hi - b) / a - 0.5;
    if (e0 > e1) std::swap(e0, e1);
    double lim0 = std::max(e0, double(clipLo) - 2), lim1 = std::min(e1, double(clipHi) + 2);
    if (lim0 > lim1) {
        p0 = p1 = clipLo;
        return;
    }
    int s = std::clamp(int(std::ceil(lim0)), clipLo, clipHi);
    int t = std::clamp(int(std::floor(lim1)) + 1, clipLo, clipHi);
    // Settle the ends with the exact test (rounding may put them one pixel off).
    while (s > clipLo && inside(s - 1)) --s;
    while (s < t && !inside(s)) ++s;
    while (t < clipHi && t > s && inside(t)) ++t;
    while (t > s && !inside(t - 1)) --t;
    p0 = s, p1 = std::max(s, t);
}

bool near(double x, double y, double eps) {
    return std::fabs(x - y) <= eps;
}
// Within 1/512 of an integer: below what 8-bit filter weights can show.
bool nearInteger(double x) {
    return near(x, std::nearbyint(x), 1.0 / 512);
}

bool prepare(const DrawCommand& cmd, const Surface& target, Prepared& p) {
    p.args.func = cmd.blend;
    p.color = cmd.color;
    const Premul& k = cmd.color;
    p.args.color = u16x8{k.r, k.g, k.b, k.a, k.r, k.g, k.b, k.a};
    const bool keeps = clearKeepsDestination(cmd.blend);
    if (cmd.kind == DrawCommand::Kind::Clear) {
        p.path = Path::Clear;
        p.x0 = 0, p.x1 = target.width, p.y0 = 0, p.y1 = target.height;
        return true;
    }
    const Affine& t = cmd.toTarget;
    double det = double(t.a) * t.d - double(t.b) * t.c;
    if (det == 0 || !std::isfinite(det)) return false;
    // Inverse of node -> target.
    Map inv{t.d / det,
            -t.b / det,
            -t.c / det,
            t.a / det,
            (double(t.c) * t.ty - double(t.d) * t.tx) / det,
            (double(t.b) * t.tx - double(t.a) * t.ty) / det};
    // Node -> texel (or unit square for solid quads).
    const Rect& q = cmd.quad;
    double sx = 0, sy = 0, sw = 1, sh = 1;
    const Texture* tex = cmd.texture.get();
    if (tex) {
        sx = cmd.src.origin.x, sy = cmd.src.origin.y;
        sw = cmd.src.size.width, sh = cmd.src.size.height;
    }
    double ku = sw / q.size.width, kv = sh / q.size.height;
    double lu = cmd.flipX ? -ku : ku;
    double lut = cmd.flipX ? sx + (double(q.origin.x) + q.size.width) * ku : sx - q.origin.x * ku;
    double lv = cmd.flipY ? kv : -kv;
    double lvt = cmd.flipY ? sy - q.origin.y * kv : sy + sh + double(q.origin.y) * kv;
    p.m = Map{lu * inv.a, lv * inv.b, lu * inv.c, lv * inv.d, lu * inv.tx + lut, lv * inv.ty + lvt};
    p.uLo = sx, p.uHi = sx + sw, p.vLo = sy, p.vHi = sy + sh;

    for (double v : {p.m.a, p.m.b, p.m.c, p.m.d, p.m.tx, p.m.ty})
        if (!std::isfinite(v)) return false;

    // Target box of the quad, clipped (far-away quads, such as parked sprites, end here).
    Rect box = t.apply(q);
    auto edge = [](float v, int limit) { return int(std::clamp(double(v), -2.0, limit + 2.0)); };
    p.x0 = std::max(0, edge(std::floor(box.minX()), target.width) - 1);
    p.y0 = std::max(0, edge(std::floor(box.minY()), target.height) - 1);
    p.x1 = std::min(target.width, edge(std::ceil(box.maxX()), target.width) + 1);
    p.y1 = std::min(target.height, edge(std::ceil(box.maxY()), target.height) + 1);
    if (p.x0 >= p.x1 || p.y0 >= p.y1) return false;

    const Map& m = p.m;
    bool axis = std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9;
    if (axis) {
        p.m.b = p.m.c = 0;
        int a0, a1, b0, b1;
        span1D(m.a, m.tx, p.uLo, p.uHi, p.x0, p.x1, a0, a1);
        span1D(m.d, m.ty, p.vLo, p.vHi, p.y0, p.y1, b0, b1);
        p.x0 = a0, p.x1 = a1, p.y0 = b0, p.y1 = b1;
        if (p.x0 >= p.x1 || p.y0 >= p.y1) return false;
    }

    // A clear colour changes nothing where clear pixels change nothing.
    if (keeps && k == Premul{0, 0, 0, 0}) return false;
    if (!tex) {
        p.path = Path::Solid;
        p.mode = modeFor(cmd.blend, cmd.color.a == 255);
        p.blend = blendFnFor<false>(p.mode);
        return true;
    }
    p.tex = tex->data();
    p.texStride = size_t(tex->width()) * 4;
    p.cx0 = std::clamp(int(std::floor(sx)), 0, tex->width() - 1);
    p.cx1 = std::clamp(int(std::ceil(sx + sw)) - 1, p.cx0, tex->width() - 1);
    p.cy0 = std::clamp(int(std::floor(sy)), 0, tex->height() - 1);
    p.cy1 = std::clamp(int(std::ceil(sy + sh)) - 1, p.cy0, tex->height() - 1);
    p.mode = modeFor(cmd.blend, tex->isOpaque() && cmd.color.a == 255);
    p.blend = cmd.color == Premul{} ? blendFnFor<false>(p.mode) : blendFnFor<true>(p.mode);
    p.plainCopy = p.mode == Mode::Copy && cmd.color == Premul{};
    if (keeps) {
        p.spans = tex->rowSpans().data();
        bool any = false; // a texel that is not clear in the source rectangle
        for (int r = p.cy0; r <= p.cy1 && !any; ++r)
            any = p.spans[r].first <= p.cx1 && p.spans[r].last >= p.cx0;
        if (!any) return false;
    }

    if (!axis) {
        p.path = Path::Affine;
        return true;
    }
    if (p.cx0 == p.cx1 || p.cy0 == p.cy1) { // one texel wide or high: no pair to filter between
        p.path = Path::Affine;
        return true;
    }
    bool xUnit = near(m.a, 1, 1e-6) && nearInteger(m.tx);
    bool yUnit = near(std::fabs(m.d), 1, 1e-6) && nearInteger(m.d * 0.5 + m.ty - 0.5);
    if (xUnit) {
        p.colOffset = int(std::nearbyint(m.tx));
        p.x0 = std::max(p.x0, p.cx0 - p.colOffset);
        p.x1 = std::min(p.x1, p.cx1 + 1 - p.colOffset);
        p.path = yUnit ? Path::Direct : Path::Vertical;
        return p.x0 < p.x1;
    }
    if (near(m.a, -1, 1e-6) && nearInteger(m.tx)) {
        p.colOffset = int(std::nearbyint(m.tx)) - 1;
        p.x0 = std::max(p.x0, p.colOffset - p.cx1);
        p.x1 = std::min(p.x1, p.colOffset - p.cx0 + 1);
        p.path = Path::Mirrored;
        return p.x0 < p.x1;
    }
    if (near(m.a, 1, 1e-6)) {
        int64_t f = std::llround((m.a * (p.x0 + 0.5) + m.tx - 0.5) * 65536.0);
        p.colOffset = int(f >> 16) - p.x0;
        p.shiftWeight = uint32_t((f >> 8) & 255);
        p.path = Path::Shifted;
        return true;
    }
    p.path = Path::Axis;
    p.columns.resize(size_t(p.x1 - p.x0));
    for (int x = p.x0; x < p.x1; ++x) {
        int64_t f = std::llround((m.a * (x + 0.5) + m.tx - 0.5) * 65536.0);
        int i0;
        uint32_t w;
        clampedPair(f, p.cx0, p.cx1, i0, w);
        p.columns.set(size_t(x - p.x0), i0, w);
    }
    return true;
}

// Texel row pair and weight for the centre of target row y (Direct / Vertical / Shifted / Axis).
void rowPair(const Prepared& p, int y, int& r0, int& r1, uint32_t& w) {
    int64_t f = std::llround((p.m.d * (y + 0.5) + p.m.ty - 0.5) * 65536.0);
    int i = int(f >> 16);
    r0 = std::clamp(i, p.cy0, p.cy1);
    r1 = std::clamp(i + 1, p.cy0, p.cy1);
    w = uint32_t((f >> 8) & 255);
}

// Columns [first, last] outside which the rows sampled (r0, and r1 when weighted) are clear;
// everything when clear texels are drawn. False: both rows are wholly clear.
bool liveColumns(const Prepared& p, int r0, int r1, uint32_t w, int& first, int& last) {
    if (!p.spans) {
        first = p.cx0, last = p.cx1;
        return true;
    }
    first = p.spans[r0].first, last = p.spans[r0].last;
    if (w != 0 && r1 != r0)
        first = std::min(first, p.spans[r1].first), last = std::max(last, p.spans[r1].last);
    return first <= last;
}

// Pixels [x0, x1) of the target row at height yc whose centres map inside the covered region,
// for quads that are not axis-aligned.
void rotatedSpan(const Prepared& p, double yc, int& x0, int& x1) {
    int u0, u1;
    span1D(p.m.a, p.m.c * yc + p.m.tx, p.uLo, p.uHi, p.x0, p.x1, u0, u1);
    span1D(p.m.b, p.m.d * yc + p.m.ty, p.vLo, p.vHi, u0, u1, x0, x1);
}

// --- execution: one function per path, each producing the row's source span ---------------------

struct Scratch {
    std::vector<uint8_t> a, b;
    void reserve(int width) {
        size_t n = size_t(width + 8) * 4;
        if (a.size() < n) a.assign(n, 0), b.assign(n, 0);
    }
};

void rowClear(const Prepared& p, uint8_t* row, int, Scratch&) {
    fillSpan(row + size_t(p.x0) * 4, p.x1 - p.x0, p.color);
}

void rowSolid(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int x0 = p.x0, x1 = p.x1;
    if (p.m.b != 0 || p.m.c != 0) rotatedSpan(p, y + 0.5, x0, x1);
    if (x0 >= x1) return;
    fillSpan(scratch.a.data(), x1 - x0, p.color);
    p.blend(row + size_t(x0) * 4, scratch.a.data(), x1 - x0, p.args);
}

// [x0, x1) narrowed to the pixels whose columns x + offset .. x + offset + reach meet
// [first, last].
inline void narrowToLive(int offset, int reach, int first, int last, int& x0, int& x1) {
    x0 = std::max(x0, first - offset - reach);
    x1 = std::min(x1, last - offset + 1);
}

void rowDirect(const Prepared& p, uint8_t* row, int y, Scratch&) {
    double v = p.m.d * (y + 0.5) + p.m.ty - 0.5;
    int r0 = std::clamp(int(std::nearbyint(v)), p.cy0, p.cy1);
    int first, last, x0 = p.x0, x1 = p.x1;
    if (!liveColumns(p, r0, r0, 0, first, last)) return;
    narrowToLive(p.colOffset, 0, first, last, x0, x1);
    if (x0 >= x1) return;
    const uint8_t* src = p.tex + p.texStride * size_t(r0) + size_t(x0 + p.colOffset) * 4;
    p.blend(row + size_t(x0) * 4, src, x1 - x0, p.args);
}

void rowVertical(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int r0, r1, first, last, x0 = p.x0, x1 = p.x1;
    uint32_t w;
    rowPair(p, y, r0, r1, w);
    if (!liveColumns(p, r0, r1, w, first, last)) return;
    narrowToLive(p.colOffset, 0, first, last, x0, x1);
    if (x0 >= x1) return;
    const uint8_t* a = p.tex + p.texStride * size_t(r0) + size_t(x0 + p.colOffset) * 4;
    const uint8_t* src = a;
    if (w != 0 && r0 != r1) {
        const uint8_t* b = p.tex + p.texStride * size_t(r1) + size_t(x0 + p.colOffset) * 4;
        uint8_t* out = p.plainCopy ? row + size_t(x0) * 4 : scratch.a.data();
        lerpRows(out, a, b, x1 - x0, w);
        if (p.plainCopy) return;
        src = out;
    }
    p.blend(row + size_t(x0) * 4, src, x1 - x0, p.args);
}

void rowMirrored(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int r0, r1, first, last, x0 = p.x0, x1 = p.x1;
    uint32_t w;
    rowPair(p, y, r0, r1, w);
    if (!liveColumns(p, r0, r1, w, first, last)) return;
    x0 = std::max(x0, p.colOffset - last), x1 = std::min(x1, p.colOffset - first + 1);
    if (x0 >= x1) return;
    const int n = x1 - x0, lo = p.colOffset - (x1 - 1); // columns lo .. lo + n - 1, reversed
    const uint8_t* a = p.tex + p.texStride * size_t(r0) + size_t(lo) * 4;
    const uint8_t* b = p.tex + p.texStride * size_t(r1) + size_t(lo) * 4;
    uint8_t* out = p.plainCopy ? row + size_t(x0) * 4 : scratch.a.data();
    lerpRowsReversed(out, a, b, n, r0 == r1 ? 0 : w);
    if (!p.plainCopy) p.blend(row + size_t(x0) * 4, out, n, p.args);
}

void rowShifted(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int r0, r1, first, last, x0 = p.x0, x1 = p.x1;
    uint32_t w;
    rowPair(p, y, r0, r1, w);
    if (!liveColumns(p, r0, r1, w, first, last)) return;
    narrowToLive(p.colOffset, 1, first, last, x0, x1);
    if (x0 >= x1) return;
    const int n = x1 - x0, lo = x0 + p.colOffset, hi = lo + n; // columns lo..hi
    const uint8_t* ra = p.tex + p.texStride * size_t(r0);
    const uint8_t* rb = p.tex + p.texStride * size_t(r1);
    const bool flat = w == 0 || r0 == r1;
    const uint8_t* v;
    if (lo >= p.cx0 && hi <= p.cx1 && flat) {
        v = ra + size_t(lo) * 4;
    } else { // vertical pass over the columns in range, edges repeated outwards
        uint8_t* t = scratch.b.data();
        int a = std::clamp(lo, p.cx0, p.cx1), b = std::clamp(hi, p.cx0, p.cx1);
        // Slots [first, first + count) hold columns a..b; the others repeat the nearest edge.
        int slot = std::max(0, a - lo), count = b - a + 1;
        if (slot > n) slot = n, count = 1;
        if (slot + count > n + 1) count = n + 1 - slot;
        if (flat)
            std::memcpy(t + size_t(slot) * 4, ra + size_t(a) * 4, size_t(count) * 4);
        else
            lerpRows(t + size_t(slot) * 4, ra + size_t(a) * 4, rb + size_t(a) * 4, count, w);
        for (int k = 0; k < slot; ++k) std::memcpy(t + k * 4, t + slot * 4, 4);
        for (int k = slot + count; k <= n; ++k)
            std::memcpy(t + k * 4, t + (slot + count - 1) * 4, 4);
        v = t;
    }
    lerpRows(scratch.a.data(), v, v + 4, n, p.shiftWeight);
    p.blend(row + size_t(x0) * 4, scratch.a.data(), n, p.args);
}

void rowAxis(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int r0, r1, first, last;
    uint32_t w;
    rowPair(p, y, r0, r1, w);
    if (!liveColumns(p, r0, r1, w, first, last)) return;
    const Columns& cols = p.columns;
    int i0 = 0, i1 = p.x1 - p.x0; // the pixels whose columns meet [first, last]
    while (i0 < i1 && !cols.live(size_t(i0), first, last)) ++i0;
    while (i1 > i0 && !cols.live(size_t(i1 - 1), first, last)) --i1;
    if (i0 >= i1) return;
    const uint8_t* line = p.tex + p.texStride * size_t(r0);
    if (w != 0 && r0 != r1) { // vertical pass over the columns in use, then horizontal
        int c0 = std::min(cols.i0[size_t(i0)], cols.i0[size_t(i1 - 1)]);
        int c1 = std::max(cols.i0[size_t(i0)], cols.i0[size_t(i1 - 1)]) + 1;
        if (scratch.b.size() < size_t(c1 - c0 + 1) * 4) scratch.b.resize(size_t(c1 - c0 + 1) * 4);
        uint8_t* v = scratch.b.data();
        lerpRows(v, line + size_t(c0) * 4, p.tex + p.texStride * size_t(r1) + size_t(c0) * 4,
                 c1 - c0 + 1, w);
        line = v - size_t(c0) * 4;
    }
    uint8_t* dst = row + size_t(p.x0 + i0) * 4;
    if (p.plainCopy) return gatherColumns(dst, line, cols, i0, i1);
    gatherColumns(scratch.a.data(), line, cols, i0, i1);
    p.blend(dst, scratch.a.data(), i1 - i0, p.args);
}

// The general path: bilinear at each pixel centre, any transform.
void rowAffine(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    const Map& m = p.m;
    double yc = y + 0.5;
    int x0, x1;
    rotatedSpan(p, yc, x0, x1);
    if (x0 >= x1) return;
    double xc = x0 + 0.5;
    int64_t fu = std::llround((m.a * xc + m.c * yc + m.tx - 0.5) * 65536.0);
    int64_t fv = std::llround((m.b * xc + m.d * yc + m.ty - 0.5) * 65536.0);
    const int64_t du = std::llround(m.a * 65536.0), dv = std::llround(m.b * 65536.0);
    uint8_t* tmp = scratch.a.data();
    const int n = x1 - x0;
    if (p.cx0 < p.cx1 && p.cy0 < p.cy1) { // two pixels per step, each from a 2 x 2 block
        // One pixel's block filtered along x: its top and bottom results side by side.
        auto across = [&](int64_t u, int64_t v) {
            int iu, iv;
            uint32_t wx, wy;
            clampedPair(u, p.cx0, p.cx1, iu, wx);
            clampedPair(v, p.cy0, p.cy1, iv, wy);
            const uint8_t* top = p.tex + p.texStride * size_t(iv) + size_t(iu) * 4;
            u16x8 t = widen(load8(top)), b = widen(load8(top + p.texStride));
            return std::pair{lerp256(firsts(t, b), seconds(t, b), u16x8{} + uint16_t(wx)),
                             uint16_t(wy)};
        };
        int i = 0;
        for (; i + 2 <= n; i += 2, fu += 2 * du, fv += 2 * dv) {
            auto [h0, w0] = across(fu, fv);
            auto [h1, w1] = across(fu + du, fv + dv);
            store8(tmp + size_t(i) * 4,
                   narrow(lerp256(firsts(h0, h1), seconds(h0, h1), weights(w0, w1))));
        }
        if (i < n) {
            auto [h, w] = across(fu, fv);
            u8x8 r = narrow(lerp256(firsts(h, h), seconds(h, h), weights(w, w)));
            std::memcpy(tmp + size_t(i) * 4, &r, 4);
        }
    } else { // one texel wide or high: the pair is one texel, so clamp each lookup
        for (int i = 0; i < n; ++i, fu += du, fv += dv) {
            int iu = int(fu >> 16), iv = int(fv >> 16);
            int u0 = std::clamp(iu, p.cx0, p.cx1), u1 = std::clamp(iu + 1, p.cx0, p.cx1);
            int w0 = std::clamp(iv, p.cy0, p.cy1), w1 = std::clamp(iv + 1, p.cy0, p.cy1);
            const uint8_t* ra = p.tex + p.texStride * size_t(w0);
            const uint8_t* rb = p.tex + p.texStride * size_t(w1);
            uint32_t wx = uint32_t((fu >> 8) & 255), wy = uint32_t((fv >> 8) & 255);
            uint64_t top =
                lerpLanes(spread(loadPixel(ra + u0 * 4)), spread(loadPixel(ra + u1 * 4)), wx);
            uint64_t bot =
                lerpLanes(spread(loadPixel(rb + u0 * 4)), spread(loadPixel(rb + u1 * 4)), wx);
            storePixel(tmp + size_t(i) * 4, pack(lerpLanes(top, bot, wy)));
        }
    }
    p.blend(row + size_t(x0) * 4, tmp, n, p.args);
}

RowFn rowFnFor(Path path) {
    switch (path) {
    case Path::Clear:
        return rowClear;
    case Path::Solid:
        return rowSolid;
    case Path::Direct:
        return rowDirect;
    case Path::Vertical:
        return rowVertical;
    case Path::Mirrored:
        return rowMirrored;
    case Path::Shifted:
        return rowShifted;
    case Path::Axis:
        return rowAxis;
    case Path::Affine:
        return rowAffine;
    }
    return rowAffine;
}

constexpr int kBandRows = 32;

void runBand(const std::vector<Prepared>& cmds, const Surface& s, int band, Scratch& scratch) {
    int y0 = band * kBandRows, y1 = std::min(s.height, y0 + kBandRows);
    for (const Prepared& p : cmds) {
        int a = std::max(y0, p.y0), b = std::min(y1, p.y1);
        for (int y = a; y < b; ++y) p.row(p, s.rgba + s.stride * size_t(y), y, scratch);
    }
}

// A clear, or an opaque copy without modulation over the whole target along the axes.
bool replacesEveryPixel(const Prepared& p, const Surface& s) {
    if (p.path == Path::Clear) return true;
    bool whole = p.x0 == 0 && p.y0 == 0 && p.x1 == s.width && p.y1 == s.height;
    bool copies = p.mode == Mode::Copy && (p.tex ? p.plainCopy : p.m.b == 0 && p.m.c == 0);
    return whole && copies && p.path != Path::Affine;
}

// Below this many touched pixels a second thread costs more than it saves.
constexpr int64_t kThreadingMinPixels = 200000;

} // namespace

void executeDrawList(const DrawList& list, const Surface& target, int threads) {
    if (!target.rgba || target.width <= 0 || target.height <= 0 || list.empty()) return;
    std::vector<Prepared> cmds;
    cmds.reserve(list.commands.size());
    int64_t work = 0;
    for (const DrawCommand& c : list.commands) {
        Prepared p;
        if (!prepare(c, target, p)) continue;
        p.row = rowFnFor(p.path);
        // Whatever was drawn before a command that replaces every pixel is never seen.
        if (replacesEveryPixel(p, target)) cmds.clear(), work = 0;
        work += int64_t(p.x1 - p.x0) * (p.y1 - p.y0);
        cmds.push_back(std::move(p));
    }
    if (cmds.empty()) return;
    int bands = (target.height + kBandRows - 1) / kBandRows;
    if (threads <= 1 || work < kThreadingMinPixels || bands < 2) {
        thread_local Scratch scratch;
        scratch.reserve(target.width);
        for (int b = 0; b < bands; ++b) runBand(cmds, target, b, scratch);
        return;
    }
    parallelFor(bands, threads, [&](int band) {
        thread_local Scratch scratch;
        scratch.reserve(target.width);
        runBand(cmds, target, band, scratch);
    });
}

void executeDrawList(const DrawList& list, const Surface& target) {
    executeDrawList(list, target, renderThreads());
}

void executeDrawList(const DrawList& list, Texture& target) {
    if (target.empty()) return;
    Surface s{target.mutableData(), target.width(), target.height(), size_t(target.width()) * 4};
    executeDrawList(list, s);
}

} // namespace engine
