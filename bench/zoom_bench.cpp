// The zoom editor's heavy steps, on one core: saving a nail (three renders, three encodes, one
// or thirty files; target 100 ms for one nail, 300 ms for all ten, wall time with the disk's
// syncs: the pause as the editor closes), a 200-unit brush move (200 dabs, one flush; target
// 1 ms, within the frame of the move), opening a stored nail with three stickers (target 50 ms,
// three frames after the tap), and the undo history: a 200-dab stroke recorded as a step (target
// 1.2 ms), undo and redo of a stroke over the whole nail (target 1 ms each), and the memory of
// fifty such strokes (target under 16 MB), each with the process's peak memory beside it.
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

#include <sys/resource.h>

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

// The process's peak resident memory so far, in MB.
double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// One stroke from touch down to up over the whole nail (its 315 x 480 picture at (222, 407)):
// rows 20 units apart, back and forth, 158 dabs a move, recorded as one step.
void fullNailStroke(ZoomView* zv, int colour) {
    zv->brushColourIndex = colour;
    for (float y = 400; y <= 895; y += 20)
        for (float x : {222.0f, 380.0f}) zv->paintStroke({x + 158, y}, {x, y});
    zv->commitStep(true);
}

// A 200-dab move and the touch's end: the tiles it may cover kept before it paints, packed into
// a step after.
void BM_BrushStroke200WithHistory(benchmark::State& state) {
    ZoomBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    b.zv->currentCategory = ZoomView::kBrush;
    const Vec2 a{280, 650}, c{480, 650};
    bool there = false;
    for (auto _ : state) {
        b.zv->paintStroke(there ? a : c, there ? c : a);
        b.zv->commitStep(true);
        there = !there;
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_BrushStroke200WithHistory)->Unit(benchmark::kMicrosecond);

// Undo, then redo, of one stroke over the whole nail; each timed on its own.
void BM_UndoRedoFullNailStroke(benchmark::State& state) {
    ZoomBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    b.zv->currentCategory = ZoomView::kBrush;
    fullNailStroke(b.zv, 4);
    const bool redo = state.range(0) != 0;
    for (auto _ : state) {
        if (redo) {
            state.PauseTiming();
            b.zv->undo();
            state.ResumeTiming();
            b.zv->redo();
        } else {
            b.zv->undo();
            state.PauseTiming();
            b.zv->redo();
            state.ResumeTiming();
        }
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_UndoRedoFullNailStroke)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("redo")
    ->Unit(benchmark::kMicrosecond);

// Fifty strokes over the whole nail, each in another colour: the memory the history keeps.
void BM_HistoryOfFiftyFullNailStrokes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ZoomBench b;
        if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
        b.zv->currentCategory = ZoomView::kBrush;
        state.ResumeTiming();
        for (int i = 0; i < int(EditHistory::kMaxSteps); ++i)
            fullNailStroke(b.zv, i % ZoomView::kItems);
        state.PauseTiming();
        state.counters["steps"] = double(b.zv->history.size());
        state.counters["history_MB"] = double(b.zv->history.paintBytes()) / (1024.0 * 1024.0);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_HistoryOfFiftyFullNailStrokes)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
