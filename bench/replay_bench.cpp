// Real frames of the game, replayed by our compositor and by pixman (bench/pixman_replay.h), one
// thread each, in one alternating loop. The frames are captured from tools/demo.script by the
// bench_frames target (`make bench` builds it) into build/frames/NAME/. Each frame is drawn at
// the design size and at twice it (a 2x window: the same list scaled), each render-target list of
// the frame's last step (the decoration view's cut-out) at its own size. One line per figure:
//   frame NAME WxH: ours X ms, pixman Y ms, ratio R, mean diff D, max diff M; pixman's
//   sources: N mirrored copies (K KiB), O opaque; peak RSS P MiB
// (times are medians; diffs are per channel, 0..255, between the two pictures; the sources are
// those pixman_replay.h makes for its fast paths; the peak is the process's so far).
// Targets: a ratio of at most 0.5 at the design size and 0.6 at twice it, on every frame.
#include "bench/captured_frames.h"
#include "bench/pixman_replay.h"
#include "engine/compositor.h"
#include "engine/draw_capture.h"
#include "engine/ref.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kRounds = 40;
constexpr int kWindowScale = 2;

struct Figure {
    double oursMs = 0, pixmanMs = 0, meanDiff = 0;
    int maxDiff = 0;
    int mirroredCopies = 0, opaqueSources = 0;
    size_t copyBytes = 0;
    long peakKiB = 0;
};

Figure replay(const DrawList& list, const Texture* initial, int w, int h) {
    using Clock = std::chrono::steady_clock;
    const size_t bytes = size_t(w) * h * 4;
    std::vector<uint8_t> ours(bytes), theirs(bytes);
    auto start = [&](std::vector<uint8_t>& px) {
        if (initial)
            std::memcpy(px.data(), initial->data(), bytes);
        else
            std::fill(px.begin(), px.end(), 0);
    };
    PixmanReplay pixman;
    std::vector<double> a, b;
    auto runOurs = [&] {
        start(ours);
        auto t0 = Clock::now();
        executeDrawList(list, Surface{ours.data(), w, h, size_t(w) * 4}, 1);
        a.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(ours.data());
    };
    auto runPixman = [&] {
        start(theirs);
        auto t0 = Clock::now();
        pixman.run(list, theirs.data(), w, h);
        b.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(theirs.data());
    };
    // Each side goes first every other round, so that neither always finds the caches as the
    // other left them.
    for (int i = 0; i < kRounds; ++i) {
        if (i % 2 == 0)
            runOurs(), runPixman();
        else
            runPixman(), runOurs();
    }
    Figure f;
    f.oursMs = bench::median(a), f.pixmanMs = bench::median(b);
    double sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        int d = std::abs(int(ours[i]) - int(theirs[i]));
        sum += d;
        f.maxDiff = std::max(f.maxDiff, d);
    }
    f.meanDiff = sum / double(bytes);
    f.mirroredCopies = pixman.mirroredCopies, f.opaqueSources = pixman.opaqueSources;
    f.copyBytes = pixman.copyBytes;
    f.peakKiB = bench::peakResidentKiB();
    if (pixman.unsupported)
        std::printf("  (%d commands pixman was not given)\n", pixman.unsupported / kRounds);
    return f;
}

void report(benchmark::State& state, const std::string& name, int w, int h, const Figure& f) {
    std::printf("frame %s %dx%d: ours %.2f ms, pixman %.2f ms, ratio %.2f, mean diff %.3f, "
                "max diff %d; pixman's sources: %d mirrored copies (%zu KiB), %d opaque; "
                "peak RSS %.0f MiB\n",
                name.c_str(), w, h, f.oursMs, f.pixmanMs, f.oursMs / f.pixmanMs, f.meanDiff,
                f.maxDiff, f.mirroredCopies, f.copyBytes / 1024, f.opaqueSources,
                double(f.peakKiB) / 1024);
    std::fflush(stdout);
    state.counters["ours_ms"] = f.oursMs;
    state.counters["pixman_ms"] = f.pixmanMs;
    state.counters["ratio"] = f.oursMs / f.pixmanMs;
    state.counters["mean_diff"] = f.meanDiff;
    state.counters["max_diff"] = f.maxDiff;
}

void BM_ReplayFrame(benchmark::State& state, const std::string& folder, const std::string& name) {
    Capture capture;
    std::string error;
    if (!loadCapture(folder, capture, error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        for (const CapturedList& l : capture.lists) {
            if (l.name == "frame") {
                for (int scale : {1, kWindowScale}) {
                    int w = l.width * scale, h = l.height * scale;
                    DrawList list = bench::scaled(l.list, float(scale));
                    report(state, name, w, h, replay(list, nullptr, w, h));
                }
            } else { // render targets keep their size in any window
                report(state, name + "." + l.name, l.width, l.height,
                       replay(l.list, l.initial.get(), l.width, l.height));
            }
        }
    }
}

[[maybe_unused]] const bool registered = [] {
#ifdef NAILSPA_HAVE_PIXMAN
    std::printf("frames: one thread each; our compositor draws with %s (NAILSPA_SIMD names a lower "
                "level)\n",
                instructionsName(compositorInstructions()));
    const std::filesystem::path root = NAILSPA_FRAMES_DIR;
    for (const char* name : bench::kCapturedFrames) {
        std::string folder = (root / name).string();
        if (!std::filesystem::exists(root / name / "lists.txt")) {
            std::printf("frame %s: not captured in %s (the bench_frames target makes it)\n", name,
                        folder.c_str());
            continue;
        }
        benchmark::RegisterBenchmark(
            (std::string("BM_ReplayFrame/") + name).c_str(),
            [folder, n = std::string(name)](benchmark::State& s) { BM_ReplayFrame(s, folder, n); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
#endif
    return true;
}();

} // namespace
