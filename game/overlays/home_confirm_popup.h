// HomeConfirmPopup: asks whether to leave the current work for the title screen. Yes, 0.2 s
// later, clears _isZoomViewOpen and fades to a new title screen; no removes the popup. It claims
// and swallows every touch, so the screens below get none while it is open.
//
// Opened by the settings panel's home button (on the panel's screen, z 150) and by the decoration
// view's back key (z 1000), always with tag kConfirmPopupTag:
//     screen->addChild(HomeConfirmPopup::create(), 150, kConfirmPopupTag);
#pragma once

#include "game/overlays/confirm_popup.h"

constexpr float kHomeFadeSeconds = 0.5f;

class HomeConfirmPopup : public ConfirmPopup<HomeConfirmPopup> {
public:
    static constexpr ScreenConfig kConfig{.registerDelay = kPopupRegisterSeconds,
                                          .swallowTouches = true};
    // "Changes will discarded." is part of the game's design and must stay as it is.
    static constexpr PopupLook kLook =
        questionLook("Do you want to leave it?", "Changes will discarded.");
    void onYes();
};
