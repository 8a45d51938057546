// A tiny application for the runner's end-to-end tests, linked instead of the game: one screen
// with a background, a button, a few randomly placed stars and a label. Tapping the button
// counts (a sound, a debug line; the third tap replaces the scene with a 0.5 s fade), the back
// key opens or closes an overlay, and a tap while the overlay is open ends the engine.
#include "engine/action.h"
#include "engine/application.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/sprite.h"

#include <vector>

namespace sample {

using namespace engine;

// Sets up a small screen on the engine and turns taps and the back key into sounds, log lines, an
// overlay, a scene change or the end of the run. The init hook creates SampleApp, whose launch
// method fixes the design resolution before it builds the first SampleScreen, because the screen
// places its nodes by that size. The screen's init registers the two listeners that lead to
// began() and back(). Whether the overlay is open is not stored in a flag: both methods look for a
// child with kPopupTag.
constexpr int kPopupTag = 333;
constexpr int kPopupZ = 100;
constexpr int kTapsToReplace = 3;
constexpr float kReplaceFade = 0.5f;
constexpr int kStars = 3;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr Color4 kBackground{240, 220, 200, 255};
constexpr Color4 kButton{200, 40, 40, 255};
constexpr Color4 kPanel{40, 60, 200, 255};
constexpr Color4 kStar{250, 200, 0, 255};

Sprite* solidSprite(int w, int h, Color4 c) {
    // Four bytes per pixel in the order red, green, blue, alpha, without padding between rows.
    // Widening w first makes the whole product a size_t.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    return Sprite::createWithTexture(Texture::createWithPixels(w, h, std::move(px)));
}

Size viewDesignSize() {
    return Director::instance().viewDesignSize();
}

class SamplePopup : public Layer {
public:
    bool init() override {
        if (!Layer::init()) return false;
        Size d = viewDesignSize();
        Sprite* panel = solidSprite(400, 200, kPanel);
        panel->setPosition(d.width / 2, d.height / 2);
        addChild(panel);
        return true;
    }
};

class SampleScreen : public Layer {
public:
    // Builds a new screen each time, so after a replacement the count starts again at 0.
    static Scene* createScene() {
        Scene* scene = Scene::create();
        scene->addChild(createNode<SampleScreen>());
        return scene;
    }

    bool init() override {
        if (!Layer::init()) return false;
        Size d = viewDesignSize();
        Sprite* bg = solidSprite(int(d.width), int(d.height), kBackground);
        bg->setPosition(d.width / 2, d.height / 2);
        // The z values set the stacking: background -1, button 1, stars 2, label 3, and the
        // overlay at kPopupZ above them all.
        addChild(bg, -1);
        button_ = solidSprite(200, 100, kButton);
        button_->setPosition(d.width / 2, d.height / 2);
        addChild(button_, 1, 1);
        for (int i = 0; i < kStars; ++i) {
            Sprite* star = solidSprite(24, 24, kStar);
            // The remainder keeps a star's centre inside the design area, 0 to 767 for a width of
            // 768. It also needs a design size of at least 1 each way, since a remainder by zero
            // is undefined.
            star->setPosition(float(engine::random() % unsigned(d.width)),
                              float(engine::random() % unsigned(d.height)));
            // One pulse takes a second: half to grow to 1.5 times the size, half to shrink back.
            star->runAction(RepeatForever::create(
                Sequence::create({ScaleTo::create(0.5f, 1.5f), ScaleTo::create(0.5f, 1.0f)})));
            addChild(star, 2);
        }
        label_ = Label::create("taps 0", kFont, 40);
        label_->setPosition(d.width / 2, d.height - 100);
        label_->setColor({20, 20, 20});
        addChild(label_, 3);

        auto* touch = TouchListener::create();
        // The result of began() is the listener's answer: true for a tap that was used, false for
        // one beside the button.
        touch->onBegan = [this](Touch* t, InputEvent*) { return began(t->location()); };
        EventDispatcher::instance().addListener(touch, this);
        auto* keys = KeyListener::create();
        keys->onReleased = [this](int code, InputEvent*) {
            if (code == kKeyBack) back();
        };
        EventDispatcher::instance().addListener(keys, this);
        return true;
    }

private:
    bool began(Vec2 p) {
        // Comes before the button test, so that with the overlay open a tap anywhere ends the run,
        // even on the button, and is not counted.
        if (getChildByTag(kPopupTag)) {
            log("sample", "bye");
            Director::instance().end();
            return true;
        }
        if (!button_->boundingBox().containsPoint(p)) return false;
        ++taps_;
        label_->setText("taps " + std::to_string(taps_));
        playEffect("tap.mp3");
        debugLogf("sample", "tap %d at %.2f,%.2f", taps_, p.x, p.y);
        // Equality and not >=, so a fourth tap arriving at this screen during the fade does not
        // start a second replacement.
        if (taps_ == kTapsToReplace) Director::instance().replaceScene(createScene(), kReplaceFade);
        return true;
    }

    // Removing returns early; otherwise the same key press would open the overlay again.
    void back() {
        if (Node* popup = getChildByTag(kPopupTag)) {
            removeChild(popup);
            return;
        }
        addChild(createNode<SamplePopup>(), kPopupZ, kPopupTag);
    }

    Sprite* button_ = nullptr;
    Label* label_ = nullptr;
    int taps_ = 0;
};

class SampleApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Director& d = Director::instance();
        if (!d.view()) d.setView(View::create("gameView"));
        Size window = d.windowSize();
        // A 1024 by 768 window gets the wide design size; a square one counts as tall and gets 768
        // by 1024.
        bool wide = window.width > window.height;
        d.view()->setDesignResolution(wide ? 1024 : 768, wide ? 768 : 1024,
                                      ResolutionPolicy::ExactFit);
        playBackgroundMusic("music.mp3", true);
        d.runScene(SampleScreen::createScene());
        return true;
    }
    void applicationDidEnterBackground() override {
        Director::instance().pause();
        // Both volumes go to 0 here and to 1 on return, whatever they were before; no earlier
        // value is kept.
        setBackgroundMusicVolume(0);
        setEffectsVolume(0);
    }
    void applicationWillEnterForeground() override {
        Director::instance().resume();
        setBackgroundMusicVolume(1);
        setEffectsVolume(1);
    }
};

} // namespace sample

void engine::applicationInitHook(void*) {
    new sample::SampleApp;
}
