/*
 * Delays the engine's end by 0.2 s after yes.
 */
#include "game/overlays/exit_popup.h"

#include "engine/director.h"

void ExitPopup::onYes() {
    TapButton();
    afterAnswerDelay([] { engine::Director::instance().end(); });
}
