// PLACEHOLDER for the title screen (see main_screen.h).
#include "game/screens/main_screen.h"
