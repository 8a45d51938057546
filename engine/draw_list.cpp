/*
 * Records draw calls as commands and works out where a recorded quad samples its texture. The
 * DrawContext methods filter out quads that can't show anything and append the rest in call order;
 * texelMapOf later turns a command's rectangles, flips and transform into one target-to-texel map.
 */
#include "engine/draw_list.h"

#include <cmath>

namespace engine {

// A table rather than an offset from 0x300, because GL numbers the destination alpha pair before
// the destination colour pair and the enum does the reverse.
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

bool texelMapOf(const DrawCommand& cmd, TexelMap& out) {
    const Affine& t = cmd.toTarget;
    // Zero when the transform flattens the quad, such as a scale of 0 on one axis.
    const double det = double(t.a) * t.d - double(t.b) * t.c;
    if (det == 0 || !std::isfinite(det)) return false;
    // Target -> node.
    const TexelMap inv{t.d / det,
                       -t.b / det,
                       -t.c / det,
                       t.a / det,
                       (double(t.c) * t.ty - double(t.d) * t.tx) / det,
                       (double(t.b) * t.tx - double(t.a) * t.ty) / det};
    // Node -> texel: the quad onto the source rectangle, stored rows bottom up.
    const Rect& q = cmd.quad;
    // Without a texture the unit square stands in for the source rectangle.
    double sx = 0, sy = 0, sw = 1, sh = 1;
    if (cmd.texture) {
        sx = cmd.src.origin.x, sy = cmd.src.origin.y;
        sw = cmd.src.size.width, sh = cmd.src.size.height;
    }
    // Example: src x 10, width 50 on a quad from 0 to 100 gives ku = 0.5. Unflipped, u = 10 + 0.5x
    // runs from 10 to 60; flipped, u = 60 - 0.5x runs back.
    const double ku = sw / q.size.width, kv = sh / q.size.height;
    const double lu = cmd.flipX ? -ku : ku;
    const double lut =
        cmd.flipX ? sx + (double(q.origin.x) + q.size.width) * ku : sx - q.origin.x * ku;
    // Node y points up while texel row 0 is at the top, so v falls as y rises unless flipY is set.
    const double lv = cmd.flipY ? kv : -kv;
    const double lvt = cmd.flipY ? sy - q.origin.y * kv : sy + sh + double(q.origin.y) * kv;
    out = TexelMap{lu * inv.a, lv * inv.b,        lu * inv.c,
                   lv * inv.d, lu * inv.tx + lut, lv * inv.ty + lvt};
    // Also catches a quad of zero size, whose division above gives infinity or NaN.
    for (double v : {out.a, out.b, out.c, out.d, out.tx, out.ty})
        if (!std::isfinite(v)) return false;
    return true;
}

void DrawContext::drawTexture(Texture* texture, const Rect& src, const Rect& quad,
                              const Affine& toTarget, Premul color, BlendFunc blend, bool flipX,
                              bool flipY) {
    if (!texture || texture->empty() || src.size.width <= 0 || src.size.height <= 0) return;
    // Only zero is refused; a negative size passes, as texelMapOf can divide by it.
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
