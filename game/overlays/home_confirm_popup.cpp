/*
 * Answers yes through a delayed callback, so the new title screen is created only after the wait.
 */
#include "game/overlays/home_confirm_popup.h"

#include "engine/director.h"
#include "game/app/globals.h"
#include "game/screens/main_screen.h"

void HomeConfirmPopup::onYes() {
    TapButton();
    afterAnswerDelay([] {
        _isZoomViewOpen = false;
        engine::Director::instance().replaceScene(MainScreen::createScene(), kHomeFadeSeconds);
    });
}
