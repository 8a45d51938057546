// AllNailConfirmPopup: asks whether to copy the nail being edited to all ten nails. Yes, at once,
// makes the screen that holds the popup apply its design to all nails (the zoom editor, which
// then closes and takes the popup with it); on any other parent yes only plays the button sound.
// No removes the popup. It claims and swallows every touch.
//
// Opened by the zoom editor's apply-to-all button:
//     editor->addChild(AllNailConfirmPopup::create(), 111, kConfirmPopupTag);
#pragma once

#include "game/overlays/confirm_popup.h"

// What the popup's yes asks of the screen that holds it. The zoom editor implements it, so the
// overlay needs no screen's header.
class AllNailsTarget {
public:
    // The name, capital included, is part of the game's design and must stay as it is.
    virtual void ApplyAllNails() = 0;

protected:
    ~AllNailsTarget() = default;
};

class AllNailConfirmPopup : public ConfirmPopup<AllNailConfirmPopup> {
public:
    static constexpr ScreenConfig kConfig{.registerDelay = kPopupRegisterSeconds,
                                          .swallowTouches = true};
    static constexpr PopupLook kLook =
        questionLook("Do you want to apply", "this design to all nails?");
    void onYes();
};
