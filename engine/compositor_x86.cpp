// The SSSE3 and AVX2 forms of the busiest passes, taken where the processor has them (asked at
// run time): the same bytes as the vector helpers' forms. x86 only; the plain-code build has none.
#include "engine/compositor_paths.h"

#include <cstring>

#ifdef ENGINE_X86_PATHS
namespace engine::ENGINE_COMPOSITOR_NS {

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

} // namespace engine::ENGINE_COMPOSITOR_NS
#endif
