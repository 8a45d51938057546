// The set-up the game's benchmarks share: a fresh engine and game (engine::resetAll,
// resetGameState) on a 768 x 1024 window with the game's view, the generated asset pack beside
// the executable, the tall layout, and one render thread (the figures are one core's). The
// engine and the game are fresh again afterwards, with the thread count in force before.
#pragma once

#include "engine/compositor.h"
#include "engine/director.h"
#include "engine/engine_state.h"
#include "engine/files.h"
#include "engine/frame_driver.h"
#include "game/app/globals.h"

#include <filesystem>

struct GameBench {
    GameBench() {
        engine::resetAll();
        resetGameState();
        auto& d = engine::Director::instance();
        d.setWindowSize({768, 1024});
        engine::View* view = engine::View::create("gameView");
        view->setDesignResolution(768, 1024, engine::ResolutionPolicy::ExactFit);
        d.setView(view);
        const auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        engine::setAssetSearchPath({(exe / "assets").string()});
        isIphone5 = true; // as the launch sets it
        engine::setRenderThreads(1);
    }
    ~GameBench() {
        engine::resetAll();
        resetGameState();
        engine::setRenderThreads(threads);
    }
    GameBench(const GameBench&) = delete;
    GameBench& operator=(const GameBench&) = delete;

    // Runs `scene` and plays 2.05 s of it, so that its listeners are registered; gives the
    // scene's screen layer.
    template <class Screen> Screen* run(engine::Scene* scene) {
        auto& d = engine::Director::instance();
        d.runScene(scene);
        auto* screen = static_cast<Screen*>(d.runningScene()->children().front());
        driver.advance(2.05);
        return screen;
    }

    const int threads = engine::renderThreads();
    engine::FrameDriver driver{{768, 1024}};
};
