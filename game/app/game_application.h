// GameApplication: the game's delegate, created once by the application-init hook.
#pragma once

#include "engine/application.h"

constexpr double kFrameInterval = 1.0 / 60;
constexpr const char* kViewName = "gameView";
constexpr const char* kAdScaleRatioKey = "AdScaleRatio";
constexpr float kFullVolume = 1.0f;
constexpr float kMutedVolume = 0.0f;

class GameApplication : private engine::Application {
public:
    GameApplication() = default;
    // The game's process-wide state goes with it (resetGameState, game/app/globals.h).
    ~GameApplication() override;

private:
    // View, tall-screen flag, sound on, frame interval, design resolution, the "AdScaleRatio"
    // setting, then the splash scene. Always succeeds.
    bool applicationDidFinishLaunching() override;
    // Pauses the director and silences music and effects.
    void applicationDidEnterBackground() override;
    // Resumes the director; full volume again only while Music is 1.
    void applicationWillEnterForeground() override;
    // RGBA 8-8-8-8, depth 24, stencil 8.
    void initContextAttributes() override;
    // Music 1 and both volumes full.
    void startWithSoundOn();
};
