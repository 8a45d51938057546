#include "engine/compositor.h"
#include "engine/log.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

// This file is also built a second time as compositor_portable.cpp, with
// ENGINE_COMPOSITOR_PORTABLE set: every vector helper then takes its plain-code form (what
// processors without SSE2 or SIMD128 run), so that this binary can draw with it too.
#if defined(__SSE2__) && !defined(ENGINE_COMPOSITOR_PORTABLE)
#include <emmintrin.h>
#define ENGINE_SSE2 1
#elif defined(__wasm_simd128__) && !defined(ENGINE_COMPOSITOR_PORTABLE)
#include <wasm_simd128.h>
#define ENGINE_SIMD128 1
#endif
#if (defined(__x86_64__) || defined(__i386__)) && !defined(ENGINE_COMPOSITOR_PORTABLE)
#include <immintrin.h> // SSSE3 and AVX2, for the passes that check for them at run time
#define ENGINE_X86_PATHS 1
#endif
// Whether compositor_portable.cpp holds a plain-code copy (else this file is the plain code).
#if defined(ENGINE_SSE2) || defined(ENGINE_SIMD128)
#define ENGINE_HAS_PORTABLE_COPY 1
#endif

namespace engine {
#if defined(ENGINE_HAS_PORTABLE_COPY) || defined(ENGINE_COMPOSITOR_PORTABLE)
// compositor_portable.cpp: executeDrawList with every helper in its plain-code form.
void executeDrawListPortable(const DrawList& list, const Surface& target, int threads);
#endif

namespace {

// The instructions of one execution: each pass takes the form written for the best of them.
using Isa = Instructions;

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
#if defined(ENGINE_SSE2)
    __m128i a, b;
    std::memcpy(&a, &lo, 16);
    std::memcpy(&b, &hi, 16);
    a = _mm_packus_epi16(a, b);
    std::memcpy(&out, &a, 16);
#elif defined(ENGINE_SIMD128)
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
// --- bilinear arithmetic ----------------------------------------------------------------------
// Filter weights have 7 bits (0..128), a position's fraction rounded to 1/128. A vertical pass
// keeps its result exact in 16-bit lanes: "samples", a * (128 - w) + b * w, at most 255 * 128.
// The horizontal pass sums two samples at 32 bits and drops the fraction bits at the end. So each
// pixel is the exact weighted sum of its 2 x 2 texels, truncated, whichever path draws it; that
// is also the arithmetic of the usual software renderers, so pictures agree with theirs.

constexpr int kWeightBits = 7;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

// std::llround without the library call (it runs for every row and column drawn): the part
// after the point, x - trunc(x), is exact. For |x| below 2^62, as positions are.
inline int64_t roundHalfAway(double x) {
    const int64_t i = int64_t(x);
    const double f = x - double(i);
    return i + (f >= 0.5) - (f <= -0.5);
}

// A texel position (texel centres at whole numbers) in 16.16 fixed point, moved on by half a
// weight step, so that splitting it into a column (f >> 16) and a weight rounds the weight to
// the nearest step: a position a hair before a texel centre takes that texel alone.
inline int64_t samplePoint(double t) {
    return roundHalfAway(t * 65536.0) + (1 << (15 - kWeightBits));
}
inline uint32_t weightOf(int64_t f) {
    return uint32_t(f >> (16 - kWeightBits)) & (kWeightOne - 1);
}

using i16x8 = int16_t __attribute__((vector_size(16)));
using i16x4 = int16_t __attribute__((vector_size(8)));
using i32x4 = int32_t __attribute__((vector_size(16)));

// a * (128 - w) + b * w per lane, w in [0, 128]. The lanes wrap on the way, but the result is in
// [0, 255 * 128], so it comes out exact.
inline u16x8 sampleLerp(u16x8 a, u16x8 b, u16x8 w) {
    return (a << kWeightBits) + (b - a) * w;
}

// The weights of one horizontal pair, as dotPairs takes them.
inline i16x8 pairWeights(uint32_t w) {
    const int16_t l = int16_t(kWeightOne - w), r = int16_t(w);
    return i16x8{l, r, l, r, l, r, l, r};
}

// Two pixels' lanes [r0 g0 b0 a0 r1 g1 b1 a1] as [r0 r1 g0 g1 b0 b1 a0 a1].
inline u16x8 pairChannels(u16x8 v) {
#if defined(ENGINE_SSE2)
    __m128i x = (__m128i)v;
    return (u16x8)_mm_unpacklo_epi16(x, _mm_srli_si128(x, 8));
#else
    return __builtin_shufflevector(v, v, 0, 4, 1, 5, 2, 6, 3, 7);
#endif
}

// Per channel c: v[2c] * w[2c] + v[2c + 1] * w[2c + 1] at 32 bits (v below 2^15, w at most 128):
// one multiply-add instruction where the target has one.
inline i32x4 dotPairs(u16x8 v, i16x8 w) {
#if defined(ENGINE_SSE2)
    return (i32x4)_mm_madd_epi16((__m128i)v, (__m128i)w);
#elif defined(ENGINE_SIMD128)
    return (i32x4)wasm_i32x4_dot_i16x8((v128_t)v, (v128_t)w);
#else
    i16x8 s = (i16x8)v;
    i32x4 even = __builtin_convertvector(__builtin_shufflevector(s, s, 0, 2, 4, 6), i32x4);
    i32x4 odd = __builtin_convertvector(__builtin_shufflevector(s, s, 1, 3, 5, 7), i32x4);
    i32x4 we = __builtin_convertvector(__builtin_shufflevector(w, w, 0, 2, 4, 6), i32x4);
    i32x4 wo = __builtin_convertvector(__builtin_shufflevector(w, w, 1, 3, 5, 7), i32x4);
    return even * we + odd * wo;
#endif
}

// Two pixels' channel values (each in [0, 255]) as one block of lanes.
inline u16x8 joinLanes(i32x4 a, i32x4 b) {
#if defined(ENGINE_SSE2)
    return (u16x8)_mm_packs_epi32((__m128i)a, (__m128i)b);
#elif defined(ENGINE_SIMD128)
    return (u16x8)wasm_i16x8_narrow_i32x4((v128_t)a, (v128_t)b);
#else
    i16x4 x = __builtin_convertvector(a, i16x4), y = __builtin_convertvector(b, i16x4);
    return (u16x8)__builtin_shufflevector(x, y, 0, 1, 2, 3, 4, 5, 6, 7);
#endif
}

// Writes pixels [0, n) of a filtered span, four at a time: pixel(k) gives pixel k's channel
// values at 32 bits; four(k, r) gives pixels k..k+3 at once where it can (false: it cannot).
template <class Pixel, class Four>
inline void writeFiltered(uint8_t* out, int n, Pixel pixel, Four four) {
    int k = 0;
    for (; k + 4 <= n; k += 4, out += 16) {
        i32x4 r[4];
        if (!four(k, r))
            r[0] = pixel(k), r[1] = pixel(k + 1), r[2] = pixel(k + 2), r[3] = pixel(k + 3);
        u8x16 bytes = narrow2(joinLanes(r[0], r[1]), joinLanes(r[2], r[3]));
        std::memcpy(out, &bytes, 16);
    }
    for (; k < n; ++k, out += 4) {
        u8x8 bytes = narrow(joinLanes(pixel(k), i32x4{}));
        std::memcpy(out, &bytes, 4);
    }
}
template <class Pixel> inline void writeFiltered(uint8_t* out, int n, Pixel pixel) {
    writeFiltered(out, n, pixel, [](int, i32x4*) { return false; });
}

// The pairs of two pixels' lanes: lanes 0-3 of a and b interleaved, and lanes 4-7.
inline u16x8 lowPairs(u16x8 a, u16x8 b) {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
inline u16x8 highPairs(u16x8 a, u16x8 b) {
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
inline u16x8 loadLanes(const uint16_t* p) {
    u16x8 v;
    std::memcpy(&v, p, 16);
    return v;
}

// The horizontal pass at one pixel: the pair of samples (or of texels, for an unfiltered row)
// starting at p, weighted.
inline i32x4 acrossSamples(const uint16_t* p, i16x8 w) {
    return dotPairs(pairChannels(loadLanes(p)), w) >> (2 * kWeightBits);
}
inline i32x4 acrossTexels(const uint8_t* p, i16x8 w) {
    return dotPairs(pairChannels(widen(load8(p))), w) >> kWeightBits;
}
// Four pixels at consecutive columns from p on (five columns read), weights w[0..3]: two
// overlapping loads hold every pair.
inline void acrossSamples4(const uint16_t* p, const i16x8* w, i32x4* r) {
    u16x8 a = loadLanes(p), b = loadLanes(p + 4), c = loadLanes(p + 8), d = loadLanes(p + 12);
    r[0] = dotPairs(lowPairs(a, b), w[0]) >> (2 * kWeightBits);
    r[1] = dotPairs(highPairs(a, b), w[1]) >> (2 * kWeightBits);
    r[2] = dotPairs(lowPairs(c, d), w[2]) >> (2 * kWeightBits);
    r[3] = dotPairs(highPairs(c, d), w[3]) >> (2 * kWeightBits);
}
inline void acrossTexels4(const uint8_t* p, const i16x8* w, i32x4* r) {
    u8x16 a = load16(p), b = load16(p + 4);
    r[0] = dotPairs(lowPairs(widenLow(a), widenLow(b)), w[0]) >> kWeightBits;
    r[1] = dotPairs(highPairs(widenLow(a), widenLow(b)), w[1]) >> kWeightBits;
    r[2] = dotPairs(lowPairs(widenHigh(a), widenHigh(b)), w[2]) >> kWeightBits;
    r[3] = dotPairs(highPairs(widenHigh(a), widenHigh(b)), w[3]) >> kWeightBits;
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

#ifdef ENGINE_X86_PATHS
// s + div255(d * (255 - alpha of s)) for eight pixels, as blendLanes<Mode::Normal>.
__attribute__((target("avx2"), always_inline)) inline __m256i normalAvx2(__m256i s, __m256i d) {
    // Each pixel's alpha in its four 16-bit lanes: pixels 0, 1 of a half, and 2, 3.
    const __m256i alphaLo =
        _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                         -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i alphaHi = _mm256_add_epi8(alphaLo, _mm256_set1_epi16(8));
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128);
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero),
                                    _mm256_sub_epi16(full, _mm256_shuffle_epi8(s, alphaLo)));
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero),
                                    _mm256_sub_epi16(full, _mm256_shuffle_epi8(s, alphaHi)));
    lo = _mm256_add_epi16(lo, half), hi = _mm256_add_epi16(hi, half);
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
    lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(s, zero));
    hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(s, zero));
    return _mm256_packus_epi16(lo, hi);
}

