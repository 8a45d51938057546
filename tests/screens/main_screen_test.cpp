// The title screen: the drop-in, the play button's single hand-over, the title's bounce, the
// back key's turns and the undoing of a banner shrink.
#include "fixture.h"

#include "game/overlays/exit_popup.h"
#include "game/screens/main_screen.h"

namespace screens_test {
namespace {

class TitleScreen : public ScreensTest {
protected:
    // A title screen past its drop-in, listening.
    MainScreen* ready() {
        MainScreen* s = run<MainScreen>();
        driver.advance(2.1);
        return s;
    }
};

TEST_F(TitleScreen, DropsTitleAndPlayButtonIntoPlaceAndPlaysItsMusic) {
    MainScreen* s = run<MainScreen>();
    EXPECT_EQ(s->title->position(), engine::Vec2(384, 1654));
    EXPECT_EQ(s->playButton->position(), engine::Vec2(615, -1517));
    EXPECT_EQ(audio().currentMusic(), "main screen sound.mp3");
    EXPECT_TRUE(audio().musicLoops());

    driver.advance(1.0);
    EXPECT_EQ(s->title->position(), engine::Vec2(384, 980));
    EXPECT_EQ(s->playButton->position(), engine::Vec2(377, 527));
    // Both rock for ever after the drop; the button out of step with the title.
    driver.advance(0.9);
    EXPECT_GT(s->title->numberOfRunningActions(), 0u);
    EXPECT_NE(s->title->rotation(), s->playButton->rotation());
}

TEST_F(TitleScreen, IgnoresInputUntilItListens) {
    MainScreen* s = run<MainScreen>();
    driver.advance(1.5);
    tap(s->playButton->position());
    driver.key(engine::kKeyBack);
    driver.advance(0.1);
    EXPECT_EQ(s->playButton->opacity(), 255);
    EXPECT_EQ(hostCalls["ShowFullScreenAd"], 0);
}

TEST_F(TitleScreen, PlayButtonPressedTwiceStartsTheSpaOnce) {
    MainScreen* s = ready();
    engine::Vec2 play = onScreen(s, s->playButton->position());
    tap(play);
    EXPECT_EQ(s->playButton->opacity(), 254);
    driver.advance(0.2);
    tap(play);
    EXPECT_EQ(effects("main button select sound.mp3"), 1);
    EXPECT_TRUE(replaces.empty()); // the press bounce runs first
    driver.advance(0.5);
    EXPECT_EQ(replaces, std::vector<std::string>{"HandSpa 0.5"});
    EXPECT_EQ(hostCalls["ShowFullScreenAd"], 1);
    driver.advance(1.0);
    EXPECT_EQ(replaces.size(), 1u);
}

TEST_F(TitleScreen, PlayAndBackKeyInTheSameFrameStartTheSpaOnce) {
    MainScreen* s = ready();
    engine::Vec2 play = onScreen(s, s->playButton->position());
    driver.touchDown(0, play);
    driver.key(engine::kKeyBack);
    driver.touchUp(0, play);
    driver.advance(1.5);
    EXPECT_EQ(replaces, std::vector<std::string>{"HandSpa 0.5"});
    EXPECT_EQ(hostCalls["ShowFullScreenAd"], 2); // the back key's and the play button's
}

TEST_F(TitleScreen, TappedTitleBouncesWithItsSound) {
    MainScreen* s = ready();
    tap(onScreen(s, s->title->position()));
    EXPECT_EQ(effects("Finsish sound.mp3"), 1);
    driver.advance(0.1);
    EXPECT_NEAR(s->title->scale(), 0.5f, 0.05f);
    driver.advance(0.5);
    EXPECT_FLOAT_EQ(s->title->scale(), 1.0f);
}

TEST_F(TitleScreen, TapsDoNothingWhileTheExitPopupIsOpen) {
    MainScreen* s = ready();
    s->addChild(ExitPopup::create(), kExitPopupZOrder, kExitPopupTag);
    driver.advance(0.2);
    tap(onScreen(s, s->title->position()));
    tap(onScreen(s, s->playButton->position()));
    driver.advance(1.0);
    EXPECT_EQ(effects("Finsish sound.mp3"), 0);
    EXPECT_EQ(effects("main button select sound.mp3"), 0);
    EXPECT_FLOAT_EQ(s->title->scale(), 1.0f);
    EXPECT_EQ(s->playButton->opacity(), 255);
    EXPECT_TRUE(replaces.empty());
}

// Each row: wait before the press, then what the screen shows after it.
struct BackKeyStep {
    double waitBefore;
    int adsSoFar;
    bool popupOpen;
};

TEST_F(TitleScreen, BackKeyTakesTurnsAndClosesAnOpenPopup) {
    const BackKeyStep steps[] = {
        {0.0, 1, false}, // ad
        {0.6, 1, true},  // exit popup
        {0.6, 1, false}, // closes the popup at once
        {0.6, 2, false}, // ad again
        {0.2, 2, false}, // less than 0.5 s after the last: ignored
        {0.4, 2, true},  // popup
    };
    MainScreen* s = ready();
    int row = 0;
    for (const BackKeyStep& step : steps) {
        SCOPED_TRACE(row++);
        driver.advance(step.waitBefore);
        driver.key(engine::kKeyBack);
        driver.step();
        EXPECT_EQ(hostCalls["ShowFullScreenAd"], step.adsSoFar);
        engine::Node* popup = s->getChildByTag(kExitPopupTag);
        EXPECT_EQ(popup != nullptr, step.popupOpen);
        if (popup) {
            EXPECT_EQ(popup->zOrder(), kExitPopupZOrder);
        }
    }
}

TEST_F(TitleScreen, UndoesABannerShrinkOnTheNextFrame) {
    run<MainScreen>();
    engine::Scene* scene = engine::Director::instance().runningScene();
    scene->setScale(1, 0.9f);
    driver.step();
    EXPECT_FLOAT_EQ(scene->scaleX(), 1);
    EXPECT_FLOAT_EQ(scene->scaleY(), 1);
}

} // namespace
} // namespace screens_test
