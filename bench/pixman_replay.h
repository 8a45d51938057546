// The peer renderer of the benchmarks: a display list drawn with pixman, on pixman's fastest
// path for the same output.
//
// What pixman is given, per command:
//  - the same bytes labelled PIXMAN_a8r8g8b8 (our RGBA in memory is its BGRA: compositing
//    treats the channels alike, so only solid colours swap red and blue), PIXMAN_x8r8g8b8 where
//    the texture is opaque (its OVER is then a copy) and it is blitted or filtered. Its SSSE3
//    bilinear iterator and its transformed-sprite fast paths exist for those formats only;
//  - for a filtered quad mirrored along x, a mirrored copy of its source rectangle, made on
//    first use and kept, drawn with the x scale turned positive (every fast scaled path of pixman
//    needs one) where the weights come out the same (mirroredOffset in the .cpp); nearest-texel
//    placements read the source itself (neither form measured faster there);
//  - the source rectangle as an image of its own, so that sampling stops at its edges as ours
//    does; REPEAT_PAD (clamped edges, as ours) for axis-aligned quads composed over exactly the
//    pixels whose centres they cover, REPEAT_NONE over the box of rotated ones;
//  - no transform and no filter for whole-pixel placements (a plain blit), NEAREST when the
//    transform is a whole-pixel translation, else BILINEAR;
//  - opacity as a solid alpha mask, a tint (colour unlike its alpha) through a scratch image
//    (pixman has no per-channel modulate-then-over in one call);
//  - (one, 1 - src alpha) as OVER, (zero, 1 - src alpha) as OUT_REVERSE, (zero, 1 - src colour)
//    as OUT_REVERSE of white through the source as a component-alpha mask, (one, one) as ADD.
//    Other pairs are counted in `unsupported` and skipped.
// One thread, like ours in the comparisons.
#pragma once

#ifdef NAILSPA_HAVE_PIXMAN
#include "engine/draw_list.h"

#include <pixman.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

class PixmanReplay {
public:
    PixmanReplay() = default;
    PixmanReplay(const PixmanReplay&) = delete;
    PixmanReplay& operator=(const PixmanReplay&) = delete;
    ~PixmanReplay();

    // Draws every command of `list` into `pixels` (RGBA8, premultiplied, width * 4 a row).
    void run(const engine::DrawList& list, uint8_t* pixels, int width, int height);

    int unsupported = 0;
    // The sources made for pixman so far: mirrored copies and their bytes, and opaque images.
    int mirroredCopies = 0, opaqueSources = 0;
    size_t copyBytes = 0;

private:
    using Key = std::tuple<const engine::Texture*, int, int, int, int, bool, bool>;
    pixman_image_t* source(const engine::Texture* t, int x, int y, int w, int h, bool mirrored,
                           bool opaque);
    pixman_image_t* scratch(int w, int h);

    std::map<Key, pixman_image_t*> sources_;
    std::map<Key, std::vector<uint32_t>> copies_; // the mirrored sources' pixels
    std::vector<uint32_t> scratchPixels_;
    pixman_image_t* scratch_ = nullptr;
    int scratchW_ = 0, scratchH_ = 0;
};
#endif
