// A running MainView on a tall (768 x 1024) or wide (1024 x 768) window with the generated asset
// pack, a recording audio back end, no host, a fresh writable directory, and touch helpers that
// take points in the view's own coordinates, as its handlers see them.
#pragma once

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/headless_driver.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/decoration/main_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace decoration_test {

namespace fs = std::filesystem;
using engine::Sprite;
using engine::Vec2;

class DecorationTest : public ::testing::Test {
protected:
    void SetUp() override { start({768, 1024}); }
    void TearDown() override {
        engine::Director::instance().reset();
        engine::TextureCache::instance().removeAllTextures();
        engine::setLogSink({});
        engine::setHostObserver({});
        fs::remove_all(writable);
    }

    // Runs a new view on a window of `window` pixels; files() are made before it is created.
    void start(engine::Size window, const std::vector<int>& designedNails = {}) {
        auto& d = engine::Director::instance();
        d.reset();
        engine::TextureCache::instance().removeAllTextures();
        d.setWindowSize(window);
        engine::View* view = engine::View::create("gameView");
        const engine::Size design = designSize();
        view->setDesignResolution(design.width, design.height, engine::ResolutionPolicy::ExactFit);
        d.setView(view);
        driver = engine::HeadlessDriver{window};
        engine::setAssetSearchPath({NAILSPA_BINARY_DIR "/assets"});
        if (!engine::fileExists(engine::fullPathForFile("MV_Leg.png")))
            GTEST_SKIP() << "needs the generated asset pack in " NAILSPA_BINARY_DIR "/assets";
        writable = fs::temp_directory_path() / ("nailspa_deco_" + std::to_string(::getpid()));
        fs::remove_all(writable);
        ASSERT_TRUE(engine::setWritableDirectory(writable.string()));
        for (int n : designedNails) writeDesign(n);
        logLines.clear();
        engine::setLogSink(
            [this](std::string_view, std::string_view line) { logLines.emplace_back(line); });
        engine::setHostEnvironment(nullptr);
        engine::setAudioBackend(nullptr);
        engine::seedRandom(3);
        isIphone5 = true;
        _isZoomViewOpen = false;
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

    Vec2 design(Vec2 p) const { return mv->convertToWorldSpace(p); }
    void down(Vec2 p) {
        driver.touchDown(0, design(p));
        driver.step();
    }
    void move(Vec2 p) {
        driver.touchMove(0, design(p));
        driver.step();
    }
    void up(Vec2 p) {
        driver.touchUp(0, design(p));
        driver.step();
    }
    // A tap, then enough time for the 0.5 s input hold of a panel tap to end.
    void tap(Vec2 p) {
        down(p);
        up(p);
        driver.advance(0.6);
    }
    // A point of a panel sprite in view space, a little off its centre: a button scaled to 0
    // still owns the single point where its anchor lands.
    Vec2 on(const engine::Node* n) const {
        const engine::Size s = n->contentSize();
        return mv->convertToNodeSpace(n->convertToWorldSpace({s.width / 2 + 7, s.height / 2 + 5}));
    }
    void tapCategory(int c) { tap(on(mv->categoryButtons[size_t(c)])); }
    void tapItem(int c, int j) { tap(on(mv->itemButtons[size_t(c)][size_t(j)])); }
    void tapArrow(Sprite* arrow) { tap(on(arrow)); }
    // Opens category c and picks item j.
    void pick(int c, int j) {
        if (mv->currentCategory != c) tapCategory(c);
        tapItem(c, j);
    }

    int effects(const std::string& file) const {
        int n = 0;
        for (const auto& e : engine::recordingAudio()->events())
            if (e.kind == engine::RecordingAudio::Kind::Effect && e.file == file) ++n;
        return n;
    }
    static std::string pictureOf(const Sprite* s) {
        return s && s->texture() ? fs::path(s->texture()->path()).filename().string() : "";
    }
    static bool chosen(const Sprite* s) { return s->color() == MainView::kChosenTint; }

    engine::HeadlessDriver driver{{768, 1024}};
    fs::path writable;
    std::vector<std::string> logLines;
    engine::Scene* scene = nullptr;
    MainView* mv = nullptr;
};

} // namespace decoration_test
