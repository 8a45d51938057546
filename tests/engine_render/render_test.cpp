// Compositing rules on tiny pictures: blend pairs, tint * opacity, flips, rotation, bilinear
// sampling, render-target orientation and own-transform drawing, banding.
#include "tests/support/engine_support.h"

#include "engine/compositor.h"
#include "engine/frame.h"
#include "engine/ref.h"
#include "engine/render_target.h"
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <random>

using namespace engine;

namespace {

using Px = std::array<int, 4>;

// A texture from rows given top row first (as a picture file stores them).
Texture* picture(int w, int h, std::vector<Px> px) {
    std::vector<uint8_t> rgba;
    for (const Px& p : px)
        for (int c : p) rgba.push_back(uint8_t(c));
    return Texture::createWithPixels(w, h, std::move(rgba));
}

// Pixel (x, y) of a target, y up from the bottom row.
Px at(const Texture* t, int x, int y) {
    const uint8_t* p = t->data() + (size_t(y) * t->width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void expectNear(Px got, Px want, int tolerance, const char* what) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c;
}

// Draws `node` into a fresh target cleared to `background` and returns the target.
RenderTarget* render(Node* node, int w, int h, Color4 background = {0, 0, 0, 0}) {
    RenderTarget* rt = RenderTarget::create(w, h);
    rt->beginWithClear(background);
    rt->drawNode(node);
    rt->end();
    flushRenderer();
    return rt;
}

using Render = test_support::FreshEngine;

TEST_F(Render, BlendPairsOnKnownPixels) {
    // Premultiplied source (100, 50, 0, 128) over destination (40, 80, 120, 200).
    struct Case {
        const char* name;
        BlendFunc blend;
        Px want;
    };
    const Case cases[] = {
        // dst * (1 - 128/255) = dst * 0.498
        {"normal", kBlendNormal, {100 + 20, 50 + 40, 0 + 60, 128 + 100}},
        {"erase under alpha", kBlendEraseAlpha, {20, 40, 60, 100}},
        // each channel times one minus the source's: 40*(155/255), 80*(205/255), 120, 200*(127/255)
        {"erase by colour", kBlendEraseColor, {24, 64, 120, 100}},
        // src * src alpha + dst
        {"additive", kBlendAdditive, {40 + 50, 80 + 25, 120, 255}},
        {"multiply", {BlendFactor::DstColor, BlendFactor::Zero}, {16, 16, 0, 100}},
        {"one one", {BlendFactor::One, BlendFactor::One}, {140, 130, 120, 255}},
        // Factors of the destination's alpha (200/255 and 55/255), on either side.
        {"src by dst alpha", {BlendFactor::DstAlpha, BlendFactor::Zero}, {78, 39, 0, 100}},
        {"src by one minus dst alpha, over dst",
         {BlendFactor::OneMinusDstAlpha, BlendFactor::One},
         {62, 91, 120, 228}},
        {"dst by its own alpha", {BlendFactor::Zero, BlendFactor::DstAlpha}, {31, 63, 94, 157}},
    };
    for (const Case& c : cases) {
        Sprite* s = Sprite::createWithTexture(picture(1, 1, {{100, 50, 0, 128}}));
        s->setPosition(0.5f, 0.5f);
        s->setBlendFunc(c.blend);
        RenderTarget* rt = RenderTarget::create(1, 1);
        uint8_t* d = rt->texture()->mutableData();
        d[0] = 40, d[1] = 80, d[2] = 120, d[3] = 200;
        rt->begin();
        rt->drawNode(s);
        rt->end();
        flushRenderer();
        expectNear(at(rt->texture(), 0, 0), c.want, 1, c.name);
    }
}

TEST_F(Render, TintTimesOpacityOnPremultipliedTexel) {
    Sprite* s = Sprite::createWithTexture(picture(1, 1, {{200, 100, 50, 200}}));
    s->setPosition(0.5f, 0.5f);
    s->setColor({255, 128, 0});
    s->setOpacity(128);
    // texel * (r*o, g*o, b*o, o) / 255^2
    expectNear(at(render(s, 1, 1)->texture(), 0, 0), {100, 25, 0, 100}, 1, "modulated");

    // Neither passes to children: a child of that sprite draws its own picture unchanged.
    Sprite* child = Sprite::createWithTexture(picture(1, 1, {{200, 100, 50, 200}}));
    child->setPosition(0.5f, 0.5f);
    s->addChild(child);
    s->setOpacity(0);
    expectNear(at(render(s, 1, 1)->texture(), 0, 0), {200, 100, 50, 200}, 0, "child");
    s->removeAllChildren();
}

TEST_F(Render, FlipsMirrorInsideTheBoxAndRotationIsClockwise) {
    const Px R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 255};
    // Picture rows top first: R G / B W.
    struct Case {
        bool flipX, flipY;
        float rotation;
        Px topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {false, false, 0, R, G, B, W},   {true, false, 0, G, R, W, B},
        {false, true, 0, B, W, R, G},    {false, false, 90, B, R, W, G},
        {false, false, -90, G, W, R, B},
    };
    for (const Case& c : cases) {
        Sprite* s = Sprite::createWithTexture(picture(2, 2, {R, G, B, W}));
        s->setPosition(1, 1);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        s->setRotation(c.rotation);
        const Texture* t = render(s, 2, 2)->texture();
        SCOPED_TRACE(testing::Message()
                     << "flipX " << c.flipX << " flipY " << c.flipY << " rotation " << c.rotation);
        expectNear(at(t, 0, 1), c.topLeft, 0, "top left");
        expectNear(at(t, 1, 1), c.topRight, 0, "top right");
        expectNear(at(t, 0, 0), c.bottomLeft, 0, "bottom left");
        expectNear(at(t, 1, 0), c.bottomRight, 0, "bottom right");
        if (c.rotation == 0) { // flips keep the box
            EXPECT_EQ(s->boundingBox(), Rect(0, 0, 2, 2));
        }
    }
}

TEST_F(Render, BilinearSamplingAtHalfPixelOffset) {
    Sprite* s = Sprite::createWithTexture(picture(2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}));
    s->setAnchorPoint({0, 0});
    s->setPosition(0.5f, 0); // pixel 1's centre falls between the two texels
    const Texture* t = render(s, 3, 1)->texture();
    expectNear(at(t, 1, 0), {128, 128, 128, 255}, 1, "between texels");
    // Scaled along one axis: the same mean at the seam.
    s->setPosition(0, 0);
    s->setScaleX(1.5f);
    t = render(s, 3, 1)->texture();
    expectNear(at(t, 1, 0), {128, 128, 128, 255}, 1, "scaled x");
}

