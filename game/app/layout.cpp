/*
 * Picks the design size from the window's shape and, on tall screens, squashes a layer along that
 * size's longer axis.
 */
#include "game/app/layout.h"

#include "engine/director.h"
#include "game/app/globals.h"

engine::Size windowDesignSize() {
    engine::Size window = engine::Director::instance().windowSize();
    return window.width > window.height ? kDesignWide : kDesignTall;
}

void applyTallScreenRule(engine::Node* layer, float& shiftY) {
    // Zeroed before the early return, so no old shift survives.
    shiftY = 0;
    if (!isIphone5) return;
    shiftY = kTallShiftY;
    engine::Size design = windowDesignSize();
    if (design.width > design.height)
        layer->setScaleX(kTallSquash);
    else
        layer->setScaleY(kTallSquash);
}
