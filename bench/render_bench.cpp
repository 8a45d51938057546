// Renderer benchmarks: a synthetic busy frame against pixman (one thread each; our four-thread
// figure is BM_FrameOurs/threads:4 alone), brush strokes into a render target,
// PNG saving of a full-design-size target. Targets, one core: the frame in at most 0.6 of
// pixman's time; a 200-dab stroke within 1 ms (one move event's painting, inside its frame); a
// save within 30 ms, the worst picture included (a photo's share of its 40 ms).
#include "bench/pixman_replay.h"
#include "engine/compositor.h"
#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/ref.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

using namespace engine;

namespace {

constexpr int kW = 768, kH = 1024;

// --- procedural pictures ------------------------------------------------------------------------

// A premultiplied disc-like shape: opaque inside an ellipse, a soft one-pixel rim, clear outside.
Texture* blob(int w, int h, uint8_t r, uint8_t g, uint8_t b, float fill = 0.95f) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp((fill - d) * std::min(w, h) / 2.0f, 0.0f, 1.0f);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            uint8_t al = uint8_t(std::lround(a * 255));
            p[0] = uint8_t(r * al / 255), p[1] = uint8_t(g * al / 255),
            p[2] = uint8_t(b * al / 255);
            p[3] = al;
        }
    return Texture::createWithPixels(w, h, std::move(px));
}

Texture* opaqueBackground() {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    std::mt19937 rng(1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &px[(size_t(y) * kW + x) * 4];
            p[0] = uint8_t(x * 255 / kW), p[1] = uint8_t(y * 255 / kH), p[2] = uint8_t(rng() & 63);
            p[3] = 255;
        }
    return Texture::createWithPixels(kW, kH, std::move(px));
}

// A render target's texture: mostly clear with a few painted areas (the eraser surface).
Texture* targetLayer() {
    RenderTarget* rt = RenderTarget::create(kW, kH);
    Sprite* s = Sprite::createWithTexture(blob(300, 420, 240, 200, 180));
    rt->begin();
    for (Vec2 p : {Vec2(230, 520), Vec2(540, 520)}) {
        s->setPosition(p);
        rt->drawNode(s);
    }
    rt->end();
    flushRenderer();
    return rt->texture();
}

struct Scene {
    Ptr<Texture> background, hand, layer, medium, small;
    DrawList list;
};

// The decoration screen at its busiest, under the 0.8 vertical squash of a screen layer
// (anchor (0.5, 1): it shrinks towards its top edge).
Scene& heaviestFrame() {
    static Scene* scene = [] {
        auto* s = new Scene;
        s->background = opaqueBackground();
        s->hand = blob(380, 620, 230, 190, 170);
        s->layer = targetLayer();
        s->medium = blob(96, 96, 200, 40, 120);
        s->small = blob(36, 36, 250, 250, 120);
        Affine layer = Affine::translation(kW / 2.0f, kH) * Affine::scale(1, 0.8f) *
                       Affine::translation(-kW / 2.0f, -kH);
        DrawContext ctx(s->list);
        ctx.clear({0, 0, 0, 255});
        auto sprite = [&](Texture* t, Vec2 pos, float rot, float scale, uint8_t opacity, bool flipX,
                          bool flipY = false) {
            Affine m = layer * Affine::translation(pos) * Affine::rotation(rot) *
                       Affine::scale(scale, scale) *
                       Affine::translation(-t->width() / 2.0f, -t->height() / 2.0f);
            ctx.drawTexture(t, Rect(0, 0, float(t->width()), float(t->height())),
                            Rect(0, 0, float(t->width()), float(t->height())), m,
                            modulateColor({255, 255, 255}, opacity), kBlendNormal, flipX, flipY);
        };
        sprite(s->background.get(), {kW / 2.0f, kH / 2.0f}, 0, 1, 255, false);
        sprite(s->hand.get(), {210, 560}, 0, 1, 255, false);
        sprite(s->hand.get(), {kW - 210.0f, 560}, 0, 1, 255, true);
        sprite(s->layer.get(), {kW / 2.0f, kH / 2.0f}, 0, 1, 255, false, true);
        std::mt19937 rng(5);
        // Every third sprite sits between pixels, as sprites in motion do.
        int placed = 0;
        auto coord = [&](int lo, int hi) {
            float frac = placed++ % 3 == 0 ? float(rng() % 100) / 100 : 0;
            return float(lo + int(rng() % unsigned(hi - lo))) + frac;
        };
        for (int i = 0; i < 40; ++i)
            sprite(s->medium.get(), {coord(60, kW - 60), coord(100, kH - 100)},
                   i % 4 == 0 ? coord(0, 360) : 0, 1, i % 5 == 0 ? 200 : 255, i % 2 == 1);
        for (int i = 0; i < 140; ++i)
            sprite(s->small.get(), {coord(20, kW - 20), coord(20, kH - 20)},
                   i % 3 == 0 ? coord(0, 360) : 0, i % 7 == 0 ? 0.5f : 1, i % 4 == 0 ? 128 : 255,
                   false);
        return s;
    }();
    return *scene;
}

std::vector<uint8_t>& frameBuffer() {
    static std::vector<uint8_t> px(size_t(kW) * kH * 4);
    return px;
}