// blendSpan<Mode::Normal, false> eight pixels at a time with AVX2, the last ones through masked
// loads and stores: the same values.
__attribute__((target("avx2"))) void blendNormalAvx2(uint8_t* dst, const uint8_t* src, int n,
                                                     const BlendArgs&) {
    const __m256i alphaBytes = _mm256_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        if (_mm256_testz_si256(s, s)) continue; // all clear
        __m256i* d = reinterpret_cast<__m256i*>(dst + i * 4);
        if (_mm256_testc_si256(s, alphaBytes)) { // all opaque
            _mm256_storeu_si256(d, s);
            continue;
        }
        _mm256_storeu_si256(d, normalAvx2(s, _mm256_loadu_si256(d)));
    }
    if (i == n) return;
    const __m256i left =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* d = reinterpret_cast<int*>(dst + i * 4);
    const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i * 4), left);
    _mm256_maskstore_epi32(d, left, normalAvx2(s, _mm256_maskload_epi32(d, left)));
}
#endif

Mode modeFor(BlendFunc bf, bool opaqueSource) {
    using F = BlendFactor;
    if (bf == kBlendNormal) return opaqueSource ? Mode::Copy : Mode::Normal;
    if (bf == kBlendEraseAlpha) return Mode::EraseAlpha;
    if (bf == kBlendEraseColor) return Mode::EraseColor;
    if (bf.src == F::One && bf.dst == F::One) return Mode::Add;
    if (bf.src == F::One && bf.dst == F::Zero) return Mode::Copy;
    return Mode::Generic;
}

template <bool Mod> BlendFn blendFnFor(Mode m, [[maybe_unused]] Isa isa) {
    switch (m) {
    case Mode::Copy:
        return blendSpan<Mode::Copy, Mod>;
    case Mode::Normal:
#ifdef ENGINE_X86_PATHS
        if (!Mod && isa >= Isa::Avx2) return blendNormalAvx2;
#endif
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

// Samples of two texel rows, w / 128 of the way from a to b: four 16-bit lanes per pixel.
void sampleRowsPlain(uint16_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w) {
    const u16x8 wv = u16x8{} + uint16_t(w);
    int i = 0;
    for (; i + 4 <= pixels; i += 4, out += 16) {
        u8x16 x = load16(a + i * 4), y = load16(b + i * 4);
        u16x8 lo = sampleLerp(widenLow(x), widenLow(y), wv);
        u16x8 hi = sampleLerp(widenHigh(x), widenHigh(y), wv);
        std::memcpy(out, &lo, 16);
        std::memcpy(out + 8, &hi, 16);
    }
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
        u8x16 r = narrow2(sampleLerp(widenLow(x), widenLow(y), wv) >> kWeightBits,
                          sampleLerp(widenHigh(x), widenHigh(y), wv) >> kWeightBits);
        std::memcpy(out + i, &r, 16);
    }
    for (; i < bytes; ++i) out[i] = uint8_t((a[i] * (kWeightOne - w) + b[i] * w) >> kWeightBits);
}

#ifdef ENGINE_X86_PATHS
// With SSSE3 one multiply-add of the two rows' bytes interleaved gives eight samples: the weights
// (128 - w, w) fit in signed bytes for w in [1, 127]. The same values as the plain passes.
__attribute__((target("ssse3"))) inline void samplePair(const uint8_t* a, const uint8_t* b,
                                                        __m128i k, __m128i& lo, __m128i& hi) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(x, y), k);
    hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(x, y), k);
}

__attribute__((target("ssse3"))) void sampleRowsSsse3(uint16_t* out, const uint8_t* a,
                                                      const uint8_t* b, int pixels, uint32_t w) {
    const __m128i k = _mm_set1_epi16(int16_t((w << 8) | (kWeightOne - w)));
    int i = 0;
    for (; i + 4 <= pixels; i += 4, out += 16) {
        __m128i lo, hi;
        samplePair(a + i * 4, b + i * 4, k, lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), hi);
    }
    if (i < pixels) sampleRowsPlain(out, a + i * 4, b + i * 4, pixels - i, w);
}

