// Display lists: what nodes queue when they draw, executed later by the compositor.
//
// A node draws by appending commands to a DrawContext in Node::draw(ctx, toTarget). Nothing is
// rasterised then; the owner of the list (the frame, or a render target) executes it when the
// renderer is flushed. Target pixels: (0, 0) is the bottom left, y up, 1 design unit = 1 pixel.
//
// Textured quad (sprites, labels, particles):
//   ctx.drawTexture(texture, src, quad, toTarget, colour, blend, flipX, flipY)
//  - texture: the picture (retained by the command). Empty textures draw nothing.
//  - src: source rectangle in TEXELS: origin = (column, stored row) of its first texel, size in
//    texels. Texel row 0 is shown at the TOP of the quad (see texture.h for row order).
//  - quad: the rectangle in the node's own space that shows src, usually (0,0)-(contentSize).
//  - toTarget: node space -> target pixels (the toTarget passed to draw()).
//  - colour: PREMULTIPLIED modulate colour, usually modulateColor(tint, opacity) =
//    (r*o/255, g*o/255, b*o/255, o); each texel is multiplied by colour / 255 per channel.
//  - blend: the (source, destination) factor pair.
//  - flipX / flipY mirror the picture inside the quad; geometry is unchanged.
// Sampling is bilinear with clamping to the edges of src. A pixel is covered when its centre
// lies inside the transformed quad.
//
// Untextured quad (the fade overlay, solid panels):
//   ctx.drawColor(quad, toTarget, colour, blend)   // colour premultiplied, as above
//
// Clear (a render target's begin-with-clear): ctx.clear(straightColour) replaces every pixel.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

// Blend factors, as a fixed-function GPU names them.
enum class BlendFactor : uint8_t {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha,
};

// Maps the numeric GL constants used by particle descriptions (0, 1, 0x300..0x307) to factors;
// unknown values give `fallback`.
BlendFactor blendFactorFromGL(int value, BlendFactor fallback);

// result = src * src factor + dst * dst factor, per channel (premultiplied colours).
struct BlendFunc {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
    constexpr bool operator==(const BlendFunc&) const = default;
};

// Premultiplied "over": the default for every node.
constexpr BlendFunc kBlendNormal{BlendFactor::One, BlendFactor::OneMinusSrcAlpha};
// Erases the destination under opaque source pixels.
constexpr BlendFunc kBlendEraseAlpha{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha};
// Scales each destination channel by one minus the source's (alpha by one minus source alpha).
constexpr BlendFunc kBlendEraseColor{BlendFactor::Zero, BlendFactor::OneMinusSrcColor};
// Additive, as glowing particles use it.
constexpr BlendFunc kBlendAdditive{BlendFactor::SrcAlpha, BlendFactor::One};

// Premultiplied RGBA8 colour.
struct Premul {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Premul&) const = default;
};

// tint * opacity, premultiplied: (r*o/255, g*o/255, b*o/255, o), rounded.
constexpr Premul modulateColor(Color3 tint, uint8_t opacity) {
    auto mul = [](unsigned x, unsigned y) { return uint8_t((x * y + 127) / 255); };
    return {mul(tint.r, opacity), mul(tint.g, opacity), mul(tint.b, opacity), opacity};
}
// A straight-alpha colour, premultiplied.
constexpr Premul premultiply(Color4 c) {
    return modulateColor({c.r, c.g, c.b}, c.a);
}

struct DrawCommand {
    enum class Kind : uint8_t { Quad, Clear };
    Kind kind = Kind::Quad;
    Ptr<Texture> texture; // null for a solid-colour quad
    Rect src;             // texels
    Rect quad;            // node space
    Affine toTarget;
    Premul color; // modulate (textured) or fill (solid), premultiplied
    BlendFunc blend = kBlendNormal;
    bool flipX = false, flipY = false;
};

// Where a command samples: target pixel centre (x, y) -> texel (u, v) = (a*x + c*y + tx,
// b*x + d*y + ty), texel centres at whole numbers plus one half; a solid quad's "texels" are the
// unit square. Any renderer that draws a list maps it so.
struct TexelMap {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
// False when the command's transform cannot be inverted (it covers no pixel).
bool texelMapOf(const DrawCommand& cmd, TexelMap& out);

// Coverage along one axis: the pixels p in [clipLo, clipHi) whose centre maps inside [lo, hi),
// lo <= a * (p + 0.5) + b < hi, settled in double precision. Every renderer takes its pixels from
// here, so an edge on a pixel centre (an odd size centred on a whole number) falls on the same
// side in all of them. Inline: the compositor calls it once a row.
inline void coveredSpan(double a, double b, double lo, double hi, int clipLo, int clipHi, int& p0,
                        int& p1) {
    auto inside = [&](int p) {
        double t = a * (p + 0.5) + b;
        return t >= lo && t < hi;
    };
    if (a == 0) {
        bool all = b >= lo && b < hi;
        p0 = clipLo, p1 = all ? clipHi : clipLo;
        return;
    }
    double e0 = (lo - b) / a - 0.5, e1 = (hi - b) / a - 0.5;
    if (e0 > e1) std::swap(e0, e1);
    double lim0 = std::max(e0, double(clipLo) - 2), lim1 = std::min(e1, double(clipHi) + 2);
    if (lim0 > lim1) {
        p0 = p1 = clipLo;
        return;
    }
    int s = std::clamp(int(std::ceil(lim0)), clipLo, clipHi);
    int t = std::clamp(int(std::floor(lim1)) + 1, clipLo, clipHi);
    // Settle the ends with the exact test (rounding may put them one pixel off).
    while (s > clipLo && inside(s - 1)) --s;
    while (s < t && !inside(s)) ++s;
    while (t < clipHi && t > s && inside(t)) ++t;
    while (t > s && !inside(t - 1)) --t;
    p0 = s, p1 = std::max(s, t);
}

// An ordered list of commands; plain data, copyable, replayable.
struct DrawList {
    std::vector<DrawCommand> commands;
    bool empty() const { return commands.empty(); }
    void clear() { commands.clear(); }
};

// What Node::draw() receives. Appends to a list; does not own it.
class DrawContext {
public:
    explicit DrawContext(DrawList& list) : list_(&list) {}

    void drawTexture(Texture* texture, const Rect& src, const Rect& quad, const Affine& toTarget,
                     Premul color, BlendFunc blend = kBlendNormal, bool flipX = false,
                     bool flipY = false);
    void drawColor(const Rect& quad, const Affine& toTarget, Premul color,
                   BlendFunc blend = kBlendNormal);
    // Sets every pixel of the target to the colour (straight alpha; premultiplied on store).
    void clear(Color4 color);
    void add(DrawCommand command) { list_->commands.push_back(std::move(command)); }

    DrawList& list() { return *list_; }

private:
    DrawList* list_;
};

} // namespace engine