void runOurs(const DrawList& list, int threads) {
    executeDrawList(list, Surface{frameBuffer().data(), kW, kH, size_t(kW) * 4}, threads);
}

// --- benchmarks ---------------------------------------------------------------------------------

void BM_FrameOurs(benchmark::State& state) {
    const DrawList& list = heaviestFrame().list;
    for (auto _ : state) {
        runOurs(list, int(state.range(0)));
        benchmark::DoNotOptimize(frameBuffer().data());
    }
    state.counters["commands"] = double(list.commands.size());
}
BENCHMARK(BM_FrameOurs)->ArgName("threads")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

#ifdef NAILSPA_HAVE_PIXMAN
std::vector<uint8_t>& pixmanBuffer() {
    static std::vector<uint8_t> px(size_t(kW) * kH * 4);
    return px;
}

PixmanReplay& pixman() {
    static PixmanReplay* p = new PixmanReplay;
    return *p;
}

void BM_FramePixman(benchmark::State& state) {
    const DrawList& list = heaviestFrame().list;
    for (auto _ : state) {
        pixman().run(list, pixmanBuffer().data(), kW, kH);
        benchmark::DoNotOptimize(pixmanBuffer().data());
    }
}
BENCHMARK(BM_FramePixman)->Unit(benchmark::kMillisecond);

// Both on one thread in one run, alternating, so the ratio is measured under the same
// conditions (bench/pixman_replay.h: what pixman is given).
void BM_FrameRatioToPixman(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const DrawList& list = heaviestFrame().list;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        runOurs(list, 1);
        auto t1 = Clock::now();
        pixman().run(list, pixmanBuffer().data(), kW, kH);
        auto t2 = Clock::now();
        double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    double n = double(state.iterations());
    // How close the two pictures are (per channel, 0..255).
    double diff = 0;
    int worst = 0;
    const std::vector<uint8_t>& a = frameBuffer();
    const std::vector<uint8_t>& b = pixmanBuffer();
    for (size_t i = 0; i < a.size(); ++i) {
        int d = std::abs(int(a[i]) - int(b[i]));
        diff += d;
        worst = std::max(worst, d);
    }
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["pixman_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = ours / theirs;
    state.counters["mean_diff"] = diff / double(a.size());
    state.counters["max_diff"] = worst;
}
BENCHMARK(BM_FrameRatioToPixman)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// 200 dabs of a 48 x 48 brush along a stroke, one per unit of length, as the painting and the
// eraser do it: begin, draw each dab, end, flush.
void BM_BrushStroke(benchmark::State& state) {
    const bool eraser = state.range(0) == 1;
    Ptr<RenderTarget> rt = RenderTarget::create(kW, kH);
    rt->beginWithClear(1, 1, 1, 1);
    rt->end();
    flushRenderer();
    Ptr<Sprite> brush = Sprite::createWithTexture(blob(48, 48, 255, 255, 255, 1.0f));
    brush->setBlendFunc(eraser ? kBlendEraseColor : kBlendNormal);
    if (!eraser) brush->setColor({200, 40, 90});
    int stroke = 0;
    for (auto _ : state) {
        Vec2 from(100 + float(stroke % 400), 200), to = from + Vec2(150, 132.3f); // length 200
        rt->begin();
        for (int i = 0; i < 200; ++i) {
            brush->setPosition(from + (to - from) * (float(i) / 200));
            rt->drawNode(brush.get());
        }
        rt->end();
        flushRenderer();
        stroke += 37;
    }
    AutoreleasePool::current().drain();
}
BENCHMARK(BM_BrushStroke)->ArgName("eraser")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Saving a 768 x 1024 target with alpha. Pictures: 0 = the heaviest frame (a screenshot),
// 1 = a painting with noise in every pixel at 90 % opacity (the worst case), 2 = one nail on a
// clear target (nearly transparent, like the per-nail design pictures).
void BM_SavePng(benchmark::State& state) {
    const int picture = int(state.range(0));
    const int threadsBefore = renderThreads();
    setRenderThreads(int(state.range(1)));
    Ptr<RenderTarget> rt = RenderTarget::create(kW, kH);
    DrawList list;
    DrawContext ctx(list);
    Ptr<Texture> keep;
    if (picture == 0) {
        list = heaviestFrame().list;
    } else if (picture == 1) {
        keep = opaqueBackground();
        ctx.drawTexture(keep.get(), Rect(0, 0, kW, kH), Rect(0, 0, kW, kH), Affine::identity(),
                        Premul{230, 230, 230, 230});
    } else {
        keep = blob(90, 130, 220, 60, 120);
        ctx.drawTexture(keep.get(), Rect(0, 0, 90, 130), Rect(0, 0, 90, 130),
                        Affine::translation(200, 600), Premul{});
    }
    executeDrawList(list, *rt->texture());
    std::string path = (std::filesystem::temp_directory_path() / "render_bench_save.png").string();
    for (auto _ : state) {
        if (!rt->saveToFile(path, true)) state.SkipWithError("save failed");
    }
    state.counters["file_kB"] = double(std::filesystem::file_size(path)) / 1024;
    std::filesystem::remove(path);
    setRenderThreads(threadsBefore);
    AutoreleasePool::current().drain();
}
BENCHMARK(BM_SavePng)
    ->ArgNames({"picture", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

} // namespace
