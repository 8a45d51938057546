/*
 * Shows a rectangle of a texture as a node. The ways to set a picture all end in setTextureRect(),
 * which makes the content size follow the rectangle, and draw() maps that rectangle onto the
 * content box.
 */
#include "engine/sprite.h"

#include <new>

namespace engine {

Sprite::Sprite() {
    anchor_ = {0.5f, 0.5f};
}

Sprite* Sprite::create() {
    return initialised(new (std::nothrow) Sprite());
}

Sprite* Sprite::create(const std::string& file) {
    Sprite* s = create();
    if (s) s->setTexture(file);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    Sprite* s = create();
    if (s) s->setTexture(texture);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    Sprite* s = create();
    if (s) s->setTexture(texture, rect);
    return s;
}

bool Sprite::setTexture(const std::string& file) {
    Texture* t = TextureCache::instance().addImage(file);
    // Set even when loading failed: the empty texture replaces the old picture, and the sprite
    // shrinks to size 0.
    setTexture(t);
    return !t->empty();
}

void Sprite::setTexture(Texture* texture) {
    setTexture(texture, texture ? Rect{Vec2{}, texture->size()} : Rect{});
}

void Sprite::setTexture(Texture* texture, const Rect& rect) {
    texture_ = texture;
    setTextureRect(rect);
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setDisplayedFrame(Ref* frame) {
    // A null frame or one that is not a texture fails the cast and leaves the current picture in
    // place.
    if (auto* t = dynamic_cast<Texture*>(frame)) setTexture(t);
}

void Sprite::draw(DrawContext& ctx, const Affine& toTarget) {
    if (!texture_ || texture_->empty()) return;
    ctx.drawTexture(texture_.get(), rect_, Rect{Vec2{}, contentSize_}, toTarget,
                    modulateColor(color_, opacity_), blend_, flipX_, flipY_);
}

} // namespace engine
