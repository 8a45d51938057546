// The GPU renderer against the compositor, the reference: single commands of every kind and
// real frames, run by both into the same starting pixels, must agree within the bounds below.
// The GPU is Mesa's software driver here (EGL without a display); a machine where EGL cannot
// make a context fails these tests, naming what is missing.
#include "engine/compositor.h"
#include "engine/draw_capture.h"
#include "engine/gpu_offscreen.h"
#include "engine/gpu_renderer.h"
#include "engine/render_target.h"
#include "engine/sprite.h"

#include "tests/support/engine_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

using namespace engine;

namespace {

// Per channel, 0..255, over every byte of the picture.
constexpr double kMeanBound = 0.5;
constexpr int kMaxBound = 8;

struct Diff {
    double mean = 0;
    int max = 0;
};

Diff compare(const uint8_t* a, const uint8_t* b, size_t bytes) {
    Diff d;
    double sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        int x = std::abs(int(a[i]) - int(b[i]));
        sum += x;
        d.max = std::max(d.max, x);
    }
    d.mean = bytes ? sum / double(bytes) : 0;
    return d;
}

std::unique_ptr<OffscreenGl>& context() {
    static std::unique_ptr<OffscreenGl> gl;
    return gl;
}

class Gpu : public test_support::FreshEngine {
protected:
    static void SetUpTestSuite() {
        std::string error;
        if (!context()) context() = OffscreenGl::create(error);
        ASSERT_TRUE(context()) << "no OpenGL ES 3 context through EGL without a display: " << error
                               << " (tools/install-deps.sh installs Mesa's libegl-mesa0, "
                                  "libgl1-mesa-dri and libgles2)";
    }
    void SetUp() override {
        FreshEngine::SetUp();
        ASSERT_TRUE(context()) << "no GL context (see the first failure)";
        std::string error;
        gpu = GpuRenderer::create(error);
        ASSERT_TRUE(gpu) << error;
    }
    void TearDown() override {
        gpu.reset();
        FreshEngine::TearDown();
    }

    // The list run by both renderers into a w x h target starting as `initial` (null: clear).
    Diff replay(const DrawList& list, int w, int h, const Texture* initial = nullptr) {
        auto start = [&] {
            Texture* t = initial
                             ? Texture::createWithPixels(
                                   w, h, {initial->data(), initial->data() + initial->byteSize()})
                             : Texture::create(w, h);
            t->setNeverOpaque();
            return Ptr<Texture>(t);
        };
        Ptr<Texture> soft = start(), hard = start();
        executeDrawList(list, *soft);
        gpu->drawInto(list, *hard);
        return compare(soft->data(), hard->data(), soft->byteSize());
    }

    std::unique_ptr<GpuRenderer> gpu;
};

// A picture with every kind of texel: opaque, translucent, clear, sharp edges.
Texture* testPicture(int w, int h, uint32_t seed) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            uint32_t v = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ seed;
            v ^= v >> 13;
            uint8_t a = (x + y) % 7 == 0 ? 0 : (x / 3 + y) % 4 == 0 ? 255 : uint8_t(v >> 24);
            if (x < 2) a = 255;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(((v >> (c * 8)) & 0xff) * a / 255);
            p[3] = a;
        }
    return Texture::createWithPixels(w, h, std::move(px));
}

constexpr int kW = 96, kH = 72;

