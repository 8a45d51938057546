// Test support for the game's screens: a fixture base that starts every test on a fresh engine
// and game, one that starts the engine as the runner does (the game's design size on a tall or
// wide window, the generated asset pack, a fresh writable directory, a recording audio back end,
// no host, a seeded random source, the game's shared state as a launch leaves it), with touch
// helpers and counters of what the game played and logged.
#pragma once

#include "tests/support/engine_support.h"

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/app/globals.h"
#include "game/app/layout.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace test_support {

// The engine and the game as a fresh process has them: no host (each call fails its lookup), the
// recording audio back end at full volume, log lines on standard error, the game's globals at
// their start.
inline void resetEngineAndGame() {
    engine::resetAll();
    resetGameState();
}

// FreshEngine for the game: every test starts and ends on resetEngineAndGame().
class FreshGame : public ::testing::Test {
protected:
    void SetUp() override { resetEngineAndGame(); }
    void TearDown() override { resetEngineAndGame(); }
};

// resetEngineAndGame(), then the one global a launch sets (the tall-screen flag): what a screen
// made by a test without a launch finds.
inline void resetAsLaunched() {
    resetEngineAndGame();
    isIphone5 = true;
}

// Log lines dropped instead of printed.
inline void dropLogLines() {
    engine::setLogSink([](std::string_view, std::string_view) {});
}

// Sound effects of `file` the recording audio back end has played so far.
inline int effects(const std::string& file) {
    int n = 0;
    for (const auto& e : engine::recordingAudio()->events())
        if (e.kind == engine::RecordingAudio::Kind::Effect && e.file == file) ++n;
    return n;
}

class GameTest : public FreshGame {
protected:
    void SetUp() override { resetAsLaunched(); }
    void TearDown() override {
        FreshGame::TearDown();
        if (!writable.empty()) std::filesystem::remove_all(writable);
    }

    // A fresh engine and game on a window of `window` pixels, driven from frame 0, with the
    // generated asset pack; the test is skipped when the pack lacks `probe`, one of the pictures
    // it needs. Callers return when IsSkipped() or HasFatalFailure().
    void startGame(engine::Size window, const char* probe, uint64_t seed) {
        resetAsLaunched();
        engine::Director::instance().setWindowSize(window);
        setDesignView(windowDesignSize()); // the design size follows the window
        driver = engine::FrameDriver{window};
        engine::setAssetSearchPath({NAILSPA_BINARY_DIR "/assets"});
        if (!engine::fileExists(engine::fullPathForFile(probe)))
            GTEST_SKIP() << "needs the generated asset pack in " NAILSPA_BINARY_DIR "/assets";
        writable =
            std::filesystem::temp_directory_path() / ("nailspa_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(writable);
        ASSERT_TRUE(engine::setWritableDirectory(writable.string()));
        logLines.clear();
        engine::setLogSink(
            [this](std::string_view, std::string_view line) { logLines.emplace_back(line); });
        engine::seedRandom(seed);
    }

    // Log lines containing `text`.
    int linesContaining(const std::string& text) const {
        int n = 0;
        for (const std::string& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }

    // The node whose coordinates the touch helpers take (null: the design space).
    virtual const engine::Node* touchSpace() const { return nullptr; }
    Touches touches() { return {driver, touchSpace()}; }
    void down(engine::Vec2 p) { touches().down(p); }
    void move(engine::Vec2 p) { touches().move(p); }
    void moves(const std::vector<engine::Vec2>& ps) { touches().moves(ps); }
    void up(engine::Vec2 p) { touches().up(p); }
    engine::Vec2 on(const engine::Node* n, engine::Vec2 offset = {7, 5}) const {
        return pointOn(touchSpace(), n, offset);
    }

    engine::FrameDriver driver{{768, 1024}};
    std::filesystem::path writable;
    std::vector<std::string> logLines;
};

} // namespace test_support
