// The spa's two heaviest moves: a mask-brush move of 100 units (100 stamps into the 768 x 1024
// eraser texture, rendered at once) and a soap move that tests all 133 bubbles. A move is handled
// within the frame it arrives in, beside that frame's drawing. Targets, one core: at most 1 ms
// for the mask-brush move, at most 0.1 ms for the soap move.
#include "engine/compositor.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/frame_driver.h"
#include "engine/input.h"
#include "engine/ref.h"
#include "engine/sprite.h"
#include "game/app/globals.h"
#include "game/spa/hand_spa.h"

#include "bench/game_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using engine::Vec2;

// A running spa, 2.05 s in (listeners registered), with the asset pack next to the executable.
struct SpaBench : GameBench {
    SpaBench() { spa = run<HandSpa>(HandSpa::createScene()); }

    bool ready() const { return engine::fileExists(engine::fullPathForFile("brush.png")); }
    Vec2 view(Vec2 p) const {
        return engine::Director::instance().designToView(spa->convertToWorldSpace(p));
    }
    void touch(engine::TouchPhase phase, Vec2 p) {
        engine::EventDispatcher::instance().dispatchTouch(phase, 0, view(p));
    }
    bool pick(int tool) {
        spa->enableTool(spa->panelTools[size_t(tool)]);
        touch(engine::TouchPhase::Began, spa->panelTools[size_t(tool)]->position());
        return spa->whichTool == tool;
    }

    HandSpa* spa = nullptr;
};

void BM_MaskBrushMove100(benchmark::State& state) {
    SpaBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    b.spa->setTool(2); // the tube's icon leaves the brush's slot
    b.spa->setTool(3);
    b.driver.advance(1.6);
    if (!b.pick(spa::kMaskBrush)) return state.SkipWithError("brush not picked");
    // Over the left back, mirrored brush; 100 units per move, back and forth.
    const Vec2 a{60, 300}, c{160, 300};
    bool there = false;
    for (auto _ : state) {
        b.touch(engine::TouchPhase::Moved, there ? a : c);
        there = !there;
        engine::AutoreleasePool::current().drain(); // the frame's temporary stamps
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_MaskBrushMove100)->Unit(benchmark::kMicrosecond);

void BM_SoapMoveOverAllBubbles(benchmark::State& state) {
    SpaBench b;
    if (!b.ready()) return state.SkipWithError("needs the generated asset pack");
    if (!b.pick(spa::kSoap)) return state.SkipWithError("soap not picked");
    // Between the hands, so every move tests all 133 bubbles and lathers none (which would
    // finish the soap).
    bool there = false;
    for (auto _ : state) {
        b.touch(engine::TouchPhase::Moved, there ? Vec2{384, 150} : Vec2{385, 151});
        there = !there;
    }
    state.SetItemsProcessed(state.iterations() * spa::kBubbleCount);
}
BENCHMARK(BM_SoapMoveOverAllBubbles)->Unit(benchmark::kMicrosecond);

} // namespace