TEST_F(Render, FastPathsMatchTheGeneralAffinePath) {
    // Axis-aligned placements take shortcuts; a rotation of 1e-4 degrees forces the general
    // per-pixel path, which must give the same picture.
    std::mt19937 rng(11);
    std::vector<Px> px(24 * 20);
    for (Px& p : px) {
        int a = int(rng() % 256);
        p = {int(rng() % (a + 1u)), int(rng() % (a + 1u)), int(rng() % (a + 1u)), a};
    }
    Texture* tex = picture(24, 20, px);
    struct Case {
        Vec2 position, scale;
        bool flipX, flipY;
    };
    const Case cases[] = {
        {{20, 20.6f}, {1, 1}, false, false},
        {{20, 20}, {1, 1}, false, false},
        {{20.3f, 20}, {1, 1}, false, true},
        {{20, 20.6f}, {1, 0.8f}, false, false},
        {{20.3f, 20.6f}, {1, 0.8f}, true, false},
        {{20.3f, 20.6f}, {1.5f, 0.8f}, false, false},
        {{19.7f, 21.2f}, {0.7f, 1.3f}, true, true},
        // Shrunk, the first pixel's centre just inside the left edge: its column is clamped,
        // the next pixel's is the same and the one after skips one.
        {{19.45f, 20.1f}, {0.75f, 0.75f}, false, false},
    };
    for (const Case& c : cases) {
        Sprite* s = Sprite::createWithTexture(tex);
        s->setPosition(c.position);
        s->setScale(c.scale.x, c.scale.y);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        s->setOpacity(200);
        const Texture* fast = render(s, 40, 40, {30, 60, 90, 255})->texture();
        s->setRotation(1e-4f);
        const Texture* general = render(s, 40, 40, {30, 60, 90, 255})->texture();
        int worst = 0;
        for (size_t i = 0; i < fast->byteSize(); ++i)
            worst = std::max(worst, std::abs(int(fast->data()[i]) - int(general->data()[i])));
        EXPECT_LE(worst, 2) << "at " << c.position.x << "," << c.position.y << " scale "
                            << c.scale.x << "," << c.scale.y;
    }
}

