#include "game/app/globals.h"

int Music = 1;
bool isIphone5 = false;
bool _isStikerOnMove = false;
bool _isZoomViewOpen = false;
const char* AppActivityClassName = NAILSPA_ACTIVITY_CLASS;
const char* const kStoreURL = NAILSPA_STORE_URL;
