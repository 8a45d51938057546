// ExitPopup: asks whether to leave the game, over the title screen. Yes ends the engine (the
// process exits with status 0); no removes the popup. Touches are not swallowed: the title screen
// ignores them itself while the popup is open.
#pragma once

#include "game/app/asset_catalog.h"
#include "game/overlays/confirm_popup.h"

constexpr int kExitPopupTag = 333;
constexpr int kExitPopupZOrder = 1000;

class ExitPopup : public ConfirmPopup<ExitPopup> {
public:
    static constexpr ScreenConfig kConfig{.registerDelay = kPopupRegisterSeconds,
                                          .touchEndLog = TouchEndLog::None};
    static constexpr PopupLook kLook{.frame = assets::popups::kExitFrame,
                                     .noButton = assets::popups::kExitNo,
                                     .noAt = {147.5f, 81.69f},
                                     .yesButton = assets::popups::kExitYes,
                                     .yesAt = {367.1f, 81.69f}};
    void onYes();
};