// Every fast path against the general one: mirrored (by flip and by negative scale), scaled
// (a 2x window's), shifted, clipped at each edge of the target; every blend pair; tinted; from a
// 1 x 1 picture, an odd 3 x 5 one and one with clear rows and columns (skipped on fast paths).
TEST_F(Render, FastPathsMatchTheGeneralPathForEveryBlendAndEdge) {
    std::mt19937 rng(3);
    auto random = [&](int w, int h, int clearBorder) {
        std::vector<Px> px(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool clear =
                    x < clearBorder || y < clearBorder || x >= w - clearBorder || y == h / 2;
                int a = clear ? 0 : int(rng() % 256);
                px[size_t(y) * w + x] = {int(rng() % (a + 1u)), int(rng() % (a + 1u)),
                                         int(rng() % (a + 1u)), a};
            }
        return picture(w, h, px);
    };
    Texture* textures[] = {random(1, 1, 0), random(3, 5, 0), random(17, 12, 3)};
    // Where the quad's edges fall: `at` plus `shift` from whole pixels (0: on pixel edges, the
    // copy paths; never 0.5, where an edge would pass through pixel centres and the slightest
    // rotation changes which pixels it covers).
    struct Place {
        Vec2 at, shift, scale;
        bool flipX;
    };
    const Place places[] = {
        {{20, 20}, {0, 0}, {-1, 1}, false},          {{20, 20}, {0.3f, 0}, {-1, 1}, false},
        {{20, 20}, {0.3f, 0.6f}, {-1, -1}, true},    {{20, 20}, {0, 0}, {2, 2}, false},
        {{20, 20}, {0.25f, 0.7f}, {-2, 2}, true},    {{0, 0}, {0.3f, 0.2f}, {1.5f, 1}, false},
        {{40, 40}, {0.6f, 0.4f}, {-1, 0.8f}, false}, {{-3, 20}, {0, 0.1f}, {2, 1}, false},
        {{20, 42}, {0.1f, 0}, {1, 1}, true},         {{41, -1}, {0.2f, 0.3f}, {-0.6f, 3}, false},
    };
    const BlendFunc blends[] = {kBlendNormal,
                                kBlendEraseAlpha,
                                kBlendEraseColor,
                                kBlendAdditive,
                                {BlendFactor::One, BlendFactor::One},
                                {BlendFactor::DstColor, BlendFactor::Zero},
                                {BlendFactor::One, BlendFactor::Zero}};
    for (Texture* tex : textures)
        for (const Place& c : places)
            for (BlendFunc blend : blends)
                for (bool tinted : {false, true}) {
                    Sprite* s = Sprite::createWithTexture(tex);
                    // Small pictures are shown four times larger, so that they cover pixels.
                    const float k = tex->width() < 4 ? 4 : 1;
                    const Vec2 half(tex->width() * std::fabs(c.scale.x) * k / 2,
                                    tex->height() * std::fabs(c.scale.y) * k / 2);
                    auto frac = [](float v) { return v - std::floor(v); };
                    s->setPosition(c.at.x + frac(half.x) + c.shift.x,
                                   c.at.y + frac(half.y) + c.shift.y);
                    s->setScale(c.scale.x * k, c.scale.y * k);
                    s->setFlippedX(c.flipX);
                    s->setBlendFunc(blend);
                    if (tinted) {
                        s->setColor({200, 90, 255});
                        s->setOpacity(180);
                    }
                    const Texture* fast = render(s, 40, 40, {30, 60, 90, 200})->texture();
                    s->setRotation(1e-4f);
                    const Texture* general = render(s, 40, 40, {30, 60, 90, 200})->texture();
                    int worst = 0;
                    for (size_t i = 0; i < fast->byteSize(); ++i)
                        worst = std::max(worst,
                                         std::abs(int(fast->data()[i]) - int(general->data()[i])));
                    EXPECT_LE(worst, 2)
                        << tex->width() << "x" << tex->height() << " at " << c.at.x << "+"
                        << c.shift.x << "," << c.at.y << "+" << c.shift.y << " scale " << c.scale.x
                        << "," << c.scale.y << " blend " << int(blend.src) << "," << int(blend.dst)
                        << " tinted " << tinted;
                }
}

