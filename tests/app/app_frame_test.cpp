// Start-up, the splash, the shared helpers and the screen pattern, on the headless engine.
#include "tests/support/game_fixture.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/frame_driver.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/particles.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "game/app/globals.h"
#include "game/app/helpers.h"
#include "game/app/screen.h"
#include "game/app/splash_screen.h"
#include "game/screens/main_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// SetUp writes a file for each of these names, so the sounds the helpers ask for exist in the test
// assets. No picture or particle description is written.
constexpr const char* kSounds[] = {"Sparkle.mp3", "View Complete Particle.mp3", "pimple blast.mp3",
                                   "sub panel button select.mp3"};

// Gives each test its own asset and writable folders and gathers the log lines, so a test can
// check what start-up and the helpers wrote or complained about.
class AppFrame : public test_support::FreshGame {
protected:
    void SetUp() override {
        FreshGame::SetUp();
        // The process id keeps test programs that run side by side apart. A folder left behind
        // under the same id is removed first, so no old settings file can be read back.
        root = fs::temp_directory_path() / ("nailspa_app_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        // The unnamed stream closes at the end of its statement, so each file is complete before
        // the search path is set. The content is not real audio: the tests look only at recorded
        // play events.
        for (const char* sound : kSounds) std::ofstream(root / "assets" / sound) << "sound";
        engine::setAssetSearchPath({(root / "assets").string()});
        ASSERT_TRUE(engine::setWritableDirectory((root / "writable").string()));
        // The line arrives as a view, so emplace_back copies its text into a string that stays
        // valid after the call.
        engine::setLogSink(
            [this](std::string_view, std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override {
        FreshGame::TearDown();
        fs::remove_all(root);
    }

    // The hook as start-up code calls it (no host), then the launch.
    bool launch() {
        engine::applicationInitHook(nullptr);
        return engine::Application::instance()->launch();
    }
    // Relies on the screen being the first child of its scene. With no running scene, or an empty
    // one, it gives null, which the dynamic_cast in the tests passes on as null.
    engine::Node* screen() const {
        engine::Scene* scene = engine::Director::instance().runningScene();
        return scene && !scene->children().empty() ? scene->children()[0] : nullptr;
    }
    engine::RecordingAudio& audio() { return *engine::recordingAudio(); }
    // Searches every line since SetUp, and nothing clears them, so text that was logged once stays
    // found for the rest of the test.
    bool logged(const std::string& text) const {
        for (const std::string& l : logLines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path root;
    std::vector<std::string> logLines;
};

// --- start-up and the splash -------------------------------------------------------------------

TEST_F(AppFrame, LaunchSetsUpTheDesignSizeForEitherWindowShape) {
    // The design size follows the window's shape, not its size: 1920x1080 is wider than tall and
    // gets 1024x768, while 600x600 is not and gets the tall 768x1024.
    struct Case {
        engine::Size window, design;
    } cases[] = {
        {{1024, 768}, {1024, 768}},
        {{768, 1024}, {768, 1024}},
        {{600, 600}, {768, 1024}}, // square counts as tall
        {{1920, 1080}, {1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height);
        // Every case has to be a first launch, so the director is reset and the old application
        // deleted before launch() asks for the instance again.
        engine::Director::instance().reset();
        delete engine::Application::instance();
        engine::FrameDriver driver(c.window);
        Music = 0; // switched off during an earlier launch of the same process
        engine::setBackgroundMusicVolume(0);
        engine::setEffectsVolume(0);
        ASSERT_TRUE(launch());

        engine::Director& director = engine::Director::instance();
        ASSERT_NE(director.view(), nullptr);
        EXPECT_EQ(director.view()->designResolution(), c.design);
        EXPECT_EQ(director.animationInterval(), 1.0 / 60);
        EXPECT_FALSE(director.displayStats());
        EXPECT_TRUE(isIphone5);
        // The music flag and both volumes were set to 0 before the launch, so finding them at 1
        // shows that the launch itself sets them.
        EXPECT_EQ(Music, 1);
        EXPECT_EQ(engine::backgroundMusicVolume(), 1.0f);
        EXPECT_EQ(engine::effectsVolume(), 1.0f);
        EXPECT_EQ(engine::Application::contextAttributes().depth, 24);
        EXPECT_EQ(engine::Application::contextAttributes().stencil, 8);

        auto* splash = dynamic_cast<SplashScreen*>(screen());
        ASSERT_NE(splash, nullptr);
        EXPECT_FLOAT_EQ(splash->scaleY(), 0.8f); // no axis test on the splash
        EXPECT_FLOAT_EQ(splash->scaleX(), 1.0f);
        // The splash holds a single node in the middle of the design area: for the 1920x1080
        // window that is (512, 384), half of 1024x768, not half of the window.
        ASSERT_EQ(splash->children().size(), 1u);
        EXPECT_EQ(splash->children()[0]->position(),
                  (engine::Vec2{c.design.width / 2, c.design.height / 2}));
    }
    // A new Settings object reads the file from disk, so the ratio must really have been saved.
    // The default of -1 differs from the expected 1.0, so a missing key fails the test too. The
    // ratio is 1.0 because launch() gives no host environment.
    engine::Settings stored(engine::writableDirectory() + engine::kSettingsFileName);
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.getFloat("AdScaleRatio", -1), 1.0f);
}

TEST_F(AppFrame, SplashReplacesItselfOnceAfterTwoSecondsWhateverTheInput) {
    std::vector<uint64_t> replaceFrames;
    engine::observer().sceneReplace = [&](engine::Scene* scene, float fade) {
        EXPECT_EQ(fade, 0.0f);
        ASSERT_FALSE(scene->children().empty());
        EXPECT_NE(dynamic_cast<MainScreen*>(scene->children()[0]), nullptr);
        replaceFrames.push_back(engine::Director::instance().frameCount());
    };
    engine::FrameDriver driver;
    ASSERT_TRUE(launch());
    // The splash registers no listeners, so the taps and back keys below have nothing to reach and
    // can't shorten the wait.
    EXPECT_EQ(engine::EventDispatcher::instance().listenerCount(), 0u);
    // Five rounds of 0.3 s make 1.5 s, still short of the two seconds. The 0.5 s after the loop
    // brings the total to 2.0 s.
    for (int i = 0; i < 5; ++i) {
        driver.tap({384, 512});
        driver.key(engine::kKeyBack);
        driver.advance(0.3);
    }
    EXPECT_TRUE(replaceFrames.empty());
    EXPECT_NE(dynamic_cast<SplashScreen*>(screen()), nullptr);
    driver.advance(0.5);
    ASSERT_EQ(replaceFrames.size(), 1u);
    // At 60 frames a second 2.0 s is 120 frames, and the range leaves one frame on either side.
    EXPECT_GE(replaceFrames[0], 119u); // 2.0 s, plus one frame at most
    EXPECT_LE(replaceFrames[0], 121u);
    EXPECT_NE(dynamic_cast<MainScreen*>(screen()), nullptr);
    // Longer than another two seconds, so a timer that repeated would show up as a second
    // replacement.
    driver.advance(3);
    EXPECT_EQ(replaceFrames.size(), 1u);
}

TEST_F(AppFrame, BackgroundSilencesAndForegroundRestoresOnlyWithMusicOn) {
    engine::FrameDriver driver;
    ASSERT_TRUE(launch());
    // The order matters: the pass with music on leaves both volumes at 1, so the pass with music
    // off starts from audible sound and proves that coming back does not restore it.
    for (int music : {1, 0}) {
        SCOPED_TRACE(music);
        Music = music;
        driver.enterBackground();
        EXPECT_TRUE(engine::Director::instance().isPaused());
        EXPECT_EQ(engine::backgroundMusicVolume(), 0.0f);
        EXPECT_EQ(engine::effectsVolume(), 0.0f);
        driver.enterForeground();
        EXPECT_FALSE(engine::Director::instance().isPaused());
        EXPECT_EQ(engine::backgroundMusicVolume(), music ? 1.0f : 0.0f);
        EXPECT_EQ(engine::effectsVolume(), music ? 1.0f : 0.0f);
    }
}

// --- helpers -----------------------------------------------------------------------------------

TEST_F(AppFrame, CreateSpritePlacesAndScalesEvenAMissingPicture) {
    engine::Node* parent = engine::Node::create();
    // SetUp writes no pictures, so MS_BG.png can't be found. The sprite must still be created,
    // placed and added, with a size of zero and a log line naming the file, so callers need no
    // null check for a missing picture.
    engine::Sprite* sprite = createSprite(parent, "MS_BG.png", {10, 20}, 5, 1.0f, 0.5f);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(parent->children().size(), 1u);
    EXPECT_EQ(parent->children()[0], sprite);
    EXPECT_EQ(sprite->position(), (engine::Vec2{10, 20}));
    EXPECT_EQ(sprite->zOrder(), 5);
    EXPECT_EQ(sprite->tag(), engine::kNoTag);
    EXPECT_EQ(sprite->scaleX(), 1.0f);
    EXPECT_EQ(sprite->scaleY(), 0.5f);
    EXPECT_EQ(sprite->anchorPoint(), (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->contentSize(), (engine::Size{0, 0})); // not in the test assets
    EXPECT_TRUE(logged("MS_BG.png"));
}

TEST_F(AppFrame, SetParticlePlaysItsSoundAndAddsItsSystemOnTop) {
    struct Case {
        bool big;
        const char* sound;
        const char* file;
    } cases[] = {{false, "Sparkle.mp3", "cloth_stars.plist"},
                 {true, "View Complete Particle.mp3", "PhaseCompleteParticle.plist"}};
    for (const Case& c : cases) {
        engine::Node* parent = engine::Node::create();
        // Drops the events of the case before, or the second case would count two.
        audio().clearEvents();
        setParticle(parent, {30, 40}, c.big);
        ASSERT_EQ(audio().events().size(), 1u);
        EXPECT_EQ(audio().events()[0].file, c.sound);
        ASSERT_EQ(parent->children().size(), 1u);
        auto* system = dynamic_cast<engine::ParticleSystem*>(parent->children()[0]);
        ASSERT_NE(system, nullptr);
        // Neither description is in the test assets, yet the system is added and still knows its
        // file name.
        EXPECT_EQ(system->file(), c.file);
        EXPECT_EQ(system->zOrder(), 1000);
        EXPECT_EQ(system->position(), (engine::Vec2{30, 40}));
    }
}

// A volume change is itself a recorded event, so it takes index 0 and the two effects follow at 1
// and 2.
TEST_F(AppFrame, TapSoundsPlayOnceAtFullGainEvenWithSoundOff) {
    engine::setEffectsVolume(0); // what the sound button does
    TapButton();
    TapItem();
    ASSERT_EQ(audio().events().size(), 3u); // the volume change, then the two effects
    const auto& button = audio().events()[1];
    EXPECT_EQ(button.file, "pimple blast.mp3");
    EXPECT_FALSE(button.loop);
    // Gain belongs to the single play call and volume is the shared effects level. With sound off
    // the effect is still started at gain 1, and only the volume of 0 silences it.
    EXPECT_EQ(button.gain, 1.0f);
    EXPECT_EQ(button.volume, 0.0f);
    EXPECT_EQ(audio().events()[2].file, "sub panel button select.mp3");
}

TEST_F(AppFrame, TapEffectBouncesAndEndsAtScaleOne) {
    engine::FrameDriver driver;
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().runScene(scene);
    engine::Node* node = engine::Node::create();
    scene->addChild(node);
    // Starts away from 1 to show that the effect works with absolute scales: from 0.5 the node
    // reaches 1.05 after 0.25 s and rests at 1.0 after 0.5 s, not back at 0.5.
    node->setScale(0.5f);
    TapEffect(node);
    driver.advance(0.25);
    EXPECT_NEAR(node->scaleX(), 1.05f, 1e-3);
    driver.advance(0.25);
    EXPECT_FLOAT_EQ(node->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->scaleY(), 1.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// --- the screen pattern ------------------------------------------------------------------------

constexpr ScreenConfig kGuardedConfig{
    .registerDelay = 2.0f, .backKey = BackKey::Guarded, .guardSeconds = 0.5f, .overlayTag = 333};
// The guard of 10 s is far longer than the test runs, so a guard that was started can't have run
// out before the test looks for it.
constexpr ScreenConfig kOverlayFirstConfig{.registerWhen = Register::NextFrame,
                                           .backKey = BackKey::GuardedOverlayFirst,
                                           .guardSeconds = 10.0f,
                                           .overlayTag = 2373};

// A screen that records what reaches it: a guard node, a button of 100 x 100 at (200, 300) and
// one of 50 x 50 on a panel that is moved and scaled.
template <const ScreenConfig& C> class Probe : public Screen<Probe<C>> {
public:
    // The configuration is a template argument taken by reference, which works because the
    // constants above have static storage. Each configuration thus makes a separate probe type.
    static constexpr const ScreenConfig& kConfig = C;
    void build() {
        guard = engine::Node::create();
        this->addChild(guard);
        button = engine::Node::create();
        button->setContentSize({100, 100});
        button->setPosition({200, 300});
        this->addChild(button);
        panel = engine::Node::create();
        panel->setPosition({500, 100});
        panel->setScale(2);
        this->addChild(panel);
        // A plain node is placed by its lower left corner. Through the panel's offset and scale
        // this button covers x from 500 + 2 * 25 = 550 to 650 and y from 100 + 2 * 25 = 150 to
        // 250, so its centre is (600, 200).
        panelButton = engine::Node::create();
        panelButton->setContentSize({50, 50});
        panelButton->setPosition({25, 25});
        panel->addChild(panelButton);
    }
    // Adds one entry to each of the three lists, so the same index means the same tap in all of
    // them. Returning true claims the touch, so its end is delivered as well and counted in
    // endedTouchCount.
    bool onTouchBegan(engine::Touch*, engine::InputEvent*) override {
        began.push_back(this->touchPoint);
        hits.push_back(this->hitTest(button));
        panelHits.push_back(this->hitTestThroughParent(panelButton));
        return true;
    }
    // The delay between back keys runs as an action on this node, so its count of running actions
    // tells whether the guard is active.
    engine::Node* backKeyGuard() override { return guard; }
    void onBackKey() override { ++backActions; }

    engine::Node* guard = nullptr;
    engine::Node* button = nullptr;
    engine::Node* panel = nullptr;
    engine::Node* panelButton = nullptr;
    std::vector<engine::Vec2> began;
    std::vector<bool> hits, panelHits;
    int backActions = 0;
};
using GuardedProbe = Probe<kGuardedConfig>;
using OverlayFirstProbe = Probe<kOverlayFirstConfig>;

class ScreenPattern : public AppFrame {
protected:
    // These tests skip the launch, which otherwise sets isIphone5, so it is set here before the
    // screen is created. The result is null if the scene's first child is not a P.
    template <class P> P* run() {
        isIphone5 = true;
        engine::Scene* scene = P::createScene();
        engine::Director::instance().runScene(scene);
        return dynamic_cast<P*>(scene->children()[0]);
    }
    engine::FrameDriver driver;
};

TEST_F(ScreenPattern, ListenersArriveAfterTheDelayAndTouchesAreInScreenSpace) {
    GuardedProbe* probe = run<GuardedProbe>();
    EXPECT_EQ(probe->shiftY, 130.0f);
    EXPECT_EQ(probe->scaleY(), 0.8f); // portrait: squashed vertically
    driver.tap({384, 512});
    driver.key(engine::kKeyBack);
    // 1.9 s is just short of the delay of 2.0 s. The early tap and key are dropped, not kept for
    // later: only the three taps after the delay show up in began.
    driver.advance(1.9);
    EXPECT_TRUE(probe->began.empty());
    EXPECT_EQ(probe->backActions, 0);

    driver.advance(0.2);
    driver.tap({384, 512});                      // the centre stays put under the squash
    // The squash works around the centre line y = 512: a point at y = 350 appears at 512 - 0.8 *
    // 162 = 382.4. The screen has to undo this before it tests for hits.
    driver.tap({250, 512 + 0.8f * (350 - 512)}); // the button's centre, on screen
    // Design point (600, 200) appears at y = 512 - 0.8 * 312 = 262.4. Only the test through the
    // parent finds this button, as its own position is in the panel's space.
    driver.tap({600, 512 + 0.8f * (200 - 512)}); // inside the scaled panel's button
    ASSERT_EQ(probe->began.size(), 3u);
    EXPECT_NEAR(probe->began[0].x, 384, 1e-3);
    EXPECT_NEAR(probe->began[0].y, 512, 1e-3);
    EXPECT_NEAR(probe->began[1].x, 250, 1e-3);
    EXPECT_NEAR(probe->began[1].y, 350, 1e-3);
    EXPECT_EQ(probe->hits, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(probe->panelHits, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(logged("pos[0]=Vec2(384.00,512.00);"));
    EXPECT_TRUE(logged("pos[1]=Vec2(250.00,350.00);"));
    EXPECT_EQ(probe->endedTouchCount, 3);
}

TEST_F(ScreenPattern, SecondHoldPushesInputBackToTheLatestDelay) {
    GuardedProbe* probe = run<GuardedProbe>();
    engine::EventDispatcher& dispatcher = engine::EventDispatcher::instance();
    // The first hold would end at 0.5 s, the second at 0.3 + 0.5 = 0.8 s. Input is still off at
    // 0.75 s, so the first end is ignored, and it is back at 0.85 s.
    probe->HoldTouchOFF(0.5f);
    driver.advance(0.3);
    probe->HoldTouchOFF(0.5f);
    EXPECT_FALSE(dispatcher.isEnabled());
    driver.advance(0.45); // 0.75 s after the first call
    EXPECT_FALSE(dispatcher.isEnabled());
    driver.advance(0.1);
    EXPECT_TRUE(dispatcher.isEnabled());
}

TEST_F(ScreenPattern, ScreenLeavingDuringAHoldGivesInputBack) {
    GuardedProbe* probe = run<GuardedProbe>();
    probe->HoldTouchOFF(5.0f);
    // The dispatcher is shared by all screens, so a hold that outlived its screen would leave the
    // next one without input. One frame is enough here, long before the 5 s are over.
    engine::Director::instance().replaceScene(engine::Scene::create());
    driver.step();
    EXPECT_TRUE(engine::EventDispatcher::instance().isEnabled());
}

TEST_F(ScreenPattern, BackKeyGuardIgnoresKeysWhileItsDelayRuns) {
    GuardedProbe* probe = run<GuardedProbe>();
    driver.advance(2.1);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(probe->backActions, 1);
    driver.key(engine::kKeyBack); // within 0.5 s: the guard still runs
    driver.key(42);               // not the back key
    driver.advance(0.3);
    EXPECT_EQ(probe->backActions, 1);

    driver.advance(0.3);
    // Tag 333 is the overlayTag of kGuardedConfig, which is how the screen finds the overlay. By
    // now 0.6 s have passed since the first key, so its guard of 0.5 s is over.
    probe->addChild(engine::Node::create(), 1000, 333);
    driver.key(engine::kKeyBack); // closes the overlay instead of acting
    driver.step();
    EXPECT_EQ(probe->getChildByTag(333), nullptr);
    EXPECT_EQ(probe->backActions, 1);
    driver.key(engine::kKeyBack); // overlay gone, but the guard of the last key still runs
    driver.step();
    EXPECT_EQ(probe->backActions, 1);
    // With BackKey::Guarded the key that closed the overlay also started the guard, so the next
    // action has to wait for another 0.5 s.
    driver.advance(0.6);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(probe->backActions, 2);
}

TEST_F(ScreenPattern, OverlayFirstClosesTheOverlayWithoutStartingTheGuard) {
    OverlayFirstProbe* probe = run<OverlayFirstProbe>();
    driver.step(); // listeners come on the next frame
    probe->addChild(engine::Node::create(), 111, 2373);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(probe->getChildByTag(2373), nullptr);
    EXPECT_EQ(probe->guard->numberOfRunningActions(), 0u);
    // Nothing is waited for between the two keys: closing the overlay started no guard, so this
    // key acts at once and starts it.
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(probe->backActions, 1);
    EXPECT_EQ(probe->guard->numberOfRunningActions(), 1u);
}

} // namespace