TEST_F(Gpu, SingleCommandsAgreeWithTheCompositor) {
    Ptr<Texture> pic = testPicture(37, 29, 1), opaque = testPicture(16, 12, 2);
    std::vector<uint8_t> full(opaque->data(), opaque->data() + opaque->byteSize());
    for (size_t i = 3; i < full.size(); i += 4) full[i] = 255;
    opaque = Texture::createWithPixels(16, 12, full); // colour at most alpha stays premultiplied
    const Rect all(0, 0, 37, 29), quad(0, 0, 37, 29);
    auto at = [](float x, float y) { return Affine::translation(x, y); };
    struct Case {
        const char* name;
        std::function<void(DrawContext&)> draw;
    };
    std::vector<Case> cases = {
        {"copy", [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(20, 15), {}); }},
        {"opaque copy",
         [&](DrawContext& c) {
             c.drawTexture(opaque.get(), Rect(0, 0, 16, 12), quad, at(3, 4), {});
         }},
        {"tint",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(20, 15), modulateColor({255, 128, 30}, 255));
         }},
        {"opacity",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(20, 15), modulateColor({255, 255, 255}, 97));
         }},
        {"tint and opacity",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(20, 15), modulateColor({40, 200, 90}, 180));
         }},
        {"mirrored",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(20, 15), {}, kBlendNormal, true, false);
         }},
        {"flipped",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(20, 15), {}, kBlendNormal, false, true);
         }},
        {"mirrored by scale",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(60, 15) * Affine::scale(-1, 1), {});
         }},
        {"rotated",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(48, 10) * Affine::rotation(33), {});
         }},
        {"rotated and scaled",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad,
                           at(30, 5) * Affine::rotation(-71) * Affine::scale(1.7f, 0.8f), {});
         }},
        {"scaled up",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(2, 3) * Affine::scale(2.3f, 2.1f), {});
         }},
        {"scaled up twice",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(4, 2) * Affine::scale(2, 2), {});
         }},
        {"scaled down",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(30, 20) * Affine::scale(0.37f, 0.61f), {});
         }},
        {"half-pixel offset",
         [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(20.5f, 15.25f), {}); }},
        {"sub-rectangle clamped",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), Rect(5, 4, 11, 9), Rect(0, 0, 40, 30),
                           at(10, 10) * Affine::scale(1.3f, 1.1f), {});
         }},
        {"fractional sub-rectangle",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), Rect(5.5f, 4.25f, 10.5f, 8.75f), Rect(0, 0, 21, 17),
                           at(10.3f, 11.6f) * Affine::scale(1.9f, 2.2f), {});
         }},
        {"one texel wide",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), Rect(7, 3, 1, 20), Rect(0, 0, 12, 40), at(30, 10), {});
         }},
        {"clipped left",
         [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(-11, 20), {}); }},
        {"clipped right",
         [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(kW - 15, 20), {}); }},
        {"clipped bottom",
         [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(20, -13), {}); }},
        {"clipped top",
         [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(20, kH - 9), {}); }},
        {"clipped everywhere",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(-20, -30) * Affine::scale(4, 5), {});
         }},
        {"solid",
         [&](DrawContext& c) {
             c.drawColor(Rect(0, 0, 30, 20), at(7.5f, 9.5f), Premul{20, 40, 60, 128});
         }},
        {"solid rotated",
         [&](DrawContext& c) {
             c.drawColor(Rect(0, 0, 30, 20), at(40, 5) * Affine::rotation(20),
                         Premul{0, 0, 0, 200});
         }},
        {"clear midway",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(20, 15), {});
             c.clear({10, 20, 30, 40});
             c.drawTexture(pic.get(), all, quad, at(25, 18) * Affine::rotation(5), {});
         }},
    };
    // Every blend pair, on a textured and a solid quad.
    for (int s = 0; s <= int(BlendFactor::OneMinusDstAlpha); ++s)
        for (int d = 0; d <= int(BlendFactor::OneMinusDstAlpha); ++d) {
            BlendFunc bf{BlendFactor(s), BlendFactor(d)};
            cases.push_back(
                {"blend pair", [&, bf](DrawContext& c) {
                     c.drawTexture(pic.get(), all, quad, at(20, 15) * Affine::scale(1.4f, 1.2f),
                                   modulateColor({200, 255, 120}, 230), bf);
                     c.drawColor(Rect(0, 0, 20, 20), at(5, 40), Premul{90, 30, 10, 100}, bf);
                 }});
        }

    // Every case over the same destination: a backdrop with translucent and opaque parts.
    Ptr<Texture> backdrop = testPicture(kW, kH, 7);
    for (size_t i = 0; i < cases.size(); ++i) {
        DrawList list;
        DrawContext ctx(list);
        cases[i].draw(ctx);
        Diff d = replay(list, kW, kH, backdrop.get());
        EXPECT_LE(d.mean, kMeanBound) << cases[i].name << " (case " << i << ")";
        EXPECT_LE(d.max, kMaxBound) << cases[i].name << " (case " << i << ")";
    }
}

// A render target drawn on the GPU is drawn into another, shown by a sprite, and read back.
TEST_F(Gpu, RenderTargetDrawnIntoAnotherAndReadBack) {
    gpu->install();
    Ptr<Texture> pic = testPicture(37, 29, 3);
    Ptr<RenderTarget> inner = RenderTarget::create(50, 40), outer = RenderTarget::create(kW, kH);
    Sprite* s = Sprite::createWithTexture(pic.get());
    s->setPosition({25, 20});
    s->setRotation(12);
    inner->beginWithClear(0.2f, 0.1f, 0, 0.5f);
    inner->drawNode(s);
    inner->end();
    inner->setPosition({40, 30});
    inner->setScale(1.3f);
    outer->beginWithClear(0, 0, 0.3f, 1);
    outer->drawNode(inner.get());
    outer->end();
    flushRenderer();
    EXPECT_EQ(outer->texture()->pixelSource() != nullptr, true) << "drawn on the GPU";
    Image gpuPicture = outer->image(); // read back

    gpu->uninstall();
    inner->beginWithClear(0.2f, 0.1f, 0, 0.5f);
    inner->drawNode(s);
    inner->end();
    outer->beginWithClear(0, 0, 0.3f, 1);
    outer->drawNode(inner.get());
    outer->end();
    Image softPicture = outer->image();
    ASSERT_EQ(gpuPicture.rgba.size(), softPicture.rgba.size());
    Diff d = compare(gpuPicture.rgba.data(), softPicture.rgba.data(), softPicture.rgba.size());
    EXPECT_LE(d.mean, kMeanBound);
    EXPECT_LE(d.max, kMaxBound);
}

} // namespace