// Scaled rows are filtered eight or four pixels at a time where the pixels' columns allow it
// and one by one elsewhere; rows of every length cut by the target's edge, magnified (columns
// repeat), shrunk (columns skip) and mirrored, over rows that hold clear, opaque and translucent
// runs (blended a block at a time), all against the general path.
TEST_F(Render, ScaledRowsMatchTheGeneralPathAtEveryLength) {
    std::mt19937 rng(5);
    const int tw = 96, th = 10;
    std::vector<Px> px(size_t(tw) * th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const int run = (x / 8 + y) % 3; // clear, opaque or translucent runs of eight
            const int a = run == 0 ? 0 : run == 1 ? 255 : int(rng() % 256);
            px[size_t(y) * tw + x] = {int(rng() % (a + 1u)), int(rng() % (a + 1u)),
                                      int(rng() % (a + 1u)), a};
        }
    Texture* tex = picture(tw, th, px);
    const float scales[] = {1.04f, 1.3f, 1.5f, 2, 3.7f, 0.93f, 0.6f, -1.3f};
    for (float sx : scales)
        for (int width = 40; width < 48; ++width)
            for (BlendFunc blend : {kBlendNormal, BlendFunc{BlendFactor::One, BlendFactor::Zero}}) {
                // The quad covers the whole target, so that no edge of it falls inside.
                const float x0 = sx > 0 ? -3.3f : -3.3f + tw * -sx;
                auto draw = [&](float degrees) {
                    DrawList list;
                    DrawContext ctx(list);
                    ctx.clear({30, 60, 90, 200});
                    const Affine m = Affine::translation(x0, -1.2f) * Affine::rotation(degrees) *
                                     Affine::scale(sx, 1.1f);
                    ctx.drawTexture(tex, Rect(0, 0, tw, th), Rect(0, 0, tw, th), m, Premul{},
                                    blend);
                    std::vector<uint8_t> out(size_t(width) * 8 * 4);
                    executeDrawList(list, Surface{out.data(), width, 8, size_t(width) * 4}, 1);
                    return out;
                };
                const std::vector<uint8_t> fast = draw(0), general = draw(1e-4f);
                int worst = 0;
                for (size_t i = 0; i < fast.size(); ++i)
                    worst = std::max(worst, std::abs(int(fast[i]) - int(general[i])));
                EXPECT_LE(worst, 2)
                    << "scale " << sx << " width " << width << " blend " << int(blend.dst);
            }
}

