// A photo of the decoration view: the capture render of the whole W x H view, the PNG save
// without alpha into the writable directory, and the frame set-up. One core; at most 40 ms.
#include "engine/compositor.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/frame_driver.h"
#include "engine/ref.h"
#include "engine/sprite.h"
#include "game/app/globals.h"
#include "game/decoration/main_view.h"
#include "game/decoration/photo_frame.h"

#include "bench/game_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A running decoration view, 2.05 s in, with its own writable directory and no host.
struct PhotoBench : GameBench {
    PhotoBench() {
        engine::setWritableDirectory(writable.string());
        mv = run<MainView>(MainView::createScene());
    }
    ~PhotoBench() {
        engine::Director::instance().reset();
        fs::remove_all(writable);
    }

    bool ready() const { return engine::fileExists(engine::fullPathForFile("Frame_1.png")); }

    const fs::path writable =
        fs::temp_directory_path() / ("nailspa_photo_bench_" + std::to_string(::getpid()));
    MainView* mv = nullptr;
};

void BM_DecorationPhoto(benchmark::State& state) {
    PhotoBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    for (auto _ : state) {
        b.mv->CameraClick();
        // The frame would go by itself 2 s later; the next photo starts from the same view.
        b.mv->removeChildByTag(kPhotoFrameTag);
        engine::AutoreleasePool::current().drain(); // the capture target and its texture
    }
}
BENCHMARK(BM_DecorationPhoto)->Unit(benchmark::kMillisecond);

} // namespace
