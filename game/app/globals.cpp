#include "game/app/globals.h"

#include "game/app/bridge.h"

int Music = 1;
// The name is part of the game's design and must stay as it is; true once launched.
bool isIphone5 = false;
// The name, spelling included, is part of the game's design and must stay as it is.
bool _isStikerOnMove = false;
bool _isZoomViewOpen = false;
const char* AppActivityClassName = NAILSPA_ACTIVITY_CLASS;
const char* const kStoreURL = NAILSPA_STORE_URL;

void resetGameState() {
    Music = 1;
    isIphone5 = false;
    _isStikerOnMove = false;
    _isZoomViewOpen = false;
    BridgeClass::forgetAnswers();
}