TEST_F(Render, ClipsQuadsReachingOutsideTheTarget) {
    Texture* big = Texture::create(64, 64);
    std::fill(big->mutableData(), big->mutableData() + big->byteSize(), 255);
    for (float rotation : {0.0f, 33.0f}) {
        Sprite* s = Sprite::createWithTexture(big);
        s->setPosition(2, 4);
        s->setRotation(rotation);
        s->setScale(1.0f, 0.8f);
        const Texture* t = render(s, 8, 8)->texture();
        expectNear(at(t, 0, 0), {255, 255, 255, 255}, 0, "covered corner");
    }
    // Parked far away, scaled to nothing, or scaled past any sense: no crash, no stray pixel.
    const std::pair<Vec2, float> odd[] = {{{100000, 100000}, 1}, {{4, 4}, 0}, {{4, 4}, 1e30f}};
    for (auto [position, scale] : odd) {
        Sprite* s = Sprite::createWithTexture(big);
        s->setPosition(position);
        s->setScale(scale);
        s->setRotation(10);
        const Texture* t = render(s, 8, 8)->texture();
        if (scale <= 1) {
            EXPECT_EQ(at(t, 4, 4)[3], 0);
        }
    }
}

TEST_F(Render, TargetShowsContentUprightAndASpriteOfItsTextureUpsideDown) {
    const Px R{255, 0, 0, 255}, B{0, 0, 255, 255};
    Sprite* pic = Sprite::createWithTexture(picture(1, 2, {R, B})); // red above blue
    pic->setPosition(0.5f, 1);
    RenderTarget* rt = render(pic, 1, 2);
    EXPECT_EQ(at(rt->texture(), 0, 1), R); // target pixel (0, 1) is the upper one

    Image img = rt->image(); // upright: first row = top
    EXPECT_EQ(img.rgba[0], 255);
    EXPECT_EQ(img.rgba[6], 255);

    rt->setPosition(0.5f, 1);
    expectNear(at(render(rt, 1, 2)->texture(), 0, 1), R, 0, "target node upright");

    Sprite* fromTexture = Sprite::createWithTexture(rt->texture());
    fromTexture->setPosition(0.5f, 1);
    expectNear(at(render(fromTexture, 1, 2)->texture(), 0, 1), B, 0, "sprite upside down");
    fromTexture->setFlippedY(true);
    expectNear(at(render(fromTexture, 1, 2)->texture(), 0, 1), R, 0, "flipped sprite upright");
}

TEST_F(Render, ClearBetweenBeginAndEndWipesWhatWasDrawnBefore) {
    Sprite* left = Sprite::createWithTexture(picture(1, 1, {{255, 0, 0, 255}}));
    left->setPosition(0.5f, 0.5f);
    Sprite* right = Sprite::createWithTexture(picture(1, 1, {{0, 0, 255, 255}}));
    right->setPosition(1.5f, 0.5f);
    RenderTarget* rt = RenderTarget::create(2, 1);
    rt->begin();
    rt->drawNode(left);
    rt->clear(Color4{0, 0, 0, 0});
    rt->drawNode(right);
    rt->end();
    flushRenderer();
    EXPECT_EQ(at(rt->texture(), 0, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(rt->texture(), 1, 0), (Px{0, 0, 255, 255}));
}

TEST_F(Render, NodeDrawnIntoTargetUsesOnlyItsOwnTransform) {
    Node* parent = Node::create();
    parent->setScale(4);
    parent->setPosition(100, 100);
    Sprite* child = Sprite::createWithTexture(picture(1, 1, {{255, 255, 255, 255}}));
    child->setPosition(2.5f, 1.5f);
    parent->addChild(child);
    const Texture* t = render(child, 4, 4)->texture();
    expectNear(at(t, 2, 1), {255, 255, 255, 255}, 0, "child pixel");
    int lit = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) lit += at(t, x, y)[3] != 0;
    EXPECT_EQ(lit, 1);
    parent->removeAllChildren();
}

