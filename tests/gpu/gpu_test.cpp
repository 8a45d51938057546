// The GPU renderer against the compositor, the reference: single commands of every kind and
// real frames, run by both into the same starting pixels, must agree within the bounds below.
// The GPU is Mesa's software driver here (EGL without a display); a machine where EGL cannot
// make a context fails these tests, naming what is missing.
#include "engine/compositor.h"
#include "engine/draw_capture.h"
#include "engine/gpu_offscreen.h"
#include "engine/gpu_renderer.h"
#include "engine/log.h"
#include "engine/render_target.h"
#include "engine/sprite.h"

#include "tests/support/engine_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

using namespace engine;

namespace {

// Per channel, 0..255, over every byte of the picture.
constexpr double kMeanBound = 0.5;
// The mean alone would miss a single bad pixel: in a 96 x 72 picture (27648 bytes) one byte off by
// 255 moves it by less than 0.01, so the worst byte has its own bound.
constexpr int kMaxBound = 8;

struct Diff {
    double mean = 0;
    int max = 0;
};

// Both buffers must hold at least `bytes` bytes. Bytes {10, 20} against {12, 20} give a mean of 1
// and a max of 2; an empty range gives zeros, so callers compare sizes first where they could
// differ.
Diff compare(const uint8_t* a, const uint8_t* b, size_t bytes) {
    Diff d;
    double sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        // Widened to int before subtracting, so 3 against 5 gives 2 and does not wrap.
        int x = std::abs(int(a[i]) - int(b[i]));
        sum += x;
        d.max = std::max(d.max, x);
    }
    d.mean = bytes ? sum / double(bytes) : 0;
    return d;
}

// One context for the whole process, never torn down: terminating EGL unloads Mesa's driver,
// whose one-time allocations would then look leaked.
struct Context {
    // Released from its owner below and never deleted. Null when creation failed, and then `error`
    // says why.
    OffscreenGl* gl = nullptr;
    std::string error;
};
// The first call makes the context and later ones return the same result. A failure is kept too,
// so each test reports the same reason without another attempt.
const Context& context() {
    static const Context c = [] {
        Context r;
        r.gl = OffscreenGl::create(r.error).release();
        return r;
    }();
    return c;
}

// Each test gets its own renderer, with its own counters and uploaded textures, on the one shared
// context.
class Gpu : public test_support::FreshEngine {
protected:
    void SetUp() override {
        FreshEngine::SetUp();
        // A fatal failure in SetUp skips the test body but still runs TearDown, so TearDown must
        // accept a null `gpu`.
        ASSERT_TRUE(context().gl) << "no OpenGL ES 3 context through EGL without a display: "
                                  << context().error
                                  << " (tools/install-deps.sh installs Mesa's libegl-mesa0, "
                                     "libgl1-mesa-dri and libgles2)";
        std::string error;
        gpu = GpuRenderer::create(error);
        ASSERT_TRUE(gpu) << error;
    }
    void TearDown() override {
        // The renderer goes first, while the engine that the base class set up still stands.
        gpu.reset();
        FreshEngine::TearDown();
    }

    // The list run by both renderers into a w x h target starting as `initial` (null: clear).
    Diff replay(const DrawList& list, int w, int h, const Texture* initial = nullptr) {
        // Each call makes a separate texture, because drawing overwrites its pixels and `initial`
        // must stay as it was for the next case. `initial` has to be exactly w x h, since its
        // bytes are taken as a picture of that size.
        auto start = [&] {
            Texture* t = initial
                             ? Texture::createWithPixels(
                                   w, h, {initial->data(), initial->data() + initial->byteSize()})
                             : Texture::create(w, h);
            t->setNeverOpaque();
            return Ptr<Texture>(t);
        };
        // Three equal starts: `soft` for the compositor, `first` for a warm-up run whose result is
        // dropped, `hard` for the GPU run that is compared.
        Ptr<Texture> soft = start(), hard = start(), first = start();
        executeDrawList(list, *soft);
        // As in every frame after the first: the textures already uploaded and looked at.
        gpu->drawInto(list, *first);
        // Drawn into its own target: a second run over `first` would blend the list onto its own
        // result, while `soft` has it only once.
        gpu->drawInto(list, *hard);
        return compare(soft->data(), hard->data(), soft->byteSize());
    }

