// The software renderer: executes a DrawList into premultiplied RGBA8 pixels.
//
// Target pixels: row y holds target y (row 0 = bottom), so a render target's texture is drawn
// into as it is stored. Pixel (x, y) is covered by a quad when its centre (x + 0.5, y + 0.5)
// lies inside the transformed quad; sampling is bilinear, clamped to the edges of the source
// rectangle, with weights rounded to 1/128 and the exact weighted sum of the 2 x 2 texels
// truncated to a byte (so every path gives the same value for a pixel). Commands run in list
// order; each pixel's result depends only on that pixel, so the work is split into bands of
// rows, optionally over several threads, with identical results.
//
// Each command takes the cheapest path that gives the general result (within one level):
// whole-texel copies, row filtering only, mirrored rows, shifted rows, any axis-aligned scale,
// and the general per-pixel path for rotations. Work that cannot change a pixel is skipped:
// commands whose colour is clear under a blend that keeps the destination for a clear source,
// the clear texels at the ends of each texel row (Texture::rowSpans), everything before a clear
// or an opaque copy of the whole target, and, per row, what a later layer drawn with the normal
// blend at full alpha covers with opaque texels. Written with GCC/Clang vector extensions, which
// become SSE2, NEON or WebAssembly SIMD128 instructions, or plain code without them; on x86 the
// busiest passes also have SSSE3 and AVX2 versions, taken where the processor has them. Every
// form gives the same bytes; the plain-code one is built into the same binary as well
// (compositor_portable.cpp), so that any level can be chosen at run time (Instructions).
#pragma once

#include "engine/draw_list.h"
#include "engine/texture.h"
#include "engine/thread_pool.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

struct Surface {
    uint8_t* rgba = nullptr; // premultiplied RGBA8, row 0 = bottom
    int width = 0, height = 0;
    size_t stride = 0; // bytes per row
};

// The instruction sets the compositor has passes for, each level including those below it.
// Every level gives the same bytes. Portable: the plain-code form of every vector helper (what
// processors without SIMD run); Sse2: the vector helpers with SSE2 (SIMD128 in a WebAssembly
// build); Ssse3, Avx2: the busiest passes written for them, on x86.
enum class Instructions : uint8_t { Portable, Sse2, Ssse3, Avx2 };
// "portable", "sse2" ("simd128" in a WebAssembly build), "ssse3", "avx2".
const char* instructionsName(Instructions isa);
bool parseInstructions(std::string_view name, Instructions& out);
// Whether this processor (and this build) can draw with `isa`.
bool processorHas(Instructions isa);
// What executeDrawList draws with unless told: the best this processor has, or a lower level
// named by the environment variable NAILSPA_SIMD (avx2, ssse3, sse2, portable). Read once; a
// name that is unknown or beyond this processor is said on standard error and not followed.
Instructions compositorInstructions();

// Runs every command of `list` into `target`, in bands of rows over up to `threads` threads
// (thread_pool.h; the default is renderThreads()), with `isa` (which processorHas).
void executeDrawList(const DrawList& list, const Surface& target, int threads, Instructions isa);
void executeDrawList(const DrawList& list, const Surface& target, int threads);
void executeDrawList(const DrawList& list, const Surface& target);
// Into a texture's pixels (a render target's, stored bottom row first).
void executeDrawList(const DrawList& list, Texture& target);

} // namespace engine
