// A running MainView on a tall (768 x 1024) or wide (1024 x 768) window with the generated asset
// pack, a recording audio back end, no host, a fresh writable directory, and touch helpers that
// take points in the view's own coordinates, as its handlers see them.
#pragma once

#include "tests/support/game_fixture.h"

#include "engine/input.h"
#include "game/decoration/main_view.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace decoration_test {

namespace fs = std::filesystem;
using engine::Sprite;
using engine::Vec2;
using test_support::effects;
using test_support::expectNear;
using test_support::pictureOf;

class DecorationTest : public test_support::GameTest {
protected:
    void SetUp() override { start({768, 1024}); }

    // Runs a new view on a window of `window` pixels; files() are made before it is created.
    void start(engine::Size window, const std::vector<int>& designedNails = {}) {
        startGame(window, "MV_Leg.png", 3);
        if (IsSkipped() || HasFatalFailure()) return;
        for (int n : designedNails) writeDesign(n);
        auto& d = engine::Director::instance();
        d.runScene(MainView::createScene());
        scene = d.runningScene();
        mv = static_cast<MainView*>(scene->children().front());
    }
    // The three pictures of nail n, as the editor would write them.
    void writeDesign(int n) {
        fs::create_directories(writable);
        for (const char* f : {"nailBackPart_%d.png", "nailPattern_%d.png", "nailUpPart_%d.png"})
            std::ofstream(writable / engine::format(f, n)) << "png";
    }

    // Past the 2.0 s before the listeners exist.
    void ready() { driver.advance(2.05); }

    const engine::Node* touchSpace() const override { return mv; }
    // A tap, then enough time for the 0.5 s input hold of a panel tap to end.
    void tap(Vec2 p) { touches().tap(p, 0.6); }
    void tapCategory(int c) { tap(on(mv->categoryButtons[size_t(c)])); }
    void tapItem(int c, int j) { tap(on(mv->itemButtons[size_t(c)][size_t(j)])); }
    void tapArrow(Sprite* arrow) { tap(on(arrow)); }
    // Opens category c and picks item j.
    void pick(int c, int j) {
        if (mv->currentCategory != c) tapCategory(c);
        tapItem(c, j);
    }

    static bool chosen(const Sprite* s) { return s->color() == MainView::kChosenTint; }

    engine::Scene* scene = nullptr;
    MainView* mv = nullptr;
};

} // namespace decoration_test
