#include "engine/frame.h"

#include "engine/compositor.h"
#include "engine/director.h"
#include "engine/render_target.h"

#include <algorithm>
#include <cmath>

namespace engine {

void buildFrameList(Node* scene, float blackness, int width, int height, DrawList& out) {
    out.clear();
    DrawContext ctx(out);
    ctx.clear({0, 0, 0, 255});
    if (scene) scene->visit(ctx, Affine::identity());
    float k = std::clamp(blackness, 0.0f, 1.0f);
    if (k > 0) {
        uint8_t a = uint8_t(std::lround(k * 255));
        ctx.drawColor(Rect{0, 0, float(width), float(height)}, Affine::identity(),
                      Premul{0, 0, 0, a});
    }
}

void buildFrameList(DrawList& out) {
    Director& d = Director::instance();
    TransitionState t = d.transition();
    Size s = d.designSize();
    buildFrameList(t.scene, t.blackness, int(std::lround(s.width)), int(std::lround(s.height)),
                   out);
}

void FrameComposer::compose() {
    Director& d = Director::instance();
    TransitionState t = d.transition();
    Size s = d.designSize();
    compose(t.scene, t.blackness, int(std::lround(s.width)), int(std::lround(s.height)));
}

void FrameComposer::compose(Node* scene, float blackness, int width, int height) {
    flushRenderer();
    if (width <= 0 || height <= 0) return;
    if (!frame_ || frame_->width() != width || frame_->height() != height)
        frame_ = Texture::create(width, height);
    buildFrameList(scene, blackness, width, height, list_);
    executeDrawList(list_, *frame_);
    list_.clear();
}

Image FrameComposer::image() const {
    return frame_ ? imageFromRows(bottomFirstRows(*frame_)) : Image{};
}

Image composeFrame() {
    FrameComposer c;
    c.compose();
    return c.image();
}

} // namespace engine
