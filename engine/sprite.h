// Sprite: a node that shows a rectangle of a texture.
//
// Content size = the rectangle's size (1 texel = 1 design unit); anchor (0.5, 0.5), so the
// position is where the picture's centre lands. Texel row 0 of the rectangle is shown at the top.
// Flipping mirrors the picture inside the sprite's own box; transform, box and children are
// unchanged. Tint and opacity modulate the picture (premultiplied: tint * opacity).
// A sprite whose picture could not be loaded is valid and empty (size 0) and draws nothing.
#pragma once

#include "engine/draw_list.h"
#include "engine/node.h"
#include "engine/texture.h"

#include <string>

namespace engine {

class Sprite : public Node {
public:
    // No picture (size 0).
    static Sprite* create();
    // A picture file through the texture cache (asset search path or absolute path).
    static Sprite* create(const std::string& file);
    // The whole texture, or a rectangle of it in texels (row 0 first, see texture.h).
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);

    // Replaces the picture by file name; the sprite takes the new picture's full size.
    // Returns false when it could not be loaded (the sprite is then empty).
    bool setTexture(const std::string& file);
    // Replaces the picture; the sprite takes the texture's full size.
    void setTexture(Texture* texture);
    void setTexture(Texture* texture, const Rect& rect);
    Texture* texture() const { return texture_.get(); }
    // Shows another rectangle of the same texture; content size = rectangle size.
    void setTextureRect(const Rect& rect);
    Rect textureRect() const { return rect_; }

    void setFlippedX(bool flip) { flipX_ = flip; }
    void setFlippedY(bool flip) { flipY_ = flip; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc blendFunc() const { return blend_; }

    // Frame animations swap whole textures.
    Ref* displayedFrame() const override { return texture_.get(); }
    void setDisplayedFrame(Ref* frame) override;

    void draw(DrawContext& ctx, const Affine& toTarget) override;

protected:
    Sprite();

private:
    Ptr<Texture> texture_;
    Rect rect_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_ = kBlendNormal;
};

} // namespace engine