__attribute__((target("ssse3"))) void lerpRowsSsse3(uint8_t* out, const uint8_t* a,
                                                    const uint8_t* b, int pixels, uint32_t w) {
    const __m128i k = _mm_set1_epi16(int16_t((w << 8) | (kWeightOne - w)));
    int i = 0;
    for (; i + 4 <= pixels; i += 4) {
        __m128i lo, hi;
        samplePair(a + i * 4, b + i * 4, k, lo, hi);
        __m128i r =
            _mm_packus_epi16(_mm_srli_epi16(lo, kWeightBits), _mm_srli_epi16(hi, kWeightBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), r);
    }
    if (i < pixels) lerpRowsPlain(out + i * 4, a + i * 4, b + i * 4, pixels - i, w);
}
#endif

void sampleRows(uint16_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w,
                [[maybe_unused]] Isa isa) {
#ifdef ENGINE_X86_PATHS
    if (isa >= Isa::Ssse3 && w > 0 && w < kWeightOne) return sampleRowsSsse3(out, a, b, pixels, w);
#endif
    sampleRowsPlain(out, a, b, pixels, w);
}

void lerpRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w,
              [[maybe_unused]] Isa isa) {
#ifdef ENGINE_X86_PATHS
    if (isa >= Isa::Ssse3 && w > 0 && w < kWeightOne) return lerpRowsSsse3(out, a, b, pixels, w);
#endif
    lerpRowsPlain(out, a, b, pixels, w);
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

// One output pixel of a horizontal pass: column i0 and the next, weighted w / 128 (0..128).
// i0 + 1 is always a valid column: clamped ends use weights 0 and 128 instead.
// Stored as two arrays: the columns, and each pixel's weights as dotPairs takes them.
struct Columns {
    std::vector<int> i0;
    std::vector<i16x8> w8;
    std::vector<uint8_t> run4; // pixels i..i+3 read consecutive columns
    // Pixels i..i+7: at consecutive columns (Run), or each four of them at columns within five
    // of their first, c..c+4, which lie in the row (Near), or neither.
    enum Block8 : uint8_t { Scattered, Near, Run };
    std::vector<Block8> block8;
    int lastColumn = 0;
    int steps = 0; // while set() runs: how many pixels before i step one column each
    void resize(size_t n, int last) {
        i0.resize(n), w8.resize(n), run4.assign(n, 0), block8.assign(n, Scattered);
        lastColumn = last, steps = 0;
    }
    // In pixel order. A run needs every step to be one column: the first and last columns alone
    // do not tell (where a minified row is clamped at its end, columns c, c + 2, c + 3, c + 3).
    void set(size_t i, int column, uint32_t w) {
        i0[i] = column;
        w8[i] = pairWeights(w);
        steps = i > 0 && i0[i - 1] + 1 == column ? steps + 1 : 0;
        if (i >= 3) run4[i - 3] = steps >= 3;
        if (i < 7) return;
        const size_t j = i - 7;
        block8[j] = steps >= 7 ? Run : near4(j) && near4(j + 4) ? Near : Scattered;
    }
    // Pixels i..i+3 read columns c..c+4 only (c = i0[i]), and c + 4 is in the row.
    bool near4(size_t i) const {
        const int d = i0[i + 3] - i0[i];
        return d >= 0 && d <= 3 && i0[i] + 4 <= lastColumn;
    }
    bool live(size_t i, int first, int last) const { return i0[i] <= last && reach(i) >= first; }
    // The last column pixel i reads.
    int reach(size_t i) const { return i0[i] + (w8[i][1] != 0); }

    // Where columns rise with the pixels: per column c in [first, last], the first pixel whose
    // column is c or after, and the first that reaches past c (from lo = first on); so the
    // pixels of a column range are found without a search.
    std::vector<int> atOrAfter, reachPast;
    int lo = 0;
    void indexColumns(int first, int last) {
        const size_t n = i0.size(), count = size_t(last - first + 1);
        lo = first;
        atOrAfter.resize(count), reachPast.resize(count);
        for (size_t c = 0, i = 0, j = 0; c < count; ++c) {
            while (i < n && i0[i] < first + int(c)) ++i;
            while (j < n && reach(j) <= first + int(c)) ++j;
            atOrAfter[c] = int(i), reachPast[c] = int(j);
        }
    }
};

// Resamples a row of samples (four lanes per column, column 0 at `samples`) at pixels [i, n) of
// `cols`.
void gatherSamples(uint8_t* out, const uint16_t* samples, const Columns& cols, int i, int n) {
    const int* col = cols.i0.data() + i;
    const i16x8* w = cols.w8.data() + i;
    const uint8_t* run = cols.run4.data() + i;
    writeFiltered(
        out, n - i, [&](int k) { return acrossSamples(samples + size_t(col[k]) * 4, w[k]); },
        [&](int k, i32x4* r) {
            if (!run[k]) return false;
            acrossSamples4(samples + size_t(col[k]) * 4, w + k, r);
            return true;
        });
}
// The same from a texel row that needs no vertical pass.
void gatherTexels(uint8_t* out, const uint8_t* line, const Columns& cols, int i, int n) {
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

#ifdef ENGINE_X86_PATHS
// Both passes at once from two texel rows (column 0 at a and b), with SSSE3: the samples of a
// pixel's pair come from one multiply-add of the rows' bytes interleaved, and four pixels at
// consecutive columns take theirs from two overlapping loads of each row. The same values as
// sampleRows then gatherSamples, without the row of samples in between.
__attribute__((target("ssse3"), always_inline)) inline __m128i acrossSsse3(__m128i pairs,
                                                                           i16x8 weights) {
    return _mm_srai_epi32(_mm_madd_epi16(pairs, (__m128i)weights), 2 * kWeightBits);
}

// The pair of samples at column c (bytes at a and b) for one pixel, weighted across.
__attribute__((target("ssse3"), always_inline)) inline __m128i
pixelSsse3(const uint8_t* a, const uint8_t* b, __m128i k, i16x8 weights) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
    const __m128i s2 = _mm_maddubs_epi16(_mm_unpacklo_epi8(x, y), k); // the pair
    return acrossSsse3(_mm_unpacklo_epi16(s2, _mm_srli_si128(s2, 8)), weights);
}

__attribute__((target("ssse3"), always_inline)) inline __m128i packPixels(__m128i r0, __m128i r1,
                                                                          __m128i r2, __m128i r3) {
    return _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
}

// Four pixels of a scaled row at cols[0..3], both passes, k holding the vertical weights. Also
// inlined into the AVX2 pass, where it then runs with AVX encodings (mixing legacy SSE code into
// AVX code costs dearly on some processors).
__attribute__((target("ssse3"), always_inline)) inline void gather4(uint8_t* out, const uint8_t* a,
                                                                    const uint8_t* b, __m128i k,
                                                                    const int* col, const i16x8* wx,
                                                                    bool run) {
    const size_t at = size_t(col[0]) * 4;
    __m128i bytes;
    if (run) {
        const __m128i xa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i xb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        const __m128i ya = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at + 4));
        const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + 4));
        const __m128i v0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(xa, xb), k); // c, c+1
        const __m128i v2 = _mm_maddubs_epi16(_mm_unpackhi_epi8(xa, xb), k); // c+2, c+3
        const __m128i u0 = _mm_maddubs_epi16(_mm_unpacklo_epi8(ya, yb), k); // c+1, c+2
        const __m128i u2 = _mm_maddubs_epi16(_mm_unpackhi_epi8(ya, yb), k); // c+3, c+4
        bytes = packPixels(acrossSsse3(_mm_unpacklo_epi16(v0, u0), wx[0]),
                           acrossSsse3(_mm_unpackhi_epi16(v0, u0), wx[1]),
                           acrossSsse3(_mm_unpacklo_epi16(v2, u2), wx[2]),
                           acrossSsse3(_mm_unpackhi_epi16(v2, u2), wx[3]));
    } else {
        bytes = packPixels(pixelSsse3(a + at, b + at, k, wx[0]),
                           pixelSsse3(a + size_t(col[1]) * 4, b + size_t(col[1]) * 4, k, wx[1]),
                           pixelSsse3(a + size_t(col[2]) * 4, b + size_t(col[2]) * 4, k, wx[2]),
                           pixelSsse3(a + size_t(col[3]) * 4, b + size_t(col[3]) * 4, k, wx[3]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// Pixels [at, n) of a row that starts at pixel `first`, fewer than four: as the row's last four
// where it has four (the ones before are written again, with the same values), else one by one.
__attribute__((target("ssse3"), always_inline)) inline void
gatherLast(uint8_t* out, const uint8_t* a, const uint8_t* b, __m128i k, const Columns& cols,
           int first, int at, int n) {
    if (at == n) return;
    if (n - first >= 4) {
        const size_t j = size_t(n - 4);
        return gather4(out - (4 - (n - at)) * 4, a, b, k, &cols.i0[j], &cols.w8[j], cols.run4[j]);
    }
    for (; at < n; ++at, out += 4) {
        const size_t c = size_t(cols.i0[size_t(at)]) * 4;
        const __m128i r = pixelSsse3(a + c, b + c, k, cols.w8[size_t(at)]);
        const int v = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), r));
        std::memcpy(out, &v, 4);
    }
}