    std::unique_ptr<GpuRenderer> gpu;
};

// A picture with every kind of texel: opaque, translucent, clear, sharp edges.
Texture* testPicture(int w, int h, uint32_t seed) {
    // The pixels depend only on position and seed, so a failing case gives the same picture on the
    // next run.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // Unsigned arithmetic, so large products wrap in a defined way and the hash is the
            // same everywhere.
            uint32_t v = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ seed;
            v ^= v >> 13;
            // The tests go in order: (3, 4) sums to 7 and is clear; (3, 3) is not, but 3 / 3 + 3
            // is 4, so it is opaque; (5, 0) fits neither and takes the top byte of the hash.
            uint8_t a = (x + y) % 7 == 0 ? 0 : (x / 3 + y) % 4 == 0 ? 255 : uint8_t(v >> 24);
            // The two left columns are opaque whatever the pattern says, even (0, 0), which it
            // would make clear. This gives the picture a solid edge.
            if (x < 2) a = 255;
            // Scaled by alpha, so no colour exceeds it: 200 at alpha 60 becomes 47. Blending takes
            // premultiplied texels, and the pictures derived from this one rely on the same rule.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(((v >> (c * 8)) & 0xff) * a / 255);
            p[3] = a;
        }
    return Texture::createWithPixels(w, h, std::move(px));
}

// Target size of the single commands: larger than the 37 x 29 picture, so that an unscaled copy
// fits inside and the clipped cases have to push it over an edge.
constexpr int kW = 96, kH = 72;

// testPicture with a fully opaque block in the middle, or (clearBorder) clear but for a block.
Texture* shapedPicture(int w, int h, uint32_t seed, bool clearBorder) {
    Ptr<Texture> base = testPicture(w, h, seed);
    std::vector<uint8_t> px(base->data(), base->data() + base->byteSize());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // For 90 x 70 the opaque block is x 18 to 71 and y 11 to 51, leaving a mixed border on
            // all four sides.
            const bool inner = x >= w / 5 && x < w * 4 / 5 && y >= h / 6 && y < h * 3 / 4;
            if (clearBorder) {
                // For 90 x 70 only x 30 to 45 and y 17 to 35 keep their texels. Colour is cleared
                // along with alpha, as a premultiplied clear texel must have none.
                if (x < w / 3 || x > w / 2 || y < h / 4 || y > h / 2) p[0] = p[1] = p[2] = p[3] = 0;
            } else if (inner) {
                p[3] = 255; // colour at most alpha stays premultiplied
            }
        }
    return Texture::createWithPixels(w, h, std::move(px));
}

