#include "engine/draw_list.h"

namespace engine {

BlendFactor blendFactorFromGL(int value, BlendFactor fallback) {
    switch (value) {
    case 0:
        return BlendFactor::Zero;
    case 1:
        return BlendFactor::One;
    case 0x300:
        return BlendFactor::SrcColor;
    case 0x301:
        return BlendFactor::OneMinusSrcColor;
    case 0x302:
        return BlendFactor::SrcAlpha;
    case 0x303:
        return BlendFactor::OneMinusSrcAlpha;
    case 0x304:
        return BlendFactor::DstAlpha;
    case 0x305:
        return BlendFactor::OneMinusDstAlpha;
    case 0x306:
        return BlendFactor::DstColor;
    case 0x307:
        return BlendFactor::OneMinusDstColor;
    default:
        return fallback;
    }
}

void DrawContext::drawTexture(Texture* texture, const Rect& src, const Rect& quad,
                              const Affine& toTarget, Premul color, BlendFunc blend, bool flipX,
                              bool flipY) {
    if (!texture || texture->empty() || src.size.width <= 0 || src.size.height <= 0) return;
    if (quad.size.width == 0 || quad.size.height == 0) return;
    DrawCommand c;
    c.texture = texture;
    c.src = src;
    c.quad = quad;
    c.toTarget = toTarget;
    c.color = color;
    c.blend = blend;
    c.flipX = flipX;
    c.flipY = flipY;
    list_->commands.push_back(std::move(c));
}

void DrawContext::drawColor(const Rect& quad, const Affine& toTarget, Premul color,
                            BlendFunc blend) {
    if (quad.size.width == 0 || quad.size.height == 0) return;
    DrawCommand c;
    c.quad = quad;
    c.toTarget = toTarget;
    c.color = color;
    c.blend = blend;
    list_->commands.push_back(std::move(c));
}

void DrawContext::clear(Color4 color) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Clear;
    c.color = premultiply(color);
    list_->commands.push_back(std::move(c));
}

} // namespace engine
