// Captured display lists: the lists the renderer ran for one frame, written to a folder and read
// back, so that real frames can be replayed (benchmarks, comparisons) without the game.
//
// A folder holds `lists.txt` and one PNG per texture (its stored rows, straight colour, which
// reads back to the same premultiplied pixels). lists.txt, one record a line:
//   nailspa-capture 1
//   texture ID W H FILE
//   list NAME W H INITIAL                 (INITIAL: texture ID of the target's pixels before
//                                          the list ran, or - for none)
//   clear R G B A                         (premultiplied)
//   quad TEX sx sy sw sh qx qy qw qh a b c d tx ty R G B A SRC DST FLIPX FLIPY
//                                         (TEX: texture ID, or - for a solid quad; SRC and
//                                          DST: BlendFactor numbers)
//   end                                   (closes the list)
// Lists are in the order they ran; a frame's list is the last. Textures hold their pixels as
// they were when the capture was written (a target drawn into twice shows its final state).
#pragma once

#include "engine/draw_list.h"
#include "engine/ref.h"
#include "engine/texture.h"

#include <string>
#include <vector>

namespace engine {

struct CapturedList {
    std::string name; // "frame", "target 1", ...
    int width = 0, height = 0;
    Ptr<Texture> initial; // the target's pixels before the list ran; null: none kept
    DrawList list;
};

struct Capture {
    std::vector<CapturedList> lists;
};

// Writes the capture into `folder` (created if missing). False with `error` on failure.
bool saveCapture(const std::string& folder, const Capture& capture, std::string& error);
// Reads a capture written by saveCapture. False with `error` ("FILE:LINE: reason") on failure.
bool loadCapture(const std::string& folder, Capture& capture, std::string& error);

} // namespace engine
