// State shared by the screens. Game thread only; nothing here is locked.
#pragma once

extern int Music;            // 1 sound on, 0 off; not saved: every launch starts at 1
extern bool isIphone5;       // tall-screen layout flag; set at launch, never cleared
extern bool _isStikerOnMove; // a sticker is being dragged
extern bool _isZoomViewOpen; // the zoom editor is open over the decoration view
// JNI class path of the host activity (the NAILSPA_ACTIVITY_CLASS build setting).
extern const char* AppActivityClassName;
// Store address opened by the settings panel's more button (the NAILSPA_STORE_URL build setting).
extern const char* const kStoreURL;

// The game's process-wide state as a fresh process has it: the four globals above and the host
// answers the bridge remembers (game/app/bridge.h). It goes with the application (its
// destructor runs this), so a next launch in the same process starts as the first did; tests
// run it between cases. A new piece of the game's process-wide state is reset here.
void resetGameState();
