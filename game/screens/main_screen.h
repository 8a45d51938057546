// MainScreen: the title screen. Plays the title music, drops the title and the play button into
// place and rocks them out of step; the play button starts the hand spa, the title bounces when
// tapped. The back key asks for an advertisement and opens the exit popup, alternately, and closes
// an open exit popup. Each new title screen starts over (music, back-key turn).
#pragma once

#include "game/app/screen.h"
#include "game/overlays/exit_popup.h"

namespace engine {
class Sprite;
}

class MainScreen : public Screen<MainScreen> {
public:
    static constexpr ScreenConfig kConfig{.registerDelay = 2.0f,
                                          .scheduleUpdate = true,
                                          .backKey = BackKey::Guarded,
                                          .guardSeconds = 0.5f,
                                          .overlayTag = kExitPopupTag};

    void build();
    // Undoes a shrink of the running scene (the decoration view's banner squeeze).
    void update(float dt) override;
    bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event) override;
    engine::Node* backKeyGuard() override;
    void onBackKey() override;

    engine::Sprite* background = nullptr; // also the back key's guard
    engine::Sprite* title = nullptr;
    engine::Sprite* playButton = nullptr;
    int backKeyOpensPopup = 0; // 0: the next back key asks for an ad; 1: it opens the exit popup

private:
    void addPictures();
    void dropTitle();
    void dropPlayButton();
    void bounceTitle();
    void pressPlayButton();
    void startSpa();
};
