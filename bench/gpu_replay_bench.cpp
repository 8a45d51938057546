// Real frames of the game through the GPU renderer and through the compositor, its reference:
// the frames the bench_frames target captures (build/frames/NAME/, see replay_bench.cpp), each
// at the design size and at twice it, each render-target list of the frame's last step at its
// own size. The GPU is whatever EGL gives without a display: Mesa's llvmpipe (threads of its
// own, on the processor) where there is no GPU, so its times say little about a real one. One
// line per figure:
//   gpu frame NAME WxH: gpu X ms (fill F targets), software Y ms, mean diff D, max diff M
// (medians; F: pixels the GPU rasterised, overdraw counted, in target areas; the GPU's time runs
// until glFinish returns, textures already uploaded and looked at; the
// compositor runs on one thread; diffs per channel, 0..255, between the two pictures).
// Target: every picture within the renderers' bounds, mean diff at most 0.5 and max diff at
// most 8. The times have none: llvmpipe is no GPU, they only show a change from run to run.
#include "bench/captured_frames.h"
#include "engine/compositor.h"
#include "engine/draw_capture.h"
#include "engine/gpu_offscreen.h"
#include "engine/gpu_renderer.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kRounds = 10;
constexpr int kWindowScale = 2;

struct Figure {
    double gpuMs = 0, softwareMs = 0, meanDiff = 0;
    double fill = 0; // pixels the GPU rasterised, in target areas
    int maxDiff = 0;
};

Ptr<Texture> startingPixels(const Texture* initial, int w, int h) {
    Texture* t = initial ? Texture::createWithPixels(
                               w, h, {initial->data(), initial->data() + initial->byteSize()})
                         : Texture::create(w, h);
    t->setNeverOpaque();
    return Ptr<Texture>(t);
}

Figure replay(GpuRenderer& gpu, const DrawList& list, const Texture* initial, int w, int h) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    Ptr<Texture> soft = startingPixels(initial, w, h), hard = startingPixels(initial, w, h);
    std::vector<double> a, b;
    double fill = 0;
    for (int i = 0; i < kRounds; ++i) {
        // The target's own pixels are uploaded again each round (as a frame's are not): the
        // list is run over the same starting pixels every time.
        soft = startingPixels(initial, w, h);
        auto t0 = Clock::now();
        executeDrawList(list, Surface{soft->mutableData(), w, h, size_t(w) * 4}, 1);
        b.push_back(ms(t0));

        hard = startingPixels(initial, w, h);
        gpu.drawInto(list, *hard);
        glFinish(); // the first round uploads the list's textures
        const uint64_t pixels = gpu.stats().pixels;
        t0 = Clock::now();
        gpu.drawInto(list, *hard);
        glFinish();
        a.push_back(ms(t0));
        fill = double(gpu.stats().pixels - pixels) / (double(w) * h);
        benchmark::DoNotOptimize(soft->data());
        AutoreleasePool::current().drain(); // the rounds' targets go as they are replaced
    }
    hard = startingPixels(initial, w, h);
    gpu.drawInto(list, *hard);
    Figure f;
    f.gpuMs = bench::median(a), f.softwareMs = bench::median(b), f.fill = fill;
    const uint8_t *x = soft->data(), *y = hard->data(); // y: read back from the GPU
    double sum = 0;
    for (size_t i = 0; i < soft->byteSize(); ++i) {
        int d = std::abs(int(x[i]) - int(y[i]));
        sum += d;
        f.maxDiff = std::max(f.maxDiff, d);
    }
    f.meanDiff = sum / double(soft->byteSize());
    return f;
}

void report(benchmark::State& state, const std::string& name, int w, int h, const Figure& f) {
    std::printf("gpu frame %s %dx%d: gpu %.2f ms (fill %.2f targets), software %.2f ms, mean diff "
                "%.3f, max diff %d\n",
                name.c_str(), w, h, f.gpuMs, f.fill, f.softwareMs, f.meanDiff, f.maxDiff);
    std::fflush(stdout);
    state.counters["gpu_ms"] = f.gpuMs;
    state.counters["software_ms"] = f.softwareMs;
    state.counters["mean_diff"] = f.meanDiff;
    state.counters["max_diff"] = f.maxDiff;
}

struct Gl {
    std::unique_ptr<OffscreenGl> context;
    std::unique_ptr<GpuRenderer> gpu;
    std::string error;
};

Gl& gl() {
    static Gl g = [] {
        Gl r;
        r.context = OffscreenGl::create(r.error);
        if (r.context) r.gpu = GpuRenderer::create(r.error);
        if (r.gpu) std::printf("gpu frames: %s\n", r.gpu->description().c_str());
        return r;
    }();
    return g;
}

void BM_GpuReplayFrame(benchmark::State& state, const std::string& folder,
                       const std::string& name) {
    if (!gl().gpu) return state.SkipWithError(("no GL context: " + gl().error).c_str());
    Capture capture;
    std::string error;
    if (!loadCapture(folder, capture, error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        for (const CapturedList& l : capture.lists) {
            if (l.name == "frame") {
                for (int scale : {1, kWindowScale}) {
                    int w = l.width * scale, h = l.height * scale;
                    report(state, name, w, h,
                           replay(*gl().gpu, bench::scaled(l.list, float(scale)), nullptr, w, h));
                }
            } else {
                report(state, name + "." + l.name, l.width, l.height,
                       replay(*gl().gpu, l.list, l.initial.get(), l.width, l.height));
            }
        }
    }
    std::printf("gpu frame %s: peak memory %ld MB\n", name.c_str(),
                bench::peakResidentKiB() / 1024);
}

[[maybe_unused]] const bool registered = [] {
    const std::filesystem::path root = NAILSPA_FRAMES_DIR;
    for (const char* name : bench::kCapturedFrames) {
        std::string folder = (root / name).string();
        if (!std::filesystem::exists(root / name / "lists.txt")) continue; // replay_bench says so
        benchmark::RegisterBenchmark((std::string("GpuReplayFrame/") + name).c_str(),
                                     [folder, n = std::string(name)](benchmark::State& s) {
                                         BM_GpuReplayFrame(s, folder, n);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
