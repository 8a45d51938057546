#include "game/overlays/all_nail_confirm_popup.h"

void AllNailConfirmPopup::onYes() {
    TapButton();
    // The target removes itself, and this popup with it: nothing of the popup is used after.
    if (auto* target = dynamic_cast<AllNailsTarget*>(parent())) target->ApplyAllNails();
}
