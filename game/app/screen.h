// The screen pattern: what every screen and overlay of the game shares.
//
// A screen X derives from Screen<X> and states its variations in one constant, X::kConfig:
// layout rule, when its listeners are registered, whether its touch listener swallows, whether it
// has a key listener, whether its per-frame update is scheduled, and what its back key does.
// Screen<X> then provides:
//   - the factories: X::createScene() (a new scene holding one new X, no z-order, no tag) and
//     X::create() (allocates without throwing and value-initialises, so fields the constructor
//     leaves alone start at zero; runs init(); autoreleased X, or nullptr with nothing leaked).
//     Keep X's default constructor implicit, or the zero-fill does not happen: set up in build();
//   - the fields touchPoint, shiftY and endedTouchCount;
//   - init(): the base layer, the layout rule, X::build(), then the listener registration and
//     the update as kConfig says. Returns false only when the base layer fails;
//   - setTouchRegister(), DisableTouch(), EnableTouch(), HoldTouchOFF(seconds);
//   - touch conversion: before each of the four touch handlers runs, touchPoint holds the touch
//     in this screen's node space (view -> design -> node, so the layout squash is taken into
//     account). Handlers need not convert again;
//   - hitTest(button) for buttons that are children of the screen, and hitTestThroughParent(
//     button) for buttons placed on a child picture;
//   - the touch-end debug line "pos[%d]=Vec2(%0.2f,%0.2f);" after the ended (and cancelled)
//     handler, as kConfig.touchEndLog says;
//   - the back-key pattern (BackKey::Guarded / GuardedOverlayFirst): X supplies backKeyGuard()
//     and onBackKey(); the overlay with kConfig.overlayTag is closed instead when it is open.
//
// Input holds: the engine has one event dispatcher, so DisableTouch and HoldTouchOFF stop the
// input of every screen. HoldTouchOFF replaces a pending EnableTouch of this screen, so input
// comes back after the latest call's delay. A screen that leaves the scene while it holds input
// off gives input back at once (a removed screen's timer would never do it).
//
// Example, a screen with a background that is also its back-key guard:
//
//     class LevelScreenExample : public Screen<LevelScreenExample> {
//     public:
//         static constexpr ScreenConfig kConfig{
//             .registerWhen = Register::After, .registerDelay = 2.0f,
//             .backKey = BackKey::Guarded, .guardSeconds = 0.5f, .overlayTag = 333};
//         void build() {            // called by init() after the layout rule
//             engine::Size s = windowDesignSize();
//             background = createSprite(this, assets::title::kBackground,
//                                       {s.width / 2, s.height / 2}, 0, 1, 1);
//         }
//         bool onTouchBegan(engine::Touch*, engine::InputEvent*) override {
//             if (!hitTest(playButton)) return false; // touchPoint is already converted
//             TapButton();
//             return true;
//         }
//         engine::Node* backKeyGuard() override { return background; }
//         void onBackKey() override { BridgeClass::ShowFullScreenAd(); }
//         engine::Sprite* background = nullptr;
//         engine::Sprite* playButton = nullptr;
//     };
//
// Screens with constructor arguments add their own factory (e.g. `static X* create(int, int)`,
// with `using Screen::create;` to keep the plain one visible).
#pragma once

#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/app/layout.h"

#include <new>

// The tall-screen rule as each screen applies it.
enum class Layout {
    None,         // no scaling, shiftY stays 0
    TallScreen,   // the whole rule: shiftY and the squash along the longer axis
    VerticalOnly, // vertical squash only, no axis test and no shiftY (the splash)
    ShiftOnly,    // shiftY only (a child of an already squashed screen)
};

// When setTouchRegister runs.
enum class Register {
    Never,     // no listeners at all
    AtOnce,    // from init()
    NextFrame, // on the first frame after init()
    After,     // registerDelay seconds after init()
};

