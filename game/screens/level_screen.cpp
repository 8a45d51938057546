#include "game/screens/level_screen.h"

#include "game/app/bridge.h"

bool LevelScreen::onTouchBegan(engine::Touch*, engine::InputEvent*) {
    return true;
}

// The screen's one effect: an advertisement as soon as it listens.
void LevelScreen::onTouchListenerRegistered() {
    BridgeClass::ShowFullScreenAd();
}
