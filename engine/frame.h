// Composing the running scene into a frame: design size, under the director's fade overlay.
//
// The frame is cleared to opaque black, the scene of Director::transition() is drawn, then a
// black quad of opacity `blackness` covers it. Queued render-target work runs first, so targets
// shown in the scene are up to date. Headless runs compose frames only for shots; the frame
// loop still calls flushRenderer() every frame (render_target.h).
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
    // Composes `scene` (may be null) into a width x height frame under the overlay.
    void compose(Node* scene, float blackness, int width, int height);
    // The last frame: premultiplied RGBA, bottom row first (opaque, so straight too).
    const Texture* pixels() const { return frame_.get(); }
    // The last frame, top row first.
    Image image() const;

private:
    Ptr<Texture> frame_;
    DrawList list_; // kept for its capacity; emptied after each frame so it holds no textures
};

// The list compose() runs for `scene` in a width x height frame: clear, scene, overlay.
void buildFrameList(Node* scene, float blackness, int width, int height, DrawList& out);
// The list of the director's current frame at its design size.
void buildFrameList(DrawList& out);

// One-shot: composes the director's current frame and returns it top row first.
Image composeFrame();

} // namespace engine
