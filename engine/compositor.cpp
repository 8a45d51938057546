#include "engine/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {
namespace {

// --- vector helpers (GCC/Clang vector extensions; the compiler picks the instructions) ---------
// One block = two RGBA pixels = 8 bytes, widened to 16-bit lanes (one SSE/NEON register).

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
inline u16x8 widen(u8x8 v) {
    return __builtin_convertvector(v, u16x8);
}
inline u8x8 narrow(u16x8 v) {
    return __builtin_convertvector(v, u8x8);
}
// round(x / 255) for x <= 255 * 255, exact.
inline u16x8 div255(u16x8 x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}
inline u16x8 alphas(u16x8 v) {
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
}
inline u16x8 min255(u16x8 v) {
    return v > 255 ? u16x8{} + 255 : v;
}
inline bool allZero(u8x8 v) {
    uint64_t w;
    std::memcpy(&w, &v, 8);
    return w == 0;
}
inline bool allOpaque(u8x8 v) {
    return (v[3] & v[7]) == 255;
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

// --- blending ---------------------------------------------------------------------------------

enum class Mode : uint8_t { Copy, Normal, EraseAlpha, EraseColor, Add, Generic };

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

template <Mode M> inline void blendBlock(uint8_t* dst, u8x8 s8, BlendFunc bf) {
    if constexpr (M == Mode::Copy) {
        store8(dst, s8);
    } else if constexpr (M == Mode::Normal) {
        if (allZero(s8)) return;
        if (allOpaque(s8)) return store8(dst, s8);
        u16x8 s = widen(s8), d = widen(load8(dst));
        store8(dst, narrow(min255(s + div255(d * (255 - alphas(s))))));
    } else if constexpr (M == Mode::EraseAlpha) {
        if (allZero(s8)) return;
        u16x8 s = widen(s8), d = widen(load8(dst));
        store8(dst, narrow(div255(d * (255 - alphas(s)))));
    } else if constexpr (M == Mode::EraseColor) {
        if (allZero(s8)) return;
        u16x8 s = widen(s8), d = widen(load8(dst));
        store8(dst, narrow(div255(d * (255 - s))));
    } else if constexpr (M == Mode::Add) {
        u16x8 s = widen(s8), d = widen(load8(dst));
        store8(dst, narrow(min255(s + d)));
    } else {
        u16x8 s = widen(s8), d = widen(load8(dst));
        u16x8 r = div255(s * factor(bf.src, s, d)) + div255(d * factor(bf.dst, s, d));
        store8(dst, narrow(min255(r)));
    }
}

template <Mode M> void blendSpan(uint8_t* dst, const uint8_t* src, int n, BlendFunc bf) {
    int i = 0;
    for (; i + 2 <= n; i += 2) blendBlock<M>(dst + i * 4, load8(src + i * 4), bf);
    if (i < n) { // tail through a block-sized buffer
        uint8_t s[8] = {}, d[8] = {};
        size_t bytes = size_t(n - i) * 4;
        std::memcpy(s, src + i * 4, bytes);
        std::memcpy(d, dst + i * 4, bytes);
        blendBlock<M>(d, load8(s), bf);
        std::memcpy(dst + i * 4, d, bytes);
    }
}

using BlendFn = void (*)(uint8_t*, const uint8_t*, int, BlendFunc);

Mode modeFor(BlendFunc bf, bool opaqueSource) {
    using F = BlendFactor;
    if (bf == kBlendNormal) return opaqueSource ? Mode::Copy : Mode::Normal;
    if (bf == kBlendEraseAlpha) return Mode::EraseAlpha;
    if (bf == kBlendEraseColor) return Mode::EraseColor;
    if (bf.src == F::One && bf.dst == F::One) return Mode::Add;
    if (bf.src == F::One && bf.dst == F::Zero) return Mode::Copy;
    return Mode::Generic;
}

BlendFn blendFnFor(Mode m) {
    switch (m) {
    case Mode::Copy:
        return blendSpan<Mode::Copy>;
    case Mode::Normal:
        return blendSpan<Mode::Normal>;
    case Mode::EraseAlpha:
        return blendSpan<Mode::EraseAlpha>;
    case Mode::EraseColor:
        return blendSpan<Mode::EraseColor>;
    case Mode::Add:
        return blendSpan<Mode::Add>;
    case Mode::Generic:
        return blendSpan<Mode::Generic>;
    }
    return blendSpan<Mode::Generic>;
}

// --- row passes -------------------------------------------------------------------------------

// out = lerp(a, b, w / 256) per byte.
void lerpRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w) {
    const uint16_t wa = uint16_t(256 - w), wb = uint16_t(w);
    int bytes = pixels * 4, i = 0;
    for (; i + 8 <= bytes; i += 8) {
        u16x8 r = (widen(load8(a + i)) * wa + widen(load8(b + i)) * wb + 128) >> 8;
        store8(out + i, narrow(r));
    }
    for (; i < bytes; ++i) out[i] = uint8_t((a[i] * wa + b[i] * wb + 128) >> 8);
}

// p = p * colour / 255 per channel.
void modulateSpan(uint8_t* p, int pixels, Premul c) {
    const u16x8 m = {c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a};
    int bytes = pixels * 4, i = 0;
    for (; i + 8 <= bytes; i += 8) store8(p + i, narrow(div255(widen(load8(p + i)) * m)));
    for (; i < bytes; ++i) {
        unsigned x = p[i] * unsigned(m[i & 3]) + 128;
        p[i] = uint8_t((x + (x >> 8)) >> 8);
    }
}

void fillSpan(uint8_t* p, int pixels, Premul c) {
    uint32_t v = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
    for (int i = 0; i < pixels; ++i) storePixel(p + i * 4, v);
}

// --- command preparation ----------------------------------------------------------------------

// Direct: texel-aligned copy; Vertical: x aligned, rows filtered; Shifted: scale 1 along x at a
// fractional offset (one horizontal weight for the whole row); Axis: any axis-aligned scale.
enum class Path : uint8_t { Clear, Solid, Direct, Vertical, Shifted, Axis, Affine };

// Target pixel centre -> texel space: u = a*x + c*y + tx, v = b*x + d*y + ty.
struct Map {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct Column {
    int i0, i1;
    uint32_t w;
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
    BlendFunc func;
    Premul color;
    bool modulate = false;
    const uint8_t* tex = nullptr;
    size_t texStride = 0;
    Map m;
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0; // covered texel region (half open)
    int cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;    // texel clamp bounds (inclusive)
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;        // target box, clipped, half open
    int colOffset = 0;                         // Direct / Vertical: texel column = px + colOffset
    uint32_t shiftWeight = 0;                  // Shifted: column = px + colOffset, then blend
                                               // with the next by shiftWeight / 256
    std::vector<Column> columns;               // Axis: one per pixel of [x0, x1)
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
    p.func = cmd.blend;
    p.color = cmd.color;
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

