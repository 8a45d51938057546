// Labels and particles drawn through the renderer: orientation and colour in real pixels.
#include "engine/label.h"
#include "engine/particles.h"
#include "engine/render_target.h"

#include "media_test_support.h"

using namespace engine;

using MediaRender = media_test::Scratch;

namespace {
// Covered pixels (alpha > 127) of upright image row y.
int coveredInRow(const Image& img, int y) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += img.rgba[(size_t(y) * img.width + x) * 4 + 3] > 127;
    return n;
}
} // namespace

TEST_F(MediaRender, LabelShowsUprightInItsColour) {
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fileExists(font)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    Label* t = Label::create("T", font, 80);
    t->setColor({255, 0, 0});
    t->setPosition(50, 50);
    RenderTarget* rt = RenderTarget::create(100, 100);
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(t);
    rt->end();
    Image img = rt->image();

    // The bar of the T is at the top: find the widest and the last covered rows.
    int widest = -1, widestRow = -1, lastRow = -1;
    for (int y = 0; y < img.height; ++y) {
        int n = coveredInRow(img, y);
        if (n > widest) widest = n, widestRow = y;
        if (n > 0) lastRow = y;
    }
    ASSERT_GT(widest, 20);
    EXPECT_LT(widestRow, lastRow - 20); // bar above the stem (image rows run top-down)
    const uint8_t* p = &img.rgba[(size_t(widestRow) * img.width + 50) * 4];
    EXPECT_EQ(p[0], p[3]);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
}

TEST_F(MediaRender, ParticleLandsWhereItWasEmitted) {
    write("dot.png", media_test::solidPng(4, 4, 255, 255, 255, 255));
    ParticleConfig c;
    c.maxParticles = 1;
    c.life = 10;
    c.emissionRate = 100;
    c.startSize = 6;
    c.startColor = c.endColor = {0, 1, 0, 1};
    ParticleSystem* s =
        ParticleSystem::createWithConfig(c, TextureCache::instance().addImage("dot.png"));
    s->setPosition(30, 20);
    s->update(0.05f);
    ASSERT_EQ(s->particleCount(), 1u);

    RenderTarget* rt = RenderTarget::create(64, 64);
    rt->beginWithClear(0, 0, 0, 1);
    rt->drawNode(s);
    rt->end();
    Image img = rt->image(); // top row first: target y 20 is image row 43
    auto at = [&](int x, int y) { return &img.rgba[(size_t(63 - y) * 64 + x) * 4]; };
    EXPECT_EQ(at(30, 20)[1], 255);
    EXPECT_EQ(at(30, 20)[0], 0);
    EXPECT_EQ(at(40, 20)[1], 0); // outside the 6 x 6 quad
    TextureCache::instance().removeAllTextures();
}