TEST_F(Render, BandsOverThreadsGiveTheSingleThreadedResult) {
    std::mt19937 rng(7);
    auto rnd = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<Px> px(32 * 32);
    for (Px& p : px) {
        int a = rnd(256);
        p = {rnd(a + 1), rnd(a + 1), rnd(a + 1), a};
    }
    Texture* tex = picture(32, 32, px);
    DrawList list;
    DrawContext ctx(list);
    ctx.clear({10, 20, 30, 255});
    const BlendFunc blends[] = {kBlendNormal, kBlendEraseAlpha, kBlendEraseColor, kBlendAdditive};
    for (int i = 0; i < 60; ++i) {
        Affine m = Affine::translation(float(rnd(600)), float(rnd(600))) *
                   Affine::rotation(float(rnd(4) == 0 ? 0 : rnd(360))) *
                   Affine::scale(1 + rnd(12), 1 + rnd(12));
        ctx.drawTexture(tex, Rect(0, 0, 32, 32), Rect(-16, -16, 32, 32), m,
                        modulateColor({255, uint8_t(rnd(256)), 255}, uint8_t(rnd(256))),
                        blends[rnd(4)], rnd(2) == 1, rnd(2) == 1);
    }
    std::vector<uint8_t> one(600 * 600 * 4), many(600 * 600 * 4);
    executeDrawList(list, Surface{one.data(), 600, 600, 600 * 4}, 1);
    executeDrawList(list, Surface{many.data(), 600, 600, 600 * 4}, 4);
    EXPECT_TRUE(one == many);
}

// Layers drawn with the normal blend at full alpha hide what lies below their opaque texels, and
// the compositor skips the hidden part: a list drawn at once must give the bytes of its commands
// drawn one by one (where nothing is hidden from a command that comes later). Every axis path
// lies on top and below: whole-pixel, vertically filtered, mirrored, shifted, scaled and solid
// layers, rotated ones below, over edges, with pictures that hold clear, translucent and opaque
// runs in their rows.
TEST_F(Render, HiddenPartsAreSkippedWithoutChangingAPixel) {
    std::mt19937 rng(11);
    auto rnd = [&](int n) { return int(rng() % unsigned(n)); };
    // Rows: clear ends, a translucent texel or two inside, opaque runs between.
    auto layer = [&](int w, int h) {
        std::vector<Px> px(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int a = x < y % 3 || x >= w - 1 - y % 2 ? 0 : rnd(9) == 0 ? rnd(255) : 255;
                px[size_t(y) * w + x] = {rnd(a + 1), rnd(a + 1), rnd(a + 1), a};
            }
        return picture(w, h, px);
    };
    Texture* textures[] = {layer(40, 30), layer(9, 14), layer(64, 48)};
    const Vec2 scales[] = {{1, 1},       {1, 1.37f}, {-1, 1},        {-1, 0.8f},
                           {1.3f, 1.1f}, {0.7f, 2},  {1.04f, 1.04f}, {-1.2f, 1}};
    const Vec2 shifts[] = {{0, 0}, {0.25f, 0}, {0, 0.4f}, {0.3f, 0.6f}};
    for (int scene = 0; scene < 12; ++scene) {
        DrawList list;
        DrawContext ctx(list);
        ctx.clear({10, 20, 30, 255});
        for (int i = 0; i < 24; ++i) {
            Texture* tex = textures[rnd(3)];
            const Vec2 k = scales[rnd(8)], d = shifts[rnd(4)];
            Affine m = Affine::translation(float(rnd(140) - 20) + d.x, float(rnd(140) - 20) + d.y);
            if (rnd(6) == 0) m = m * Affine::rotation(float(rnd(360)));
            m = m * Affine::scale(k.x * 1.5f, k.y * 1.5f);
            const Premul color = rnd(4) == 0   ? modulateColor({255, 200, 120}, 255)
                                 : rnd(5) == 0 ? modulateColor({255, 255, 255}, 200)
                                               : Premul{};
            const Rect src(0, 0, float(tex->width()), float(tex->height()));
            const Rect quad(-tex->width() / 2.0f, -tex->height() / 2.0f, float(tex->width()),
                            float(tex->height()));
            if (rnd(7) == 0)
                ctx.drawColor(quad, m, modulateColor({90, 200, 40}, 255));
            else
                ctx.drawTexture(tex, src, quad, m, color,
                                rnd(8) == 0 ? kBlendAdditive : kBlendNormal, rnd(3) == 0);
        }
        const int w = 120, h = 110;
        std::vector<uint8_t> atOnce(size_t(w) * h * 4), threaded = atOnce, oneByOne = atOnce;
        executeDrawList(list, Surface{atOnce.data(), w, h, size_t(w) * 4}, 1);
        executeDrawList(list, Surface{threaded.data(), w, h, size_t(w) * 4}, 4);
        for (const DrawCommand& c : list.commands) {
            DrawList one;
            one.commands.push_back(c);
            executeDrawList(one, Surface{oneByOne.data(), w, h, size_t(w) * 4}, 1);
        }
        EXPECT_TRUE(atOnce == oneByOne) << "scene " << scene;
        EXPECT_TRUE(atOnce == threaded) << "scene " << scene;
    }
}

