// PLACEHOLDER for the decoration view (see main_view.h).
#include "game/decoration/main_view.h"
