// LevelScreen: where the spa's back key leads. An empty layer over the clear colour that asks the
// host for one full-screen advertisement when it registers its listeners, 2.0 s after it was
// created. Touches and the back key do nothing, and the music that was playing keeps playing.
//     director.replaceScene(LevelScreen::createScene(), 0.5f);
#pragma once

#include "game/app/screen.h"

class LevelScreen : public Screen<LevelScreen> {
public:
    static constexpr ScreenConfig kConfig{.registerDelay = 2.0f};

    bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event) override;

protected:
    void onTouchListenerRegistered() override;
};
