/*
 * Runs the life of a screen around the build step of the class derived from it: beginInit sets the
 * layout, endInit arranges the listeners, and the listeners then feed touches and keys to the
 * virtual handlers. Each touch passes through convertTouch first, so the handlers and both hit
 * tests work from the same touchPoint. Switching input off acts on the one shared dispatcher, so a
 * hold reaches beyond the screen that asked for it, and onExit ends one still pending.
 */
#include "game/app/screen.h"

#include "game/app/globals.h"

namespace {
constexpr const char* kRegisterTimer = "setTouchRegister";
constexpr const char* kEnableTimer = "EnableTouch";
} // namespace

bool ScreenBase::onTouchBegan(engine::Touch*, engine::InputEvent*) {
    return false;
}
void ScreenBase::onTouchMoved(engine::Touch*, engine::InputEvent*) {}
void ScreenBase::onTouchEnded(engine::Touch*, engine::InputEvent*) {}
// A screen that overrides only onTouchEnded gets its clean-up on a cancelled touch too.
void ScreenBase::onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) {
    onTouchEnded(touch, event);
}

void ScreenBase::onKeyReleased(int keyCode, engine::InputEvent*) {
    if (config_.backKey == BackKey::Guarded || config_.backKey == BackKey::GuardedOverlayFirst)
        runBackKeyPattern(keyCode);
}

// Runs before the screen's build(), which can therefore already read shiftY and the layer's scale.
bool ScreenBase::beginInit() {
    if (!engine::Layer::init()) return false;
    switch (config_.layout) {
    case Layout::None:
        break;
    case Layout::TallScreen:
        applyTallScreenRule(this, shiftY);
        break;
    case Layout::VerticalOnly:
        if (isIphone5) setScaleY(kTallSquash);
        break;
    case Layout::ShiftOnly:
        shiftY = isIphone5 ? kTallShiftY : 0;
        break;
    }
    return true;
}

void ScreenBase::endInit() {
    auto registerNow = [this](float) { setTouchRegister(); };
    switch (config_.registerWhen) {
    case Register::Never:
        break;
    case Register::AtOnce:
        setTouchRegister();
        break;
    case Register::NextFrame:
        scheduleOnce(registerNow, kRegisterTimer, 0);
        break;
    case Register::After:
        scheduleOnce(registerNow, kRegisterTimer, config_.registerDelay);
        break;
    }
    if (config_.scheduleUpdate) scheduleUpdate();
}

void ScreenBase::setTouchRegister() {
    // The flag is never cleared here, so a screen may register early by itself: the call endInit
    // scheduled then finds it set and adds no second pair of listeners.
    if (registered_) return;
    registered_ = true;
    engine::EventDispatcher& dispatcher = engine::EventDispatcher::instance();

    engine::TouchListener* touches = engine::TouchListener::create();
    touches->onBegan = [this](engine::Touch* t, engine::InputEvent* e) {
        convertTouch(t);
        return onTouchBegan(t, e);
    };
    touches->onMoved = [this](engine::Touch* t, engine::InputEvent* e) {
        convertTouch(t);
        onTouchMoved(t, e);
    };
    touches->onEnded = [this](engine::Touch* t, engine::InputEvent* e) {
        convertTouch(t);
        onTouchEnded(t, e);
        logTouchEnd();
    };
    touches->onCancelled = [this](engine::Touch* t, engine::InputEvent* e) {
        convertTouch(t);
        onTouchCancelled(t, e);
        logTouchEnd();
    };
    touches->setSwallowTouches(config_.swallowTouches);
    dispatcher.addListener(touches, this);

    onTouchListenerRegistered();

    if (config_.keyListener) {
        engine::KeyListener* keys = engine::KeyListener::create();
        keys->onReleased = [this](int keyCode, engine::InputEvent* e) {
            onKeyReleased(keyCode, e);
        };
        dispatcher.addListener(keys, this);
    }
}

void ScreenBase::DisableTouch() {
    engine::EventDispatcher::instance().setEnabled(false);
}

void ScreenBase::EnableTouch() {
    engine::EventDispatcher::instance().setEnabled(true);
}

void ScreenBase::HoldTouchOFF(float seconds) {
    DisableTouch();
    // Without this an earlier hold would cut a later one short: after holds of 0.5 s at 0 s and at
    // 0.3 s, input returns at 0.8 s, not at 0.5 s.
    unschedule(kEnableTimer);
    scheduleOnce([this](float) { EnableTouch(); }, kEnableTimer, seconds);
}

bool ScreenBase::hitTest(const engine::Node* button) const {
    return button && button->boundingBox().containsPoint(touchPoint);
}

bool ScreenBase::hitTestThroughParent(const engine::Node* button) const {
    if (!button || !button->parent()) return false;
    engine::Vec2 world = convertToWorldSpace(touchPoint);
    return button->boundingBox().containsPoint(button->parent()->convertToNodeSpace(world));
}

// The pending timer is what marks a hold; input switched off by DisableTouch alone has none and is
// left as it is.
void ScreenBase::onExit() {
    // The hold would otherwise never end: this screen's timers stop with it.
    if (isScheduled(kEnableTimer)) {
        unschedule(kEnableTimer);
        EnableTouch();
    }
    engine::Layer::onExit();
}

// The last step undoes the layer's own scale: with a squash of 0.8 about y = 512, a touch at
// design y 912 becomes 512 + 400 / 0.8 = 1012.
void ScreenBase::convertTouch(engine::Touch* touch) {
    touchPoint = touch->locationInView();
    touchPoint = engine::Director::instance().viewToDesign(touchPoint);
    touchPoint = convertToNodeSpace(touchPoint);
}

void ScreenBase::logTouchEnd() {
    if (config_.touchEndLog == TouchEndLog::None) return;
    // The line's text is part of the game's design and must stay as it is.
    engine::debugLogf("game", "pos[%d]=Vec2(%0.2f,%0.2f);", endedTouchCount,
                      static_cast<double>(touchPoint.x), static_cast<double>(touchPoint.y));
    if (config_.touchEndLog == TouchEndLog::Counted) ++endedTouchCount;
}

void ScreenBase::runBackKeyPattern(int keyCode) {
    if (keyCode != engine::kKeyBack) return;
    bool overlayFirst = config_.backKey == BackKey::GuardedOverlayFirst;
    // True only when an overlay was really removed, so one key press either closes the overlay or
    // reaches onBackKey, never both.
    auto closeOverlay = [this]() {
        if (config_.overlayTag == engine::kNoTag || !getChildByTag(config_.overlayTag))
            return false;
        removeChildByTag(config_.overlayTag, true);
        return true;
    };
    if (overlayFirst && closeOverlay()) return;
    if (engine::Node* guard = backKeyGuard()) {
        // Any action on the guard node blocks the key, not only the delay started below. With
        // guardSeconds 0.5, a second press 0.3 s after an accepted one is dropped. A screen
        // without a guard node accepts every press.
        if (guard->numberOfRunningActions() > 0) return; // a previous back key is being handled
        guard->runAction(engine::Delay::create(config_.guardSeconds));
    }
    if (!overlayFirst && closeOverlay()) return;
    onBackKey();
}