    if (!tex) {
        p.path = Path::Solid;
        p.mode = modeFor(cmd.blend, cmd.color.a == 255);
        p.blend = blendFnFor(p.mode);
        return true;
    }
    p.tex = tex->data();
    p.texStride = size_t(tex->width()) * 4;
    p.cx0 = std::clamp(int(std::floor(sx)), 0, tex->width() - 1);
    p.cx1 = std::clamp(int(std::ceil(sx + sw)) - 1, p.cx0, tex->width() - 1);
    p.cy0 = std::clamp(int(std::floor(sy)), 0, tex->height() - 1);
    p.cy1 = std::clamp(int(std::ceil(sy + sh)) - 1, p.cy0, tex->height() - 1);
    p.modulate = !(cmd.color == Premul{});
    p.mode = modeFor(cmd.blend, tex->isOpaque() && cmd.color.a == 255);
    p.blend = blendFnFor(p.mode);

    if (!axis) {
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
        int i = int(f >> 16);
        Column& col = p.columns[size_t(x - p.x0)];
        col.i0 = std::clamp(i, p.cx0, p.cx1);
        col.i1 = std::clamp(i + 1, p.cx0, p.cx1);
        col.w = uint32_t((f >> 8) & 255);
    }
    return true;
}

// Texel row pair and weight for the centre of target row y (Vertical / Axis / Direct).
void rowPair(const Prepared& p, int y, int& r0, int& r1, uint32_t& w) {
    int64_t f = std::llround((p.m.d * (y + 0.5) + p.m.ty - 0.5) * 65536.0);
    int i = int(f >> 16);
    r0 = std::clamp(i, p.cy0, p.cy1);
    r1 = std::clamp(i + 1, p.cy0, p.cy1);
    w = uint32_t((f >> 8) & 255);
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

// Modulates the span's source (copying it into scratch first when it is texture memory) and
// blends it into the row.
void finishSpan(const Prepared& p, uint8_t* row, int x0, int x1, const uint8_t* src,
                Scratch& scratch) {
    int n = x1 - x0;
    uint8_t* tmp = scratch.a.data();
    if (p.modulate && p.tex) {
        if (src != tmp) {
            std::memcpy(tmp, src, size_t(n) * 4);
            src = tmp;
        }
        modulateSpan(tmp, n, p.color);
    }
    p.blend(row + size_t(x0) * 4, src, n, p.func);
}

void rowClear(const Prepared& p, uint8_t* row, int, Scratch&) {
    fillSpan(row + size_t(p.x0) * 4, p.x1 - p.x0, p.color);
}

void rowSolid(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int x0 = p.x0, x1 = p.x1;
    if (p.m.b != 0 || p.m.c != 0) rotatedSpan(p, y + 0.5, x0, x1);
    if (x0 >= x1) return;
    fillSpan(scratch.a.data(), x1 - x0, p.color);
    finishSpan(p, row, x0, x1, scratch.a.data(), scratch);
}

void rowDirect(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    double v = p.m.d * (y + 0.5) + p.m.ty - 0.5;
    int r0 = std::clamp(int(std::nearbyint(v)), p.cy0, p.cy1);
    const uint8_t* src = p.tex + p.texStride * size_t(r0) + size_t(p.x0 + p.colOffset) * 4;
    finishSpan(p, row, p.x0, p.x1, src, scratch);
}

void rowVertical(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int r0, r1;
    uint32_t w;
    rowPair(p, y, r0, r1, w);
    const uint8_t* a = p.tex + p.texStride * size_t(r0) + size_t(p.x0 + p.colOffset) * 4;
    const uint8_t* src = a;
    if (w != 0 && r0 != r1) {
        const uint8_t* b = p.tex + p.texStride * size_t(r1) + size_t(p.x0 + p.colOffset) * 4;
        lerpRows(scratch.a.data(), a, b, p.x1 - p.x0, w);
        src = scratch.a.data();
    }
    finishSpan(p, row, p.x0, p.x1, src, scratch);
}

void rowShifted(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int r0, r1;
    uint32_t w;
    rowPair(p, y, r0, r1, w);
    const int n = p.x1 - p.x0, lo = p.x0 + p.colOffset, hi = lo + n; // columns lo..hi
    const uint8_t* ra = p.tex + p.texStride * size_t(r0);
    const uint8_t* rb = p.tex + p.texStride * size_t(r1);
    const bool flat = w == 0 || r0 == r1;
    const uint8_t* v;
    if (lo >= p.cx0 && hi <= p.cx1 && flat) {
        v = ra + size_t(lo) * 4;
    } else { // vertical pass over the columns in range, edges repeated outwards
        if (scratch.b.size() < size_t(n + 1) * 4) scratch.b.resize(size_t(n + 1) * 4);
        uint8_t* t = scratch.b.data();
        int a = std::clamp(lo, p.cx0, p.cx1), b = std::clamp(hi, p.cx0, p.cx1);
        // Slots [first, first + count) hold columns a..b; the others repeat the nearest edge.
        int first = std::max(0, a - lo), count = b - a + 1;
        if (first > n) first = n, count = 1;
        if (first + count > n + 1) count = n + 1 - first;
        if (flat)
            std::memcpy(t + size_t(first) * 4, ra + size_t(a) * 4, size_t(count) * 4);
        else
            lerpRows(t + size_t(first) * 4, ra + size_t(a) * 4, rb + size_t(a) * 4, count, w);
        for (int k = 0; k < first; ++k) std::memcpy(t + k * 4, t + first * 4, 4);
        for (int k = first + count; k <= n; ++k)
            std::memcpy(t + k * 4, t + (first + count - 1) * 4, 4);
        v = t;
    }
    lerpRows(scratch.a.data(), v, v + 4, n, p.shiftWeight);
    finishSpan(p, row, p.x0, p.x1, scratch.a.data(), scratch);
}

void rowAxis(const Prepared& p, uint8_t* row, int y, Scratch& scratch) {
    int r0, r1;
    uint32_t w;
    rowPair(p, y, r0, r1, w);
    int c0 = std::min(p.columns.front().i0, p.columns.back().i0);
    int c1 = std::max(p.columns.front().i1, p.columns.back().i1);
    const uint8_t* line = p.tex + p.texStride * size_t(r0);
    if (w != 0 && r0 != r1) { // vertical pass over the columns in use, then horizontal
        if (scratch.b.size() < size_t(c1 - c0 + 1) * 4) scratch.b.resize(size_t(c1 - c0 + 1) * 4);
        uint8_t* v = scratch.b.data();
        lerpRows(v, line + size_t(c0) * 4, p.tex + p.texStride * size_t(r1) + size_t(c0) * 4,
                 c1 - c0 + 1, w);
        line = v - size_t(c0) * 4;
    }
    uint8_t* tmp = scratch.a.data();
    const Column* col = p.columns.data();
    for (int i = 0, n = p.x1 - p.x0; i < n; ++i) {
        uint64_t a = spread(loadPixel(line + size_t(col[i].i0) * 4));
        uint64_t b = spread(loadPixel(line + size_t(col[i].i1) * 4));
        storePixel(tmp + size_t(i) * 4, pack(lerpLanes(a, b, col[i].w)));
    }
    finishSpan(p, row, p.x0, p.x1, tmp, scratch);
}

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
    for (int i = 0, n = x1 - x0; i < n; ++i, fu += du, fv += dv) {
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
    finishSpan(p, row, x0, x1, tmp, scratch);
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
