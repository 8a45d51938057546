// PLACEHOLDER for the decoration view: only the scene factory and an empty screen, so that the
// hand spa can hand over to it. The real decoration view replaces this file.
#pragma once

#include "game/app/screen.h"

class MainView : public Screen<MainView> {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::TallScreen,
                                          .registerWhen = Register::After,
                                          .registerDelay = 2.0f,
                                          .scheduleUpdate = true,
                                          .touchEndLog = TouchEndLog::Uncounted};
    void build() {}

private:
    friend class Screen<MainView>;
    MainView() = default;
};