__attribute__((target("ssse3"))) void gatherRowsSsse3(uint8_t* out, const uint8_t* a,
                                                      const uint8_t* b, uint32_t w,
                                                      const Columns& cols, int i, int n) {
    const __m128i k = _mm_set1_epi16(int16_t((w << 8) | (kWeightOne - w)));
    const int* col = cols.i0.data() + i;
    const i16x8* wx = cols.w8.data() + i;
    const uint8_t* run = cols.run4.data() + i;
    const int* const end4 = col + (n - i) / 4 * 4;
    for (; col < end4; col += 4, wx += 4, run += 4, out += 16) gather4(out, a, b, k, col, wx, *run);
    gatherLast(out, a, b, k, cols, i, int(col - cols.i0.data()), n);
}

// The horizontal pass of pixels j (low half) and j + 4 (high half), weights from wx[0], wx[4].
__attribute__((target("avx2"), always_inline)) inline __m256i acrossAvx2(__m256i pairs,
                                                                         const i16x8* wx) {
    const __m256i weights = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(wx + 4),
                                                reinterpret_cast<const __m128i*>(wx));
    return _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 2 * kWeightBits);
}

__attribute__((target("avx2"), always_inline)) inline __m256i loadHalves(const uint8_t* high,
                                                                         const uint8_t* low) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high),
                               reinterpret_cast<const __m128i*>(low));
}

// The byte shuffle that moves texel c + d of each half (c: the half's first column) to pixel j's
// place, d = col[j] - c.
__attribute__((target("avx2"), always_inline)) inline __m256i nearShuffle(const int* col) {
    const __m256i cols = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col));
    const __m256i d = _mm256_sub_epi32(cols, _mm256_shuffle_epi32(cols, 0));
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0,
                                            0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m256i bytes = _mm256_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2,
                                           3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3);
    return _mm256_add_epi8(_mm256_shuffle_epi8(_mm256_slli_epi32(d, 2), spread), bytes);
}

// The same with AVX2, eight pixels at once: each 128-bit half does what gather4 does for four
// (pixels i.. in the low half, i + 4.. in the high one). Besides consecutive columns, four pixels
// whose columns lie within five (magnified rows, where columns repeat) take theirs with one
// byte shuffle per load; only the others go four at a time.
__attribute__((target("avx2"))) void gatherRowsAvx2(uint8_t* out, const uint8_t* a,
                                                    const uint8_t* b, uint32_t w,
                                                    const Columns& cols, int i, int n) {
    const int16_t pair = int16_t((w << 8) | (kWeightOne - w));
    const __m256i k = _mm256_set1_epi16(pair);
    const __m128i k4 = _mm_set1_epi16(pair);
    const int* col = cols.i0.data();
    const i16x8* wx = cols.w8.data();
    const Columns::Block8* block = cols.block8.data();
    const int first = i;
    for (; i + 8 <= n; i += 8, out += 32) {
        __m256i xa, xb, ya, yb;
        const size_t at = size_t(col[i]) * 4;
        if (block[i] == Columns::Run) { // columns c..c+8
            xa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
            xb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
            ya = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at + 4));
            yb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at + 4));
        } else if (block[i] == Columns::Near) {
            // Each half loads its five columns, then moves every pixel's pair into its place:
            // its left texels from x (columns c..c+3), its right ones from y (c+1..c+4).
            const size_t hi = size_t(col[i + 4]) * 4;
            const __m256i m = nearShuffle(col + i);
            xa = _mm256_shuffle_epi8(loadHalves(a + hi, a + at), m);
            xb = _mm256_shuffle_epi8(loadHalves(b + hi, b + at), m);
            ya = _mm256_shuffle_epi8(loadHalves(a + hi + 4, a + at + 4), m);
            yb = _mm256_shuffle_epi8(loadHalves(b + hi + 4, b + at + 4), m);
        } else {
            gather4(out, a, b, k4, col + i, wx + i, cols.run4[size_t(i)]);
            gather4(out + 16, a, b, k4, col + i + 4, wx + i + 4, cols.run4[size_t(i) + 4]);
            continue;
        }
        const __m256i v0 = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(xa, xb), k);
        const __m256i v2 = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(xa, xb), k);
        const __m256i u0 = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(ya, yb), k);
        const __m256i u2 = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(ya, yb), k);
        const __m256i r0 = acrossAvx2(_mm256_unpacklo_epi16(v0, u0), wx + i);
        const __m256i r1 = acrossAvx2(_mm256_unpackhi_epi16(v0, u0), wx + i + 1);
        const __m256i r2 = acrossAvx2(_mm256_unpacklo_epi16(v2, u2), wx + i + 2);
        const __m256i r3 = acrossAvx2(_mm256_unpackhi_epi16(v2, u2), wx + i + 3);
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    }
    if (i + 4 <= n) {
        gather4(out, a, b, k4, col + i, wx + i, cols.run4[size_t(i)]);
        i += 4, out += 16;
    }
    gatherLast(out, a, b, k4, cols, first, i, n);
}
#endif

// Both passes of a scaled row at once, where the processor has what it takes; false: it has not.
#ifdef ENGINE_X86_PATHS
inline bool gatherRowsFast(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t w,
                           const Columns& cols, int i, int n, Isa isa) {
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
    return false;
}
#endif

