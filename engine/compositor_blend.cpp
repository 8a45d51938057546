// Blending a span of source pixels over the target's, with the command's colour modulation
// folded in: one function per mode, chosen once per command.
#include "engine/compositor_paths.h"

#include <cstring>

namespace engine::ENGINE_COMPOSITOR_NS {

namespace {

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

} // namespace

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

template BlendFn blendFnFor<false>(Mode m, Isa isa);
template BlendFn blendFnFor<true>(Mode m, Isa isa);

} // namespace engine::ENGINE_COMPOSITOR_NS
