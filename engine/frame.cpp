/*
 * Turns a scene and a fade level into a draw list, runs that list into a texture and keeps the
 * texture as the last frame. The shorter compose overloads fetch scene, fade and size from the
 * director and end in the one taking a scene, which gets its scale from frameView and its commands
 * from buildFrameList.
 */
#include "engine/frame.h"

#include "engine/compositor.h"
#include "engine/director.h"
#include "engine/render_target.h"

#include <algorithm>
#include <cmath>

namespace engine {

Affine frameView(Size design, int width, int height) {
    // An empty design area would divide by zero below. Otherwise a 960 x 640 design in a 1920 x
    // 1280 frame scales by 2 on both axes.
    if (design.width <= 0 || design.height <= 0) return Affine::identity();
    return Affine::scale(float(width) / design.width, float(height) / design.height);
}

void buildFrameList(Node* scene, float blackness, Size design, const Affine& view, DrawList& out) {
    out.clear();
    DrawContext ctx(out);
    ctx.clear({0, 0, 0, 255});
    if (scene) scene->visit(ctx, view);
    // Clamped first so the rounded alpha fits a byte: 0.5 gives 127.5, rounded to 128.
    float k = std::clamp(blackness, 0.0f, 1.0f);
    if (k > 0) {
        uint8_t a = uint8_t(std::lround(k * 255));
        ctx.drawColor(Rect{Vec2{}, design}, view, Premul{0, 0, 0, a});
    }
}

void buildFrameList(DrawList& out) {
    Director& d = Director::instance();
    TransitionState t = d.transition();
    buildFrameList(t.scene, t.blackness, d.viewDesignSize(), Affine::identity(), out);
}

void FrameComposer::compose() {
    Size s = Director::instance().viewDesignSize();
    compose(int(std::lround(s.width)), int(std::lround(s.height)));
}

void FrameComposer::compose(int width, int height) {
    Director& d = Director::instance();
    TransitionState t = d.transition();
    compose(t.scene, t.blackness, d.viewDesignSize(), width, height);
}

void FrameComposer::compose(Node* scene, float blackness, Size design, int width, int height) {
    // Comes before the size check, so queued work still runs when the frame has no pixels.
    flushRenderer();
    if (width <= 0 || height <= 0) return;
    // A size change replaces the texture, so don't keep a pointer from pixels() across calls.
    if (!frame_ || frame_->width() != width || frame_->height() != height)
        frame_ = Texture::create(width, height);
    buildFrameList(scene, blackness, design, frameView(design, width, height), list_);
    fetchHeldPixels(list_);
    executeDrawList(list_, *frame_);
    list_.clear();
}

Image FrameComposer::image() const {
    // Before the first frame there is no texture, and the result is a default Image.
    return frame_ ? imageFromRows(bottomFirstRows(*frame_)) : Image{};
}

Image composeFrame() {
    FrameComposer c;
    c.compose();
    return c.image();
}

Image composeFrame(int width, int height) {
    FrameComposer c;
    c.compose(width, height);
    return c.image();
}

} // namespace engine