TEST_F(Gpu, SingleCommandsAgreeWithTheCompositor) {
    Ptr<Texture> pic = testPicture(37, 29, 1), opaque = testPicture(16, 12, 2);
    // testPicture mixes clear and translucent texels in, so an opaque picture is made by raising
    // the alpha of a copy.
    std::vector<uint8_t> full(opaque->data(), opaque->data() + opaque->byteSize());
    for (size_t i = 3; i < full.size(); i += 4) full[i] = 255;
    opaque = Texture::createWithPixels(16, 12, full); // colour at most alpha stays premultiplied
    Ptr<Texture> block = shapedPicture(90, 70, 4, false), sparse = shapedPicture(90, 70, 5, true);
    // `all` is in texels of the picture and `quad` in units of the drawing; being equal, they put
    // one texel on one pixel until a transform scales them.
    const Rect all(0, 0, 37, 29), quad(0, 0, 37, 29);
    auto at = [](float x, float y) { return Affine::translation(x, y); };
    struct Case {
        const char* name;
        std::function<void(DrawContext&)> draw;
    };
    // The closures hold the pictures and rectangles by reference, so they may run only inside this
    // test.
    std::vector<Case> cases = {
        {"copy", [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(20, 15), {}); }},
        {"opaque copy",
         [&](DrawContext& c) {
             // 16 x 12 texels on a 37 x 29 quad, so this opaque picture is also stretched, by
             // about 2.3 and 2.4.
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
             // The negative scale puts the quad to the left of its origin, from x 23 to 60, and
             // reverses the order of its corners.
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
             // One pixel steps over about 2.7 texels across and 1.6 down, so some texels are
             // passed over and both renderers must sample the same ones.
             c.drawTexture(pic.get(), all, quad, at(30, 20) * Affine::scale(0.37f, 0.61f), {});
         }},
        {"half-pixel offset",
         [&](DrawContext& c) { c.drawTexture(pic.get(), all, quad, at(20.5f, 15.25f), {}); }},
        {"sub-rectangle clamped",
         [&](DrawContext& c) {
             // The picture goes on beyond the 11 x 9 source rectangle, so a filter reading past
             // the rectangle's edge would bring in colours that do not belong to the quad.
             c.drawTexture(pic.get(), Rect(5, 4, 11, 9), Rect(0, 0, 40, 30),
                           at(10, 10) * Affine::scale(1.3f, 1.1f), {});
         }},
        {"fractional sub-rectangle",
         [&](DrawContext& c) {
             // The source runs from 5.5 to 16 across and from 4.25 to 13 down, so its edges cut
             // through texels and the clamping has to work on fractions.
             c.drawTexture(pic.get(), Rect(5.5f, 4.25f, 10.5f, 8.75f), Rect(0, 0, 21, 17),
                           at(10.3f, 11.6f) * Affine::scale(1.9f, 2.2f), {});
         }},
        {"one texel wide",
         [&](DrawContext& c) {
             // Filtering across has no second texel inside the rectangle: column 7 alone must fill
             // all 12 pixels, without its neighbours showing.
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
             // The quad spans x -20 to 128 and y -30 to 115, past the target on all four sides, so
             // no edge of it is visible.
             c.drawTexture(pic.get(), all, quad, at(-20, -30) * Affine::scale(4, 5), {});
         }},
        {"edges on pixel centres",
         [&](DrawContext& c) {
             // A window of half the design size, a 24-unit sprite at 1.5 times its size centred
             // on odd units: its edges fall on pixel centres, the transform rounded on the way.
             for (float x : {21.0f, 57.0f, 99.0f})
                 c.drawTexture(pic.get(), Rect(3, 2, 24, 24), Rect(0, 0, 24, 24),
                               Affine::scale(0.5f, 0.5f) * at(x, x + 2) *
                                   Affine::scale(1.5f, 1.5f) * at(-12, -12),
                               {});
         }},
        {"solid",
         [&](DrawContext& c) {
             // The edges lie on pixel centres (x 7.5 and 37.5, y 9.5 and 29.5), where both
             // renderers must decide alike which pixels belong to the quad.
             c.drawColor(Rect(0, 0, 30, 20), at(7.5f, 9.5f), Premul{20, 40, 60, 128});
         }},
        {"solid rotated",
         [&](DrawContext& c) {
             c.drawColor(Rect(0, 0, 30, 20), at(40, 5) * Affine::rotation(20),
                         Premul{0, 0, 0, 200});
         }},
        {"layers hiding each other",
         [&](DrawContext& c) {
             // Covers the whole target, from -5 to 106 and from -4 to 77.2, so what the later
             // layers hide or let through always lies over picture content.
             c.drawTexture(pic.get(), all, quad, at(-5, -4) * Affine::scale(3.0f, 2.8f), {});
             c.drawTexture(block.get(), Rect(0, 0, 90, 70), Rect(0, 0, 90, 70),
                           at(-13.3f, -5.4f) * Affine::scale(1.6f, 1.4f), {});
             // Unscaled: the opaque block lands on pixels x 58 to 111 and y 1 to 41, partly
             // outside the target, while its mixed border must still show the layers below.
             c.drawTexture(block.get(), Rect(0, 0, 90, 70), Rect(0, 0, 90, 70), at(40, -10), {});
             c.drawTexture(block.get(), Rect(0, 0, 90, 70), Rect(0, 0, 90, 70),
                           at(70, 10) * Affine::scale(-1, 1), {});
             c.drawColor(Rect(0, 0, 30, 25), at(50.5f, 30.5f), Premul{20, 40, 60, 255});
             // Drawn at opacity 120, so it hides nothing, not even under its opaque texels.
             c.drawTexture(pic.get(), all, quad, at(30, 30), modulateColor({255, 255, 255}, 120));
             c.drawTexture(block.get(), Rect(10, 5, 70, 60), Rect(0, 0, 70, 60),
                           at(10, 5) * Affine::rotation(12), {});
             c.drawColor(Rect(0, 0, 40, 40), at(25, 20), Premul{200, 100, 0, 255});
         }},
        {"batches joined past quads apart, not past overlapping ones",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(2, 2), {});
             c.drawTexture(block.get(), Rect(0, 0, 90, 70), Rect(0, 0, 30, 30), at(60, 40), {});
             // Spans x 12 to 49 and y 8 to 37, clear of the block at (60, 40), so it may join the
             // first picture's batch without changing the result.
             c.drawTexture(pic.get(), all, quad, at(12, 8), {});
             // Spans x 30 to 70 and y 20 to 60 and overlaps the picture just before it, so it must
             // not be moved ahead of that picture to join the earlier block.
             c.drawTexture(block.get(), Rect(0, 0, 90, 70), Rect(0, 0, 40, 40), at(30, 20), {});
             c.drawTexture(pic.get(), all, quad, at(50, 30), {});
             c.drawColor(Rect(0, 0, 20, 20), at(10, 40), Premul{0, 60, 0, 120});
             c.drawTexture(block.get(), Rect(0, 0, 90, 70), Rect(0, 0, 30, 30), at(0, 30), {});
         }},
        {"mostly clear picture",
         [&](DrawContext& c) {
             c.drawTexture(sparse.get(), Rect(0, 0, 90, 70), Rect(0, 0, 90, 70),
                           at(-7.2f, 3.1f) * Affine::scale(1.3f, 0.85f), {});
             // Mirrored both ways, the kept texels move to columns 44 to 59 and rows 34 to 52, so
             // bounds worked out for the upright picture would miss them.
             c.drawTexture(sparse.get(), Rect(0, 0, 90, 70), Rect(0, 0, 90, 70), at(20, -10), {},
                           kBlendEraseAlpha, true, true);
         }},
        {"clear midway",
         [&](DrawContext& c) {
             c.drawTexture(pic.get(), all, quad, at(20, 15), {});
             // Replaces everything, the backdrop included, with a translucent colour: the draw
             // before it must leave no trace and the one after it must blend over the clear.
             c.clear({10, 20, 30, 40});
             c.drawTexture(pic.get(), all, quad, at(25, 18) * Affine::rotation(5), {});
         }},
    };
    // Every blend pair, on a textured and a solid quad.
    for (int s = 0; s <= int(BlendFactor::OneMinusDstAlpha); ++s)
        for (int d = 0; d <= int(BlendFactor::OneMinusDstAlpha); ++d) {
            // The loops count through the enum's values, so they rely on its factors running
            // without gaps from 0 to OneMinusDstAlpha.
            BlendFunc bf{BlendFactor(s), BlendFactor(d)};
            // `bf` is copied into the closure because it ends with this iteration, long before the
            // case runs.
            cases.push_back(
                {"blend pair", [&, bf](DrawContext& c) {
                     c.drawTexture(pic.get(), all, quad, at(20, 15) * Affine::scale(1.4f, 1.2f),
                                   modulateColor({200, 255, 120}, 230), bf);
                     // Overlaps the lower left part of the textured quad (x 20 to 25, y 40 to
                     // 49.8), so there the pair is also applied to its own earlier result.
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
        // The blend pairs share one name, so the index is what tells them apart. A miss does not
        // stop the loop, and one run lists all the failing cases.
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
    // Taken before the renderer is uninstalled, because the same two targets are drawn over below.
    Image gpuPicture = outer->image(); // read back

    gpu->uninstall();
    // The same steps again, now by the compositor. The positions, rotation and scale set above
    // still hold and must not change between the passes.
    inner->beginWithClear(0.2f, 0.1f, 0, 0.5f);
    inner->drawNode(s);
    inner->end();
    outer->beginWithClear(0, 0, 0.3f, 1);
    outer->drawNode(inner.get());
    outer->end();
    Image softPicture = outer->image();
    // Fatal, because compare reads both pictures up to the length of the second.
    ASSERT_EQ(gpuPicture.rgba.size(), softPicture.rgba.size());
    Diff d = compare(gpuPicture.rgba.data(), softPicture.rgba.data(), softPicture.rgba.size());
    EXPECT_LE(d.mean, kMeanBound);
    EXPECT_LE(d.max, kMaxBound);
}

// Textures go up once and again only when their pixels change; GL textures of destroyed ones
// are freed; a lost context hands render targets to the compositor (one log line) and a
// restored one draws again, uploading what it needs again.
TEST_F(Gpu, UploadsFollowPixelChangesAndContextLoss) {
    std::vector<std::string> lines;
    // Only the lines tagged "gpu" are kept, so other log output cannot disturb the count checked
    // after the context loss.
    setLogSink([&](std::string_view tag, std::string_view line) {
        if (tag == "gpu") lines.emplace_back(line);
    });
    gpu->install();
    Ptr<Texture> pic = testPicture(37, 29, 4);
    Ptr<RenderTarget> target = RenderTarget::create(kW, kH);
    Ptr<Sprite> s = Sprite::createWithTexture(pic.get());
    s->setPosition({40, 30});
    auto draw = [&] {
        target->beginWithClear(0, 0, 0, 1);
        target->drawNode(s.get());
        target->end();
        flushRenderer();
    };
    // Builds the expected picture on its own: the same opaque black clear and the same sprite, run
    // by the compositor into a new texture. It shares nothing with the target but the sprite, so
    // it serves before, during and after the loss.
    auto matchesCompositor = [&] {
        DrawList list;
        DrawContext ctx(list);
        ctx.clear({0, 0, 0, 255});
        s->visit(ctx, Affine::identity());
        Ptr<Texture> soft = Texture::create(kW, kH);
        executeDrawList(list, *soft);
        const Texture* t = target->texture();
        Diff d = compare(soft->data(), t->data(), soft->byteSize());
        return d.mean <= kMeanBound && d.max <= kMaxBound;
    };

    draw();
    draw();
    EXPECT_EQ(gpu->stats().uploads, 1u) << "the picture, once (the target is cleared)";
    EXPECT_TRUE(matchesCompositor());
    // Flips the colour bytes and leaves alpha, the top byte, alone. The texel at (0, 0) is opaque,
    // so any colour there is still valid premultiplied data.
    pic->mutablePixels()[0] ^= 0x00ffffffu; // a changed texel: uploaded again
    draw();
    EXPECT_EQ(gpu->stats().uploads, 2u);
    EXPECT_TRUE(matchesCompositor());

    // The count with only the picture and the target in use, to compare with once the extra
    // texture has come and gone.
    const uint64_t live = gpu->stats().liveTextures;
    {
        Ptr<Texture> other = testPicture(8, 8, 5);
        DrawList list;
        DrawContext(list).drawTexture(other.get(), Rect(0, 0, 8, 8), Rect(0, 0, 8, 8),
                                      Affine::identity(), {});
        // Drawn straight into the target's texture, which is already counted, so `other` accounts
        // for the one added. The next draw() clears away what this leaves.
        gpu->drawInto(list, *target->texture());
        EXPECT_EQ(gpu->stats().liveTextures, live + 1);
    }
    // The pool may still hold `other` after its Ptr has gone; only when that reference is dropped
    // too is the texture destroyed and its GL texture due to be freed.
    AutoreleasePool::current().drain();
    draw(); // frees the GL texture of the destroyed picture
    EXPECT_EQ(gpu->stats().liveTextures, live);

    gpu->contextLost();
    EXPECT_FALSE(gpu->ready());
    // Fatal, because the next check reads the first line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("context lost"), std::string::npos) << lines[0];
    // Taken after the loss, so the check at the end counts only uploads made since then.
    const uint64_t uploads = gpu->stats().uploads;
    draw(); // by the compositor
    EXPECT_EQ(target->texture()->pixelSource(), nullptr);
    EXPECT_TRUE(matchesCompositor());

    std::string error;
    ASSERT_TRUE(gpu->contextRestored(error)) << error;
    draw();
    EXPECT_NE(target->texture()->pixelSource(), nullptr) << "drawn on the GPU again";
    // Exactly one: the target starts with a clear, so the pixels the compositor left in it need
    // not go up.
    EXPECT_EQ(gpu->stats().uploads, uploads + 1) << "the picture uploaded again";
    EXPECT_TRUE(matchesCompositor());
    setLogSink(nullptr);
}

// Every captured frame of the demo (the benchmark's captures, made again for this test) at the
// design size and at twice it, and the render-target lists of its last step at their own size.
TEST_F(Gpu, CapturedFramesAgreeWithTheCompositor) {
    namespace fs = std::filesystem;
    const fs::path root = NAILSPA_GPU_FRAMES_DIR;
    std::vector<fs::path> folders;
    // With no such folder the list stays empty and the assertion below explains it, where
    // iterating would throw.
    if (fs::is_directory(root))
        for (const fs::directory_entry& e : fs::directory_iterator(root))
            if (fs::exists(e.path() / "lists.txt")) folders.push_back(e.path());
    ASSERT_FALSE(folders.empty()) << "no captures in " << root
                                  << " (the gpu.capture_frames test makes them)";
    // Directory order is unspecified; sorting makes the runs and their failures come in the same
    // order.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        Capture capture;
        std::string error;
        ASSERT_TRUE(loadCapture(folder.string(), capture, error)) << error;
        for (const CapturedList& l : capture.lists) {
            for (int scale : {1, 2}) {
                if (l.name != "frame" && scale > 1) continue; // targets keep their size
                // A copy, because its transforms are changed below and the next scale has to start
                // from the captured ones.
                DrawList list = l.list;
                // The scale is on the left, so it applies after the command's own transform: a
                // quad captured at x 10 lands at x 20 at scale 2, and grows with it.
                for (DrawCommand& c : list.commands)
                    c.toTarget = Affine::scale(float(scale), float(scale)) * c.toTarget;
                const int w = l.width * scale, h = l.height * scale;
                Diff d = replay(list, w, h, l.initial.get());
                const std::string what = folder.filename().string() + " " + l.name + " " +
                                         std::to_string(w) + "x" + std::to_string(h);
                EXPECT_LE(d.mean, kMeanBound) << what;
                EXPECT_LE(d.max, kMaxBound) << what;
                // Frees what this round left in the pool before the next one; otherwise the
                // textures of all the captures would pile up until the test ends.
                AutoreleasePool::current().drain();
            }
        }
    }
}

} // namespace
