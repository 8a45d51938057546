// The zoom editor's heavy steps, on one core: saving a nail (three renders, three encodes, one
// or thirty files), a 200-unit brush move (200 dabs, one flush), and opening a stored nail with
// three stickers.
#include "engine/compositor.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/frame_driver.h"
#include "engine/ref.h"
#include "engine/texture.h"
#include "game/app/globals.h"
#include "game/decoration/main_view.h"
#include "game/overlays/setting_panel.h"
#include "game/zoom/zoom_view.h"

#include "bench/game_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::Vec2;

// A decoration view 2.05 s in, with the editor open on nail 3: a brush stroke, a pattern and
// three stickers. Its store lives in a temporary writable directory.
struct ZoomBench : GameBench {
    ZoomBench() {
        engine::setWritableDirectory(writable.string());
        mv = run<MainView>(MainView::createScene());
        if (!ready()) return;
        open();
        zv->currentCategory = ZoomView::kBrush;
        zv->paintStroke({300, 600}, {460, 700});
        zv->currentCategory = ZoomView::kPattern;
        zv->subPanelAction(4);
        for (int c : {ZoomView::kStikers1, ZoomView::kStikers2, ZoomView::kStikers3}) {
            zv->currentCategory = c;
            zv->subPanelAction(c);
        }
    }
    ~ZoomBench() {
        engine::Director::instance().reset();
        fs::remove_all(writable);
    }

    bool ready() const { return engine::fileExists(engine::fullPathForFile("ZV_Finger.png")); }
    // What a nail tap does.
    void open() {
        mv->editedNail = 3;
        zv = ZoomView::create(3, mv->nailShape);
        mv->addChild(zv, MainView::kZoomViewZ, kZoomViewTag);
        zv->setNailView(3, mv->nailShape);
    }

    const fs::path writable =
        fs::temp_directory_path() / ("nailspa_zoom_bench_" + std::to_string(::getpid()));
    MainView* mv = nullptr;
    ZoomView* zv = nullptr;
};

void BM_SavePhoto(benchmark::State& state) {
    ZoomBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    const bool allNails = state.range(0) != 0;
    for (auto _ : state) {
        b.zv->SavePhoto(allNails);
        state.PauseTiming();
        if (!allNails) b.mv->stikerRecords[3].clear(); // the records SavePhoto appended
        engine::AutoreleasePool::current().drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SavePhoto)->Arg(0)->Arg(1)->ArgName("allNails")->Unit(benchmark::kMillisecond);

void BM_BrushMove200(benchmark::State& state) {
    ZoomBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    b.zv->currentCategory = ZoomView::kBrush;
    // Across the nail and back, 200 units per move.
    const Vec2 a{280, 650}, c{480, 650};
    bool there = false;
    for (auto _ : state) {
        b.zv->paintStroke(there ? a : c, there ? c : a);
        there = !there;
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BrushMove200)->Unit(benchmark::kMicrosecond);

// A stored nail: its three pictures and three sticker records, opened again and again.
void BM_OpenStoredNail(benchmark::State& state) {
    ZoomBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    b.zv->SavePhoto(false);
    const auto records = b.mv->stikerRecords[3];
    b.zv->removeFromParent();
    for (auto _ : state) {
        b.mv->stikerRecords[3] = records;
        b.open();
        state.PauseTiming();
        b.zv->removeFromParent();
        engine::AutoreleasePool::current().drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStoredNail)->Unit(benchmark::kMillisecond);

} // namespace