// out[i] = the row pair filtered, at [n - 1 - i]: filtered and mirrored in one pass; w = 0
// copies a mirrored.
void lerpRowsReversedPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, uint32_t w) {
    const u16x8 wv = u16x8{} + uint16_t(w);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const size_t at = size_t(n - 4 - i) * 4;
        u8x16 v = load16(a + at);
        if (w) {
            u8x16 y = load16(b + at);
            v = narrow2(sampleLerp(widenLow(v), widenLow(y), wv) >> kWeightBits,
                        sampleLerp(widenHigh(v), widenHigh(y), wv) >> kWeightBits);
        }
        v = __builtin_shufflevector(v, v, 12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
        std::memcpy(out + size_t(i) * 4, &v, 16);
    }
    for (; i < n; ++i) // the first pixels of the row
        for (int c = 0; c < 4; ++c) {
            const size_t at = size_t(n - 1 - i) * 4 + c;
            out[size_t(i) * 4 + c] = uint8_t((a[at] * (kWeightOne - w) + b[at] * w) >> kWeightBits);
        }
}

#ifdef ENGINE_X86_PATHS
// The same eight pixels at a time with AVX2 (the vertical weights as in lerpRowsSsse3).
__attribute__((target("avx2"))) void lerpRowsReversedAvx2(uint8_t* out, const uint8_t* a,
                                                          const uint8_t* b, int n, uint32_t w) {
    const __m256i k = _mm256_set1_epi16(int16_t((w << 8) | (kWeightOne - w)));
    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const size_t at = size_t(n - 8 - i) * 4;
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
        if (w) {
            const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
            const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(v, y), k);
            const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(v, y), k);
            v = _mm256_packus_epi16(_mm256_srli_epi16(lo, kWeightBits),
                                    _mm256_srli_epi16(hi, kWeightBits));
        }
        v = _mm256_permutevar8x32_epi32(v, reversed);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(i) * 4), v);
    }
    // The first texels of the row: what is left, reversed the same way, as the row's last eight
    // where it has eight (the ones before are written again, with the same values).
    if (i < n && n >= 8) return lerpRowsReversedAvx2(out + size_t(n - 8) * 4, a, b, 8, w);
    if (i < n) lerpRowsReversedPlain(out + size_t(i) * 4, a, b, n - i, w);
}
#endif

void lerpRowsReversed(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, uint32_t w,
                      [[maybe_unused]] Isa isa) {
#ifdef ENGINE_X86_PATHS
    if (isa >= Isa::Avx2 && w < kWeightOne) return lerpRowsReversedAvx2(out, a, b, n, w);
#endif
    lerpRowsReversedPlain(out, a, b, n, w);
}

// The column pair and weight of position f (16.16 fixed point, texel centres at whole numbers)
// in [lo, hi]; needs lo < hi.
inline void clampedPair(int64_t f, int lo, int hi, int& i0, uint32_t& w) {
    i0 = int(f >> 16);
    w = weightOf(f);
    if (i0 < lo)
        i0 = lo, w = 0;
    else if (i0 >= hi)
        i0 = hi - 1, w = kWeightOne;
}

// --- command preparation ----------------------------------------------------------------------

// Direct: texel-aligned copy; Vertical: x aligned, rows filtered; Shifted: scale 1 along x at a
// fractional offset (one horizontal weight for the whole row); Axis: any axis-aligned scale,
// mirrored ones included; Affine: anything else (the general path).
// Mirrored: scale -1 along x at a whole-texel offset (every right hand and nail).
enum class Path : uint8_t { Clear, Solid, Direct, Vertical, Mirrored, Shifted, Axis, Affine };

struct Prepared;
struct Scratch;
// What a command reads at target row y: the texel row pair r0, r1 weighted w / 128 (one row
// where w is 0 or r1 == r0; Direct: r0 alone), and the columns [first, last] outside which both
// are clear (none: first > last). Found once per command and row.
struct RowSource {
    int y = 0, r0 = 0, r1 = 0;
    uint32_t w = 0;
    int first = 0, last = 0;
    bool clear() const { return first > last; }
};
// Target columns [x0, x1) of one row; `opaque`: the command's result is opaque there (its
// normal blend is then a copy).
struct Window {
    int x0 = 0, x1 = 0;
    bool opaque = false;
    bool empty() const { return x0 >= x1; }
    int width() const { return x1 - x0; }
};
// Draws one target row of a prepared command, within a window of its columns.
using RowFn = void (*)(const Prepared&, uint8_t* row, const RowSource&, Window, Scratch&);

struct Prepared {
    Isa isa = Isa::Portable;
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
    TexelMap m;
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0; // covered texel region (half open)
    int cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;    // texel clamp bounds (inclusive)
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;        // target box, clipped, half open
    int colOffset = 0; // Direct / Vertical: texel column = px + colOffset; Mirrored: colOffset - px
    uint32_t shiftWeight = 0; // Shifted: column = px + colOffset, then blend
                              // with the next by shiftWeight / 128
    Columns columns;          // Axis: one per pixel of [x0, x1)
    bool hides = false;       // opaque where its texels are (see opaqueWindow)
    BlendFn copy = nullptr;   // hides: the blend where the result is opaque
    bool copyPlain = false;   // hides: there the source is resampled straight into the target
};

// The blend of a window, and whether the window's source may be written straight into it.
inline BlendFn blendOf(const Prepared& p, Window win) {
    return win.opaque ? p.copy : p.blend;
}
inline bool straight(const Prepared& p, Window win) {
    return p.plainCopy || (win.opaque && p.copyPlain);
}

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

bool prepare(const DrawCommand& cmd, const Surface& target, Isa isa, Prepared& p) {
    p.isa = isa;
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
    if (!texelMapOf(cmd, p.m)) return false;
    const Texture* tex = cmd.texture.get();
    double sx = 0, sy = 0, sw = 1, sh = 1;
    if (tex) {
        sx = cmd.src.origin.x, sy = cmd.src.origin.y;
        sw = cmd.src.size.width, sh = cmd.src.size.height;
    }
    p.uLo = sx, p.uHi = sx + sw, p.vLo = sy, p.vHi = sy + sh;

    // Target box of the quad, clipped (far-away quads, such as parked sprites, end here).
    Rect box = cmd.toTarget.apply(cmd.quad);
    auto edge = [](float v, int limit) { return int(std::clamp(double(v), -2.0, limit + 2.0)); };
    p.x0 = std::max(0, edge(std::floor(box.minX()), target.width) - 1);
    p.y0 = std::max(0, edge(std::floor(box.minY()), target.height) - 1);
    p.x1 = std::min(target.width, edge(std::ceil(box.maxX()), target.width) + 1);
    p.y1 = std::min(target.height, edge(std::ceil(box.maxY()), target.height) + 1);
    if (p.x0 >= p.x1 || p.y0 >= p.y1) return false;

    const TexelMap& m = p.m;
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
        p.blend = blendFnFor<false>(p.mode, isa);
        return true;
    }
    p.tex = tex->data();
    p.texStride = size_t(tex->width()) * 4;
    p.cx0 = std::clamp(int(std::floor(sx)), 0, tex->width() - 1);
    p.cx1 = std::clamp(int(std::ceil(sx + sw)) - 1, p.cx0, tex->width() - 1);
    p.cy0 = std::clamp(int(std::floor(sy)), 0, tex->height() - 1);
    p.cy1 = std::clamp(int(std::ceil(sy + sh)) - 1, p.cy0, tex->height() - 1);
    p.mode = modeFor(cmd.blend, tex->isOpaque() && cmd.color.a == 255);
    p.blend =
        cmd.color == Premul{} ? blendFnFor<false>(p.mode, isa) : blendFnFor<true>(p.mode, isa);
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
        int64_t f = samplePoint(m.a * (p.x0 + 0.5) + m.tx - 0.5);
        p.colOffset = int(f >> 16) - p.x0;
        p.shiftWeight = weightOf(f);
        p.path = Path::Shifted;
        return true;
    }
    p.path = Path::Axis;
    p.columns.resize(size_t(p.x1 - p.x0), p.cx1);
    for (int x = p.x0; x < p.x1; ++x) {
        int64_t f = samplePoint(m.a * (x + 0.5) + m.tx - 0.5);
        int i0;
        uint32_t w;
        clampedPair(f, p.cx0, p.cx1, i0, w);
        p.columns.set(size_t(x - p.x0), i0, w);
    }
    return true;
}

