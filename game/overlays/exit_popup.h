// ExitPopup: asks whether to leave the game, over the title screen. Yes ends the engine (the
// process exits with status 0); no removes the popup. Touches are not swallowed: the title screen
// ignores them itself while the popup is open.
#pragma once

#include "game/overlays/confirm_popup.h"

constexpr int kExitPopupTag = 333;
constexpr int kExitPopupZOrder = 1000;

class ExitPopup : public ConfirmPopup<ExitPopup> {
public:
    static constexpr ScreenConfig kConfig{.registerDelay = kPopupRegisterSeconds,
                                          .touchEndLog = TouchEndLog::None};
    static constexpr PopupLook kLook{.frame = "Exit_Popup.png",
                                     .noButton = "Exit_Popup_No.png",
                                     .noAt = {147.5f, 81.69f},
                                     .yesButton = "Exit_Popup_Yes.png",
                                     .yesAt = {367.1f, 81.69f}};
    void onYes();
};
