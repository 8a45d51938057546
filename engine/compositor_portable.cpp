// The compositor once more, every vector helper in its plain-code form, for
// executeDrawList(..., Instructions::Portable): where the main build uses SSE2 or SIMD128, the
// code that processors without them run is drawn with (and checked) in the same binary. The
// SSSE3 and AVX2 passes (compositor_x86.cpp) have no plain-code form.
#if defined(__SSE2__) || defined(__wasm_simd128__)
#define ENGINE_COMPOSITOR_PORTABLE 1
#include "engine/compositor.cpp"
#include "engine/compositor_blend.cpp"
#include "engine/compositor_general.cpp"
#include "engine/compositor_hidden.cpp"
#include "engine/compositor_rows.cpp"
#endif
