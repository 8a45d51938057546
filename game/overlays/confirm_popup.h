// The confirmation popups' shared build: a framed picture centred on the screen with a yes and
// a no button on it, and optionally two message lines. No removes the popup after 0.2 s; what
// yes does is the popup's own (X::onYes). The three popups differ only by their PopupLook and
// their yes.
#pragma once

#include "engine/math.h"
#include "engine/node.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/app/screen.h"

#include <functional>

namespace engine {
class Sprite;
}

// Tag of a confirmation popup (and of the photo frame) on the screen that opened it.
constexpr int kConfirmPopupTag = 2373;

constexpr float kPopupAnswerSeconds = 0.2f; // from a yes or no tap to its effect
constexpr float kPopupRegisterSeconds = 0.1f;

// What tells the popups apart.
struct PopupLook {
    const char* frame;
    const char* noButton;
    engine::Vec2 noAt; // on the frame
    const char* yesButton;
    engine::Vec2 yesAt;
    const char* firstLine = nullptr; // message labels on the frame; none when null
    const char* secondLine = nullptr;
    int ownTag = engine::kNoTag;
};

// The look of the popups that ask a two-line question (home, apply to all nails).
constexpr PopupLook questionLook(const char* firstLine, const char* secondLine) {
    return {.frame = assets::popups::kFrame,
            .noButton = assets::popups::kNo,
            .noAt = {543.5f, 17.5f},
            .yesButton = assets::popups::kYes,
            .yesAt = {233.5f, 17.5f},
            .firstLine = firstLine,
            .secondLine = secondLine,
            .ownTag = kConfirmPopupTag};
}

// The parts a popup keeps.
struct PopupParts {
    engine::Sprite* popupFrame = nullptr;
    engine::Sprite* noButton = nullptr;
    engine::Sprite* yesButton = nullptr;
};

// Builds the frame, its two buttons and its labels on `popup`, and gives it its own tag.
PopupParts buildPopup(engine::Node* popup, const PopupLook& look);

// A popup screen X supplies kConfig, kLook and onYes().
template <class X> class ConfirmPopup : public Screen<X> {
public:
    engine::Sprite* popupFrame = nullptr;
    engine::Sprite* noButton = nullptr;
    engine::Sprite* yesButton = nullptr;

    void build() {
        PopupParts parts = buildPopup(this, X::kLook);
        popupFrame = parts.popupFrame;
        noButton = parts.noButton;
        yesButton = parts.yesButton;
    }

    // Every touch is claimed; a tap outside both buttons does nothing.
    bool onTouchBegan(engine::Touch*, engine::InputEvent*) override {
        if (this->hitTestThroughParent(noButton)) answerNo();
        if (this->hitTestThroughParent(yesButton)) static_cast<X*>(this)->onYes();
        return true;
    }

protected:
    void answerNo() {
        TapButton();
        this->runAction(engine::Sequence::create(
            {engine::Delay::create(kPopupAnswerSeconds), engine::RemoveSelf::create()}));
    }
    // Runs `fn` once kPopupAnswerSeconds after the tap.
    void afterAnswerDelay(std::function<void()> fn) {
        this->runAction(engine::Sequence::create(
            {engine::Delay::create(kPopupAnswerSeconds), engine::CallBack::create(std::move(fn))}));
    }
};
