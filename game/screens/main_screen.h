// MainScreen, the title screen.
// PLACEHOLDER: an empty screen on the shared pattern, so the splash has somewhere to go. The
// title screen replaces this file and main_screen.cpp.
#pragma once

#include "game/app/screen.h"

class MainScreen : public Screen<MainScreen> {
public:
    static constexpr ScreenConfig kConfig{.registerDelay = 2.0f, .scheduleUpdate = true};
};
