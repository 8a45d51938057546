// The compositor's shortcuts against what they stand for: what an unscaled opaque layer claims
// to hide, and the byte fill of solid colours.
#include "tests/support/engine_support.h"

#include "engine/compositor.h"
#include "engine/ref.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;

namespace {

using Shortcuts = test_support::FreshEngine;

std::vector<uint8_t> drawn(const DrawList& list, int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    executeDrawList(list, Surface{px.data(), w, h, size_t(w) * 4}, 1);
    return px;
}

// An opaque layer at scale 1 (whole-texel, row-filtered, mirrored and shifted placements) over
// a lower one: the lower layer may be skipped only where every texel the upper one filters is
// opaque. Its rows hold a clear texel, an opaque run, then a translucent and a clear texel, so
// the pixel past the run that reads the run's last texel and the translucent one is not opaque.
// Each pixel must be the layer over what lay below, src + dst * (255 - src alpha) / 255 rounded,
// from the two drawn alone (drawing both at once or one by one takes the same shortcut).
TEST_F(Shortcuts, UnscaledOpaqueLayerHidesOnlyWhatItsOpaqueTexelsCover) {
    const int tw = 12, th = 6;
    std::vector<uint8_t> texels(size_t(tw) * th * 4, 0);
    for (int y = 0; y < th; ++y)
        for (int x = 1; x < tw - 1; ++x) {
            uint8_t* p = &texels[(size_t(y) * tw + x) * 4];
            const uint8_t a = x == tw - 2 ? 60 : 255;
            p[0] = uint8_t(a * (x % 3) / 2), p[1] = uint8_t(a * (y % 2)), p[2] = a / 3, p[3] = a;
        }
    Texture* layer = Texture::createWithPixels(tw, th, std::move(texels));
    struct Case {
        float dx, dy;
        bool flipX;
    };
    const Case cases[] = {{0, 0, false},    {0, 0.4f, false},     {0.25f, 0, false},
                          {0.5f, 0, false}, {0.75f, 0.4f, false}, {0, 0, true},
                          {0, 0.4f, true},  {0.25f, 0, true},     {0.6f, 0.7f, true}};
    const int w = 24, h = 12;
    for (const Case& c : cases) {
        DrawList below, above;
        DrawContext under(below), over(above);
        under.clear({10, 20, 30, 255});
        under.drawColor(Rect(0, 0, float(w), float(h)), Affine{}, modulateColor({0, 250, 40}, 255));
        over.drawTexture(layer, Rect(0, 0, tw, th), Rect(0, 0, tw, th),
                         Affine::translation(5 + c.dx, 3 + c.dy), Premul{}, kBlendNormal, c.flipX);
        DrawList both = below;
        both.commands.push_back(above.commands[0]);
        const std::vector<uint8_t> got = drawn(both, w, h), dst = drawn(below, w, h),
                                   src = drawn(above, w, h);
        for (size_t i = 0; i < got.size(); ++i) {
            const int want = src[i] + (2 * dst[i] * (255 - src[i | 3]) + 255) / 510;
            ASSERT_EQ(int(got[i]), want)
                << "layer at +" << c.dx << ", +" << c.dy << (c.flipX ? " mirrored" : "")
                << ": pixel (" << i / 4 % w << ", " << i / 4 / w << ") channel " << i % 4;
        }
    }
}

// Solid colours, cleared and drawn as quads (opaque or not, over a background), store their
// four bytes; one whose bytes are all alike may be filled byte by byte, no other.
TEST_F(Shortcuts, SolidFillsStoreEachChannel) {
    const Premul colours[] = {{200, 200, 78, 200}, {200, 78, 200, 200}, {78, 200, 200, 200},
                              {255, 255, 0, 255},  {0, 0, 0, 0},        {255, 255, 255, 255},
                              {90, 90, 90, 90}};
    const int w = 9, h = 3;
    for (const Premul& k : colours) {
        for (bool quad : {false, true}) {
            DrawList list;
            DrawContext ctx(list);
            DrawCommand clear;
            clear.kind = DrawCommand::Kind::Clear;
            clear.color = quad ? Premul{0, 0, 0, 0} : k;
            ctx.add(clear);
            if (quad) ctx.drawColor(Rect(0, 0, float(w), float(h)), Affine{}, k);
            const std::vector<uint8_t> px = drawn(list, w, h);
            for (size_t i = 0; i < px.size(); i += 4) {
                const uint8_t want[4] = {k.r, k.g, k.b, k.a};
                ASSERT_EQ(std::memcmp(&px[i], want, 4), 0)
                    << (quad ? "quad " : "clear ") << int(k.r) << " " << int(k.g) << " " << int(k.b)
                    << " " << int(k.a) << ": pixel " << i / 4 << " holds " << int(px[i]) << " "
                    << int(px[i + 1]) << " " << int(px[i + 2]) << " " << int(px[i + 3]);
            }
        }
    }
}

} // namespace
