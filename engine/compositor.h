// The software renderer: executes a DrawList into premultiplied RGBA8 pixels.
//
// Target pixels: row y holds target y (row 0 = bottom), so a render target's texture is drawn
// into as it is stored. Pixel (x, y) is covered by a quad when its centre (x + 0.5, y + 0.5)
// lies inside the transformed quad; sampling is bilinear, clamped to the edges of the source
// rectangle. Commands run in list order; each pixel's result depends only on that pixel, so the
// work is split into bands of rows, optionally over several threads, with identical results.
#pragma once

#include "engine/draw_list.h"
#include "engine/texture.h"
#include "engine/thread_pool.h"

#include <cstddef>
#include <cstdint>

namespace engine {

struct Surface {
    uint8_t* rgba = nullptr; // premultiplied RGBA8, row 0 = bottom
    int width = 0, height = 0;
    size_t stride = 0; // bytes per row
};

// Runs every command of `list` into `target`, in bands of rows over up to `threads` threads
// (thread_pool.h; the default is renderThreads()).
void executeDrawList(const DrawList& list, const Surface& target, int threads);
void executeDrawList(const DrawList& list, const Surface& target);
// Into a texture's pixels (a render target's, stored bottom row first).
void executeDrawList(const DrawList& list, Texture& target);

} // namespace engine
