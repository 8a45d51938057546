// The compositor's lanes: the vector helpers and the bilinear arithmetic every pass is written
// with (internal to the compositor's files, engine/compositor*.cpp).
//
// The compositor is also built a second time, by compositor_portable.cpp, with
// ENGINE_COMPOSITOR_PORTABLE set: every vector helper then takes its plain-code form (what
// processors without SSE2 or SIMD128 run), so that this binary can draw with it too. Each build
// has its own namespace (ENGINE_COMPOSITOR_NS), since the two hold the same names.
#pragma once

#include "engine/compositor.h"

#include <cstdint>
#include <cstring>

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
// Whether compositor_portable.cpp holds a plain-code copy (else the main build is the plain code).
#if defined(ENGINE_SSE2) || defined(ENGINE_SIMD128)
#define ENGINE_HAS_PORTABLE_COPY 1
#endif
#ifdef ENGINE_COMPOSITOR_PORTABLE
#define ENGINE_COMPOSITOR_NS compositor_portable
#else
#define ENGINE_COMPOSITOR_NS compositor_main
#endif

namespace engine::ENGINE_COMPOSITOR_NS {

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

} // namespace engine::ENGINE_COMPOSITOR_NS