TEST_F(Render, RowSpansHoldTheWidestOpaqueRun) {
    // One row: clear, two opaque runs (the second wider) split by a translucent texel, clear.
    Texture* t = picture(9, 1,
                         {{0, 0, 0, 0},
                          {9, 9, 9, 255},
                          {9, 9, 9, 255},
                          {5, 5, 5, 128},
                          {9, 9, 9, 255},
                          {9, 9, 9, 255},
                          {9, 9, 9, 255},
                          {0, 0, 0, 0},
                          {0, 0, 0, 0}});
    const Texture::RowSpan s = t->rowSpans()[0];
    EXPECT_EQ(s.first, 1);
    EXPECT_EQ(s.last, 6);
    EXPECT_EQ(s.opaqueFirst, 4);
    EXPECT_EQ(s.opaqueLast, 6);
    // A render target's pixels change as it is drawn into: none of them counts as opaque.
    RenderTarget* rt = render(Sprite::createWithTexture(t), 9, 1, {0, 0, 0, 255});
    const Texture::RowSpan r = rt->texture()->rowSpans()[0];
    EXPECT_GT(r.opaqueFirst, r.opaqueLast);
}

TEST_F(Render, FrameIsCoveredByTheFadeOverlay) {
    Sprite* s = Sprite::createWithTexture(picture(1, 1, {{255, 255, 255, 255}}));
    s->setAnchorPoint({0, 0});
    s->setScale(4);
    FrameComposer frame;
    frame.compose(s, 0.5f, 4, 4);
    expectNear(at(frame.pixels(), 3, 3), {127, 127, 127, 255}, 1, "half black");
    frame.compose(nullptr, 0, 4, 4);
    EXPECT_EQ(at(frame.pixels(), 0, 0), (Px{0, 0, 0, 255}));
}

// A frame at twice the design size holds the design-size picture, each design pixel drawn over
// two by two pixels of its own: on a smooth picture the average of each two by two block is the
// design-size pixel, within rounding.
TEST_F(Render, FrameAtTwiceTheDesignSizeHoldsTheSamePicture) {
    const int w = 48, h = 64, gw = 24, gh = 20;
    std::vector<Px> px;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x)
            px.push_back({40 + 6 * x, 200 - 7 * y, 100 + 3 * (x + y), 255});
    Node* scene = Node::create();
    Sprite* flat = Sprite::createWithTexture(picture(gw, gh, px));
    flat->setPosition(13, 40); // edges on whole design units
    scene->addChild(flat);
    Sprite* scaled = Sprite::createWithTexture(picture(gw, gh, px));
    scaled->setAnchorPoint({0, 0});
    scaled->setPosition(6, 2);
    scaled->setScale(1.5f, 1);
    scaled->setFlippedX(true);
    scene->addChild(scaled);
    FrameComposer design, window;
    design.compose(scene, 0.25f, Size(w, h), w, h);
    window.compose(scene, 0.25f, Size(w, h), 2 * w, 2 * h);
    ASSERT_EQ(window.pixels()->width(), 2 * w);
    ASSERT_EQ(window.pixels()->height(), 2 * h);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Px a = at(design.pixels(), x, y);
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += at(window.pixels(), 2 * x + k % 2, 2 * y + k / 2)[c];
                worst = std::max(worst, std::abs((sum + 2) / 4 - a[c]));
            }
        }
    EXPECT_LE(worst, 2);
    scene->removeAllChildren();
}

} // namespace
