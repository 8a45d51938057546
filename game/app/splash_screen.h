// SplashScreen: the first scene. One picture; 2.0 s later the title screen replaces it. No input.
#pragma once

#include "game/app/screen.h"

constexpr float kSplashSeconds = 2.0f;

class SplashScreen : public Screen<SplashScreen> {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::VerticalOnly,
                                          .registerWhen = Register::Never,
                                          .keyListener = false,
                                          .touchEndLog = TouchEndLog::None,
                                          .backKey = BackKey::None};
    void build();
    // Replaces the running scene with a new title scene, without a transition.
    void Replace();
};