// Texel row pair and weight for the centre of target row y (Direct / Vertical / Shifted / Axis).
void rowPair(const Prepared& p, int y, int& r0, int& r1, uint32_t& w) {
    int64_t f = samplePoint(p.m.d * (y + 0.5) + p.m.ty - 0.5);
    int i = int(f >> 16);
    r0 = std::clamp(i, p.cy0, p.cy1);
    r1 = std::clamp(i + 1, p.cy0, p.cy1);
    w = weightOf(f);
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

int directRow(const Prepared& p, int y);

RowSource rowSource(const Prepared& p, int y) {
    RowSource s;
    s.y = y;
    switch (p.path) {
    case Path::Direct:
        s.r0 = s.r1 = directRow(p, y);
        break;
    case Path::Vertical:
    case Path::Mirrored:
    case Path::Shifted:
    case Path::Axis:
        rowPair(p, y, s.r0, s.r1, s.w);
        break;
    default: // the row is all the path needs
        return s;
    }
    liveColumns(p, s.r0, s.r1, s.w, s.first, s.last);
    return s;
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
    std::vector<uint8_t> a;         // a row's source span, as bytes
    std::vector<uint16_t> b;        // a vertical pass's samples
    std::vector<Window> hidden;     // per command and row of a band, what later commands hide
    std::vector<Window> own;        // per command and row of a band, where it is opaque itself
    std::vector<RowSource> sources; // per command and row of a band, what it reads
    void reserve(int width) {
        size_t n = size_t(width + 8) * 4;
        if (a.size() < n) a.assign(n, 0);
    }
    uint16_t* samples(int pixels) {
        size_t n = size_t(pixels + 2) * 4; // + a spare pixel that a pair load may touch
        if (b.size() < n) b.resize(n);
        return b.data();
    }
};

void rowClear(const Prepared& p, uint8_t* row, const RowSource&, Window win, Scratch&) {
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    if (x0 < x1) fillSpan(row + size_t(x0) * 4, x1 - x0, p.color);
}

void rowSolid(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch& scratch) {
    int x0 = p.x0, x1 = p.x1;
    if (p.m.b != 0 || p.m.c != 0) rotatedSpan(p, src.y + 0.5, x0, x1);
    x0 = std::max(x0, win.x0), x1 = std::min(x1, win.x1);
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

// The texel row a Direct command reads at target row y.
int directRow(const Prepared& p, int y) {
    double v = p.m.d * (y + 0.5) + p.m.ty - 0.5;
    return std::clamp(int(std::nearbyint(v)), p.cy0, p.cy1);
}

void rowDirect(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch&) {
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    narrowToLive(p.colOffset, 0, src.first, src.last, x0, x1);
    if (x0 >= x1) return;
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
    const uint8_t* texels = a;
    if (w != 0 && r0 != r1) {
        const uint8_t* b = p.tex + p.texStride * size_t(r1) + size_t(x0 + p.colOffset) * 4;
        uint8_t* out = straight(p, win) ? row + size_t(x0) * 4 : scratch.a.data();
        lerpRows(out, a, b, x1 - x0, w, p.isa);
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
    x0 = std::max(x0, p.colOffset - last), x1 = std::min(x1, p.colOffset - first + 1);
    if (x0 >= x1) return;
    const int n = x1 - x0, lo = p.colOffset - (x1 - 1); // columns lo .. lo + n - 1, reversed
    const uint8_t* a = p.tex + p.texStride * size_t(r0) + size_t(lo) * 4;
    const uint8_t* b = p.tex + p.texStride * size_t(r1) + size_t(lo) * 4;
    uint8_t* out = straight(p, win) ? row + size_t(x0) * 4 : scratch.a.data();
    lerpRowsReversed(out, a, b, n, r0 == r1 ? 0 : w, p.isa);
    if (!straight(p, win)) blendOf(p, win)(row + size_t(x0) * 4, out, n, p.args);
}

void rowShifted(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
                Scratch& scratch) {
    const int r0 = src.r0, r1 = src.r1, first = src.first, last = src.last;
    const uint32_t w = src.w;
    int x0 = std::max(p.x0, win.x0), x1 = std::min(p.x1, win.x1);
    narrowToLive(p.colOffset, 1, first, last, x0, x1);
    if (x0 >= x1) return;
    const int n = x1 - x0, lo = x0 + p.colOffset, hi = lo + n; // columns lo..hi
    const uint8_t* ra = p.tex + p.texStride * size_t(r0);
    const uint8_t* rb = p.tex + p.texStride * size_t(r1);
    const bool flat = w == 0 || r0 == r1;
    const i16x8 wx = pairWeights(p.shiftWeight);
    const i16x8 w4[4] = {wx, wx, wx, wx};
    uint8_t* out = straight(p, win) ? row + size_t(x0) * 4 : scratch.a.data();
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
        int a = std::clamp(lo, p.cx0, p.cx1), b = std::clamp(hi, p.cx0, p.cx1);
        // Slots [first, first + count) hold columns a..b; the others repeat the nearest edge.
        int slot = std::max(0, a - lo), count = b - a + 1;
        if (slot > n) slot = n, count = 1;
        if (slot + count > n + 1) count = n + 1 - slot;
        sampleRows(t + size_t(slot) * 4, ra + size_t(a) * 4, (flat ? ra : rb) + size_t(a) * 4,
                   count, flat ? 0 : w, p.isa);
        for (int k = 0; k < slot; ++k) std::memcpy(t + k * 4, t + slot * 4, 8);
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
        int c0 = std::min(cols.i0[size_t(i0)], cols.i0[size_t(i1 - 1)]);
        int c1 = std::max(cols.i0[size_t(i0)], cols.i0[size_t(i1 - 1)]) + 1;
        uint16_t* v = scratch.samples(c1 - c0 + 1);
        sampleRows(v, line + size_t(c0) * 4, next + size_t(c0) * 4, c1 - c0 + 1, w, p.isa);
        gatherSamples(out, v - size_t(c0) * 4, cols, i0, i1);
    }
    if (!straight(p, win)) blendOf(p, win)(dst, out, i1 - i0, p.args);
}

// The general path: bilinear at each pixel centre, any transform.
void rowAffine(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
               Scratch& scratch) {
    const TexelMap& m = p.m;
    double yc = src.y + 0.5;
    int x0, x1;
    rotatedSpan(p, yc, x0, x1);
    // Positions step from the row's first pixel, wherever the window starts, so that a pixel
    // comes out the same however its row is split.
    const double xc = x0 + 0.5;
    const int64_t du = std::llround(m.a * 65536.0), dv = std::llround(m.b * 65536.0);
    const int skip = std::max(0, win.x0 - x0);
    const int64_t fu = samplePoint(m.a * xc + m.c * yc + m.tx - 0.5) + skip * du;
    const int64_t fv = samplePoint(m.b * xc + m.d * yc + m.ty - 0.5) + skip * dv;
    x0 += skip, x1 = std::min(x1, win.x1);
    if (x0 >= x1) return;
    uint8_t* tmp = scratch.a.data();
    const int n = x1 - x0;
    if (p.cx0 < p.cx1 && p.cy0 < p.cy1) { // each pixel from a 2 x 2 block
        writeFiltered(tmp, n, [&](int k) {
            int iu, iv;
            uint32_t wx, wy;
            clampedPair(fu + k * du, p.cx0, p.cx1, iu, wx);
            clampedPair(fv + k * dv, p.cy0, p.cy1, iv, wy);
            const uint8_t* top = p.tex + p.texStride * size_t(iv) + size_t(iu) * 4;
            u16x8 s = sampleLerp(widen(load8(top)), widen(load8(top + p.texStride)),
                                 u16x8{} + uint16_t(wy));
            return dotPairs(pairChannels(s), pairWeights(wx)) >> (2 * kWeightBits);
        });
    } else { // one texel wide or high: the pair is one texel, so clamp each lookup
        for (int i = 0; i < n; ++i) {
            const int64_t u = fu + i * du, v = fv + i * dv;
            int iu = int(u >> 16), iv = int(v >> 16);
            int u0 = std::clamp(iu, p.cx0, p.cx1), u1 = std::clamp(iu + 1, p.cx0, p.cx1);
            int w0 = std::clamp(iv, p.cy0, p.cy1), w1 = std::clamp(iv + 1, p.cy0, p.cy1);
            const uint8_t* ra = p.tex + p.texStride * size_t(w0);
            const uint8_t* rb = p.tex + p.texStride * size_t(w1);
            const uint32_t wx = weightOf(u), wy = weightOf(v);
            for (int c = 0; c < 4; ++c) {
                uint32_t top = ra[u0 * 4 + c] * (kWeightOne - wx) + ra[u1 * 4 + c] * wx;
                uint32_t bot = rb[u0 * 4 + c] * (kWeightOne - wx) + rb[u1 * 4 + c] * wx;
                tmp[size_t(i) * 4 + c] =
                    uint8_t((top * (kWeightOne - wy) + bot * wy) >> (2 * kWeightBits));
            }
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

// --- hidden spans ---------------------------------------------------------------------------
// A command drawn with the normal blend at full alpha leaves an opaque result wherever all the
// texels it filters are opaque, whatever lay below. Per row, the widest such window of the
// commands after each one is kept, and each command skips the part of its row that it hides.

// The texel columns [first, last] of a row pair that are opaque in both rows.
bool opaqueColumns(const Prepared& p, int r0, int r1, uint32_t w, int& first, int& last) {
    const Texture::RowSpan& a = p.spans[r0];
    first = std::max(a.opaqueFirst, p.cx0), last = std::min(a.opaqueLast, p.cx1);
    if (w != 0 && r1 != r0) {
        const Texture::RowSpan& b = p.spans[r1];
        first = std::max(first, b.opaqueFirst), last = std::min(last, b.opaqueLast);
    }
    return first <= last;
}

// The pixels of an Axis command whose column pairs lie in [first, last] (columns rise with x).
Window opaqueAxisPixels(const Prepared& p, int first, int last) {
    const Columns& c = p.columns;
    return {p.x0 + c.atOrAfter[size_t(first - c.lo)], p.x0 + c.reachPast[size_t(last - c.lo)]};
}

// The target columns of a row where the command's result is surely opaque (empty: none known).
Window opaqueWindow(const Prepared& p, const RowSource& src) {
    if (!p.hides || src.y < p.y0 || src.y >= p.y1) return {0, 0};
    Window win{p.x0, p.x1};
    if (p.tex) {
        int first, last;
        if (!opaqueColumns(p, src.r0, src.r1, src.w, first, last)) return {0, 0};
        switch (p.path) {
        case Path::Direct:
        case Path::Vertical: // column x + colOffset
            win = {first - p.colOffset, last - p.colOffset + 1};
            break;
        case Path::Mirrored: // column colOffset - x
            win = {p.colOffset - last, p.colOffset - first + 1};
            break;
        case Path::Shifted: // columns x + colOffset and, when weighted, the next
            win = {first - p.colOffset, last - p.colOffset + 1 - (p.shiftWeight != 0)};
            break;
        case Path::Axis:
            win = opaqueAxisPixels(p, first, last);
            break;
        default:
            return {0, 0};
        }
    }
    win.x0 = std::max(win.x0, p.x0), win.x1 = std::min(win.x1, p.x1);
    return win.empty() ? Window{0, 0} : win;
}

// One window from two: their union where they meet, else the wider.
Window joined(Window a, Window b) {
    if (b.empty()) return a;
    if (a.empty()) return b;
    if (a.x0 <= b.x1 && b.x0 <= a.x1) return {std::min(a.x0, b.x0), std::max(a.x1, b.x1)};
    return a.width() >= b.width() ? a : b;
}

// hidden[i * rows + r]: the window of row y0 + r that the commands after i hide; own[...]: where
// command i itself is opaque.
void findHidden(const std::vector<Prepared>& cmds, int y0, int y1,
                const std::vector<RowSource>& sources, std::vector<Window>& hidden,
                std::vector<Window>& own) {
    const int rows = y1 - y0;
    hidden.assign(cmds.size() * size_t(rows), Window{0, 0});
    own.assign(cmds.size() * size_t(rows), Window{0, 0});
    Window after[kBandRows] = {};
    for (size_t i = cmds.size(); i-- > 0;) {
        const Prepared& p = cmds[i];
        const int a = std::max(y0, p.y0), b = std::min(y1, p.y1);
        for (int y = a; y < b; ++y) hidden[i * size_t(rows) + size_t(y - y0)] = after[y - y0];
        if (!p.hides) continue;
        for (int y = a; y < b; ++y) {
            const Window o = opaqueWindow(p, sources[i * size_t(rows) + size_t(y - y0)]);
            own[i * size_t(rows) + size_t(y - y0)] = o;
            after[y - y0] = joined(after[y - y0], o);
        }
    }
}

// Draws the columns `piece` of a command's row: where the command is opaque itself (`own`), as
// a copy.
void drawPiece(const Prepared& p, uint8_t* row, const RowSource& src, Window piece, Window own,
               Scratch& scratch) {
    if (piece.empty()) return;
    const int a = std::clamp(own.x0, piece.x0, piece.x1), b = std::clamp(own.x1, a, piece.x1);
    if (own.empty() || a == b) return p.row(p, row, src, piece, scratch);
    if (piece.x0 < a) p.row(p, row, src, {piece.x0, a}, scratch);
    p.row(p, row, src, {a, b, true}, scratch);
    if (b < piece.x1) p.row(p, row, src, {b, piece.x1}, scratch);
}

void runBand(const std::vector<Prepared>& cmds, bool anyHides, const Surface& s, int band,
             Scratch& scratch) {
    const int y0 = band * kBandRows, y1 = std::min(s.height, y0 + kBandRows), rows = y1 - y0;
    std::vector<RowSource>& sources = scratch.sources;
    sources.resize(cmds.size() * size_t(rows));
    for (size_t i = 0; i < cmds.size(); ++i) {
        const Prepared& p = cmds[i];
        for (int y = std::max(y0, p.y0); y < std::min(y1, p.y1); ++y)
            sources[i * size_t(rows) + size_t(y - y0)] = rowSource(p, y);
    }
    if (anyHides) findHidden(cmds, y0, y1, sources, scratch.hidden, scratch.own);
    for (size_t i = 0; i < cmds.size(); ++i) {
        const Prepared& p = cmds[i];
        const int a = std::max(y0, p.y0), b = std::min(y1, p.y1);
        for (int y = a; y < b; ++y) {
            const size_t at = i * size_t(rows) + size_t(y - y0);
            const RowSource& src = sources[at];
            if (src.clear()) continue;
            uint8_t* row = s.rgba + s.stride * size_t(y);
            const Window h = anyHides ? scratch.hidden[at] : Window{};
            const Window own = p.hides ? scratch.own[at] : Window{};
            if (h.empty() || h.x1 <= p.x0 || h.x0 >= p.x1) {
                drawPiece(p, row, src, {p.x0, p.x1}, own, scratch);
                continue;
            }
            drawPiece(p, row, src, {p.x0, std::min(h.x0, p.x1)}, own, scratch);
            drawPiece(p, row, src, {std::max(h.x1, p.x0), p.x1}, own, scratch);
        }
    }
}

// A clear, or an opaque copy without modulation over the whole target along the axes.
bool replacesEveryPixel(const Prepared& p, const Surface& s) {
    if (p.path == Path::Clear) return true;
    bool whole = p.x0 == 0 && p.y0 == 0 && p.x1 == s.width && p.y1 == s.height;
    bool copies = p.mode == Mode::Copy && (p.tex ? p.plainCopy : p.m.b == 0 && p.m.c == 0);
    return whole && copies && p.path != Path::Affine;
}

// Whether the command's result is opaque wherever the texels it filters are (opaqueWindow).
bool hidesBelow(const Prepared& p, const DrawCommand& c) {
    if (c.blend != kBlendNormal || c.color.a != 255) return false;
    if (!p.tex) return p.path == Path::Solid && p.m.b == 0 && p.m.c == 0;
    if (!p.spans) return false;
    switch (p.path) {
    case Path::Direct:
    case Path::Vertical:
    case Path::Mirrored:
    case Path::Shifted:
        return true;
    case Path::Axis:
        return p.m.a > 0;
    default:
        return false;
    }
}

// Below this many touched pixels a second thread costs more than it saves.
constexpr int64_t kThreadingMinPixels = 200000;

void drawList(const DrawList& list, const Surface& target, int threads, Isa isa) {
    if (!target.rgba || target.width <= 0 || target.height <= 0 || list.empty()) return;
    std::vector<Prepared> cmds;
    cmds.reserve(list.commands.size());
    int64_t work = 0;
    bool anyHides = false;
    for (const DrawCommand& c : list.commands) {
        Prepared p;
        if (!prepare(c, target, isa, p)) continue;
        p.row = rowFnFor(p.path);
        p.hides = hidesBelow(p, c);
        if (p.hides && p.path == Path::Axis) p.columns.indexColumns(p.cx0, p.cx1);
        if (p.hides) {
            p.copyPlain = c.color == Premul{};
            p.copy = p.copyPlain ? blendFnFor<false>(Mode::Copy, isa)
                                 : blendFnFor<true>(Mode::Copy, isa);
        }
        anyHides = anyHides || p.hides;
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
        for (int b = 0; b < bands; ++b) runBand(cmds, anyHides, target, b, scratch);
        return;
    }
    parallelFor(bands, threads, [&](int band) {
        thread_local Scratch scratch;
        scratch.reserve(target.width);
        runBand(cmds, anyHides, target, band, scratch);
    });
}

} // namespace

#ifdef ENGINE_COMPOSITOR_PORTABLE
void executeDrawListPortable(const DrawList& list, const Surface& target, int threads) {
    drawList(list, target, threads, Isa::Portable);
}
#else
namespace {

// What this processor has, asked on first use, not at start-up, so that code run before this
// file's initialisers (a benchmark's registration, say) gets the same answer.
Isa processorInstructions() {
#ifdef ENGINE_X86_PATHS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Isa::Avx2;
    if (__builtin_cpu_supports("ssse3")) return Isa::Ssse3;
#endif
#ifdef ENGINE_HAS_PORTABLE_COPY
    return Isa::Sse2;
#else
    return Isa::Portable;
#endif
}

constexpr Isa kEveryIsa[] = {Isa::Portable, Isa::Sse2, Isa::Ssse3, Isa::Avx2};

// The best this processor has, lowered by NAILSPA_SIMD; a value that is not a name, or names
// more than the processor has, is said in one line on standard error and not followed.
Isa chosenInstructions() {
    const Isa best = processorInstructions();
    const char* asked = std::getenv("NAILSPA_SIMD");
    if (!asked || !*asked) return best;
    Isa isa;
    if (!parseInstructions(asked, isa)) {
        std::fprintf(stderr,
                     "NAILSPA_SIMD=%s: not one of avx2, ssse3, sse2, portable; drawing with %s\n",
                     printable(asked).c_str(), instructionsName(best));
        return best;
    }
    if (isa > best) {
        std::fprintf(stderr, "NAILSPA_SIMD=%s: this processor has at most %s; drawing with %s\n",
                     asked, instructionsName(best), instructionsName(best));
        return best;
    }
    return isa;
}

} // namespace

const char* instructionsName(Instructions isa) {
    switch (isa) {
    case Isa::Portable:
        return "portable";
    case Isa::Sse2:
#ifdef ENGINE_SIMD128
        return "simd128";
#else
        return "sse2";
#endif
    case Isa::Ssse3:
        return "ssse3";
    case Isa::Avx2:
        return "avx2";
    }
    return "portable";
}

bool parseInstructions(std::string_view name, Instructions& out) {
    for (Isa isa : kEveryIsa)
        if (name == instructionsName(isa)) return out = isa, true;
    return false;
}

bool processorHas(Instructions isa) {
    static const Isa best = processorInstructions();
    return isa <= best;
}

Instructions compositorInstructions() {
    static const Isa chosen = chosenInstructions();
    return chosen;
}

void executeDrawList(const DrawList& list, const Surface& target, int threads, Instructions isa) {
    assert(processorHas(isa) && "draw only with instructions processorHas() says this one has");
#ifdef ENGINE_HAS_PORTABLE_COPY
    if (isa == Isa::Portable) return executeDrawListPortable(list, target, threads);
#endif
    drawList(list, target, threads, isa);
}

void executeDrawList(const DrawList& list, const Surface& target, int threads) {
    executeDrawList(list, target, threads, compositorInstructions());
}

void executeDrawList(const DrawList& list, const Surface& target) {
    executeDrawList(list, target, renderThreads());
}

void executeDrawList(const DrawList& list, Texture& target) {
    if (target.empty()) return;
    Surface s{target.mutableData(), target.width(), target.height(), size_t(target.width()) * 4};
    executeDrawList(list, s);
}

#endif // ENGINE_COMPOSITOR_PORTABLE

} // namespace engine
