// Composing the running scene into a frame, under the director's fade overlay.
//
// The frame is cleared to opaque black, the scene of Director::transition() is drawn, then a
// black quad of opacity `blackness` covers it. A frame has the design size (shots), or any pixel
// size such as the window's: the scene is then drawn through design units -> pixels scaled on
// each axis as the view maps them (exact fit), so a 2x window gets a sharp frame of its own
// pixels, not a stretched design-size one. Render targets keep their design-unit pixels. Queued
// render-target work runs first, so targets shown in the scene are up to date. Headless runs
// compose frames only for shots; the frame loop still calls flushRenderer() every frame
// (render_target.h).
#pragma once

#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class FrameComposer {
public:
    // Composes the director's current frame at its design size.
    void compose();
    // Composes the director's current frame at width x height pixels (the window's).
    void compose(int width, int height);
    // Composes `scene` (may be null) into a width x height frame under the overlay, the design
    // area `design` stretched over it (a design of width x height draws 1:1).
    void compose(Node* scene, float blackness, Size design, int width, int height);
    void compose(Node* scene, float blackness, int width, int height) {
        compose(scene, blackness, Size(float(width), float(height)), width, height);
    }
    // The last frame: premultiplied RGBA, bottom row first (opaque, so straight too).
    const Texture* pixels() const { return frame_.get(); }
    // The last frame, top row first.
    Image image() const;

private:
    Ptr<Texture> frame_;
    DrawList list_; // kept for its capacity; emptied after each frame so it holds no textures
};

// Design units -> pixels of a width x height frame showing the design area (exact fit).
Affine frameView(Size design, int width, int height);
// The list compose() runs: clear, `scene` through `view`, the overlay over the design area.
void buildFrameList(Node* scene, float blackness, Size design, const Affine& view, DrawList& out);
// The list of the director's current frame at its design size.
void buildFrameList(DrawList& out);

// One-shot: composes the director's current frame and returns it top row first, at the design
// size or, with a size, at that many pixels.
Image composeFrame();
Image composeFrame(int width, int height);

} // namespace engine