// What the key-released handler does.
enum class BackKey {
    None,                // no key listener reaction at all
    Ignored,             // the back key is recognised and does nothing
    Guarded,             // the guard, then the overlay or the action
    GuardedOverlayFirst, // the overlay is closed first, without guard; else guard and action
};

// Touch-end debug line.
enum class TouchEndLog {
    None,
    Counted,   // writes endedTouchCount, then adds one
    Uncounted, // writes endedTouchCount without adding one
};

struct ScreenConfig {
    Layout layout = Layout::TallScreen;
    Register registerWhen = Register::After;
    float registerDelay = 2.0f;
    bool swallowTouches = false;
    bool keyListener = true;
    bool scheduleUpdate = false;
    TouchEndLog touchEndLog = TouchEndLog::Counted;
    BackKey backKey = BackKey::Ignored;
    float guardSeconds = 0;          // delay run on the guard node by an accepted back key
    int overlayTag = engine::kNoTag; // confirmation overlay the back key closes
};

// Shared by every Screen<X>.
class ScreenBase : public engine::Layer {
public:
    // Latest touch in this screen's node space; written before every touch handler.
    engine::Vec2 touchPoint;
    // 0, or kTallShiftY under the tall-screen rule.
    float shiftY = 0;
    // Counts ended touches for the debug line.
    int endedTouchCount = 0;

    // The four touch handlers. Claim a touch by returning true from onTouchBegan.
    virtual bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event);
    virtual void onTouchMoved(engine::Touch* touch, engine::InputEvent* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::InputEvent* event);
    virtual void onTouchCancelled(engine::Touch* touch, engine::InputEvent* event);
    // Key released; the default follows the screen's BackKey rule.
    void onKeyReleased(int keyCode, engine::InputEvent* event) override;

    // The back-key pattern's guard node (a picture that is always present) and action.
    virtual engine::Node* backKeyGuard() { return nullptr; }
    virtual void onBackKey() {}

    // Creates and registers the listeners as the screen's config says (once).
    void setTouchRegister();
    // Switch the engine's one event dispatcher off / on.
    void DisableTouch();
    void EnableTouch();
    // DisableTouch now, EnableTouch once after `seconds` (replacing a pending one).
    // The name, capitals included, is part of the game's design and must stay as it is.
    void HoldTouchOFF(float seconds);

    // A button that is a child of this screen is hit when its bounding box holds touchPoint.
    bool hitTest(const engine::Node* button) const;
    // The same for a button on a child picture: touchPoint is taken through world space into
    // the button's parent's space first.
    bool hitTestThroughParent(const engine::Node* button) const;

    void onExit() override;

protected:
    explicit ScreenBase(const ScreenConfig& config) : config_(config) {}
    // Between the touch and the key listener in setTouchRegister (the level screen's ad).
    virtual void onTouchListenerRegistered() {}
    // Base layer, layout rule; false only when the base layer fails.
    bool beginInit();
    // Listener registration and update, as the config says.
    void endInit();

private:
    void convertTouch(engine::Touch* touch);
    void logTouchEnd();
    void runBackKeyPattern(int keyCode);

    const ScreenConfig& config_;
    bool registered_ = false;
};

template <class X> class Screen : public ScreenBase {
public:
    // A new scene holding one new X (nullptr when the scene cannot be made).
    static engine::Scene* createScene() {
        engine::Scene* scene = engine::Scene::create();
        if (!scene) return nullptr;
        if (X* layer = create()) scene->addChild(layer);
        return scene;
    }
    // A new, initialised, autoreleased X, or nullptr.
    static X* create() { return engine::initialised(new (std::nothrow) X()); }

    bool init() override {
        if (!beginInit()) return false;
        static_cast<X*>(this)->build();
        endInit();
        return true;
    }

protected:
    Screen() : ScreenBase(X::kConfig) {}
    // Default: a screen with nothing to build.
    void build() {}
};
