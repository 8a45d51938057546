// The settings panel: its open places, folding, guards, and its four buttons.
#include "fixture.h"

#include "game/overlays/confirm_popup.h"
#include "game/overlays/home_confirm_popup.h"
#include "game/overlays/setting_panel.h"

namespace screens_test {
namespace {

// Drives a settings panel by tapping its buttons where they currently stand, on a holder that
// counts the touches passed on. Most tests go through open(), which waits out the panel's deaf
// first two seconds, then fanOut(), which unfolds it and outlasts the gear's guard. After a press
// the panel stays quiet for a time that depends on the button, so the waits between presses are
// part of what is tested. Results are read from the panel's state, the holder's children, host
// call counts, played effects and the global Music.
class Panel : public ScreensTest {
protected:
    // A panel on a listening holder, built as every screen builds it, listening.
    SettingPanel* open(SettingPanel::orientation o = SettingPanel::TopRightRow,
                       bool withPhoto = true, bool withMore = true) {
        // Each call runs a new holder and overwrites the member, so after a second open() it no
        // longer leads to the earlier panel's screen.
        holder = run<Holder>();
        SettingPanel* panel = SettingPanel::create();
        holder->addChild(panel, 1000);
        panel->createSettingPanel(o, withPhoto, withMore);
        driver.advance(2.0);
        driver.step();
        return panel;
    }
    // Taps the button's present place, converted from the panel's space. While the panel is folded
    // the buttons lie on the gear, so they can be told apart only after fanOut().
    void press(SettingPanel* panel, int button) {
        tap(onScreen(panel, panel->buttons[button]->position()));
    }
    // Opens the panel and lets the fold-out and its guard end.
    void fanOut(SettingPanel* panel) {
        // The gear toggles, so this unfolds only a closed panel. The 0.6 s wait exceeds the gear's
        // 0.5 s guard, leaving the panel ready for the next press.
        press(panel, SettingPanel::Gear);
        driver.advance(0.6);
    }
    Holder* holder = nullptr;
};

// Places are in the panel's own space and may lie outside the window's numbers, such as y 1094 in
// a window 1024 high or x -70.
struct Orientation {
    SettingPanel::orientation o;
    engine::Size window;
    engine::Vec2 first, step; // the gear's place, and from one button to the next
};

TEST_F(Panel, OpensToItsPlacesInEveryOrientation) {
    const Orientation cases[] = {
        {SettingPanel::TopRightRow, {768, 1024}, {708, 1094}, {-80, 0}},
        {SettingPanel::TopRightColumn, {768, 1024}, {708, 1094}, {0, -80}},
        {SettingPanel::TopLeftRow, {768, 1024}, {60, 1094}, {80, 0}},
        {SettingPanel::TopLeftColumn, {768, 1024}, {60, 1094}, {0, -80}},
        {SettingPanel::TopRightRow, {1024, 768}, {834, 708}, {-80, 0}},
        {SettingPanel::TopLeftColumn, {1024, 768}, {-70, 708}, {0, -80}},
    };
    for (const Orientation& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.o) << " in " << c.window.width);
        engine::Director::instance().reset();
        // The window must be set before open(), because the places depend on it: the same top
        // right row starts at (708, 1094) in one window and at (834, 708) in the other.
        engine::Director::instance().setWindowSize(c.window);
        SettingPanel* panel = open(c.o);
        for (int i = 0; i < SettingPanel::kButtonCount; ++i) {
            // Button i stands i steps from the gear: in the first case button 1 is at 708 - 80 =
            // 628 and button 3 at 708 - 240 = 468.
            EXPECT_EQ(panel->buttonPositions[i], c.first + c.step * float(i));
            EXPECT_EQ(panel->buttons[i]->position(), c.first); // closed into the gear
            EXPECT_EQ(panel->buttons[i]->scale(), i == 0 ? 1 : 0);
        }
        fanOut(panel);
        for (int i = 0; i < SettingPanel::kButtonCount; ++i) {
            EXPECT_EQ(panel->buttons[i]->position(), panel->buttonPositions[i]);
            EXPECT_EQ(panel->buttons[i]->scale(), 1);
        }
    }
}

TEST_F(Panel, WithoutPhotoTheMoreButtonTakesItsPlace) {
    SettingPanel* panel = open(SettingPanel::TopRightRow, false, true);
    // 468 is three steps left of the gear at 708, the place the photo button would have. The
    // hidden button stays in the array with opacity 0, so the button indexes do not shift.
    EXPECT_EQ(panel->buttonPositions[SettingPanel::More], engine::Vec2(468, 1094));
    EXPECT_EQ(panel->buttons[SettingPanel::Photo]->opacity(), 0);
    EXPECT_EQ(panel->buttons[SettingPanel::More]->opacity(), 255);
    fanOut(panel);
    press(panel, SettingPanel::More); // the photo button under it is never hit
    EXPECT_EQ(hostCalls["openURL"], 1);

    engine::Director::instance().reset(); // room for the next holder's scene
    SettingPanel* bare = open(SettingPanel::TopRightRow, true, false);
    EXPECT_EQ(bare->buttons[SettingPanel::More]->opacity(), 0);
}

TEST_F(Panel, FoldsOutOvershootingAndFoldsBackEasingIn) {
    SettingPanel* panel = open();
    engine::Node* home = panel->buttons[SettingPanel::Home];
    press(panel, SettingPanel::Gear);
    EXPECT_TRUE(panel->isOpen());
    float most = 0;
    // The scale is read before each step, so the peak covers the frames in between and the checks
    // below cover the end. The thirty steps must also outlast the gear's guard, or the second
    // press would be ignored.
    for (int f = 0; f < 30; ++f, driver.step()) most = std::max(most, home->scale());
    EXPECT_GT(most, 1.05f); // ease back out overshoots
    EXPECT_EQ(home->position(), engine::Vec2(628, 1094));

    press(panel, SettingPanel::Gear);
    EXPECT_FALSE(panel->isOpen());
    // Folding back starts from scale 1, so a peak above 1.05 can come only from the swell, once
    // the peak of the unfolding is cleared.
    most = 0;
    for (int f = 0; f < 30; ++f, driver.step()) most = std::max(most, home->scale());
    EXPECT_GT(most, 1.05f); // ease back in first swells past its start
    EXPECT_EQ(home->position(), engine::Vec2(708, 1094));
    EXPECT_EQ(home->scale(), 0);
}

TEST_F(Panel, TapElsewhereClosesAnOpenPanelAndIsNotSwallowed) {
    SettingPanel* panel = open();
    tap({100, 100});
    EXPECT_FALSE(panel->isOpen());
    fanOut(panel);
    tap({100, 100});
    EXPECT_FALSE(panel->isOpen());
    // Three touches: the tap on the closed panel, the gear press inside fanOut() and the tap that
    // closed it. So the gear press reaches the holder too.
    EXPECT_EQ(holder->touchesOffered, 3);
    EXPECT_EQ(effects("pimple blast.mp3"), 1); // the gear only
}

struct Guard {
    int button;
    double quietFor;
};

// For the photo button, a gear press 1.9 s later must do nothing and one 2.1 s later must toggle.
// The ignored press must not restart the guard, or the second would fail as well. The home button
// is left to the next test, since its popup also blocks the panel.
TEST_F(Panel, EachPressGuardsThePanelForItsTime) {
    const Guard cases[] = {{SettingPanel::Gear, 0.5},
                           {SettingPanel::Sound, 0.5},
                           {SettingPanel::Photo, 2.0},
                           {SettingPanel::More, 2.0}};
    for (const Guard& c : cases) {
        SCOPED_TRACE(c.button);
        SettingPanel* panel = open();
        fanOut(panel);
        press(panel, c.button);
        // Read after the press, since the gear itself closes the panel; the later checks then ask
        // only whether this state changed.
        bool openNow = panel->isOpen();
        driver.advance(c.quietFor - 0.1);
        press(panel, SettingPanel::Gear);
        EXPECT_EQ(panel->isOpen(), openNow) << "answered within its guard";
        driver.advance(0.2);
        press(panel, SettingPanel::Gear);
        EXPECT_NE(panel->isOpen(), openNow) << "still quiet after its guard";
        engine::Director::instance().reset();
    }
}

TEST_F(Panel, HomeOpensTheConfirmationOnTheScreenAndQuietsThePanel) {
    SettingPanel* panel = open();
    fanOut(panel);
    press(panel, SettingPanel::Home);
    engine::Node* popup = holder->getChildByTag(kConfirmPopupTag);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(className(popup), "HomeConfirmPopup");
    EXPECT_EQ(popup->zOrder(), 150);
    EXPECT_TRUE(panel->isOpen());
    driver.advance(2.5); // past the home guard: only the popup keeps the panel quiet
    holder->removeChild(popup);
    // With the popup removed and the guard over, a plain node under the zoom view's tag is what is
    // left to hold the panel back, so the tag alone must be enough.
    holder->addChild(engine::Node::create(), 0, kZoomViewTag);
    press(panel, SettingPanel::Gear);
    EXPECT_TRUE(panel->isOpen());
    // The gear press of fanOut() and the home press; the ignored gear press makes no sound.
    EXPECT_EQ(effects("pimple blast.mp3"), 2);
}

TEST_F(Panel, SoundSwitchesEverythingButTheStalePictureOfAnOlderPanel) {
    SettingPanel* older = open();
    SettingPanel* panel = SettingPanel::create();
    // The two panels sit in opposite corners, so a tap on one's buttons misses the other. The
    // longer wait lets the second panel get through its own deaf two seconds.
    holder->addChild(panel, 100);
    panel->createSettingPanel(SettingPanel::TopLeftRow, true, true);
    driver.advance(2.1);
    fanOut(panel);

    press(panel, SettingPanel::Sound);
    EXPECT_EQ(Music, 0);
    EXPECT_EQ(engine::backgroundMusicVolume(), 0);
    EXPECT_EQ(engine::effectsVolume(), 0);
    EXPECT_EQ(pictureOf(panel->buttons[SettingPanel::Sound]), "setting_SoundOFF.png");
    // A press changes the picture of its own panel only; the older one keeps the picture it was
    // built with although the sound is now off.
    EXPECT_EQ(pictureOf(older->buttons[SettingPanel::Sound]), "setting_SoundON.png");
    EXPECT_EQ(pictureOf(SettingPanel::create()->buttons[SettingPanel::Sound]),
              "setting_SoundOFF.png"); // a panel built now reads Music

    // Outlasts the sound button's 0.5 s guard; a sooner press would leave the sound off.
    driver.advance(0.6);
    press(panel, SettingPanel::Sound);
    EXPECT_EQ(Music, 1);
    EXPECT_EQ(engine::backgroundMusicVolume(), 1);
    EXPECT_EQ(engine::effectsVolume(), 1);
    EXPECT_EQ(pictureOf(panel->buttons[SettingPanel::Sound]), "setting_SoundON.png");
}

TEST_F(Panel, PhotoOnAScreenWithoutCaptureOnlyPlaysTheSoundAndShowsThePanelAgain) {
    SettingPanel* panel = open();
    fanOut(panel);
    press(panel, SettingPanel::Photo);
    // Checked with no time passed since the press, so the panel must be visible again, if it was
    // hidden at all, by the end of the touch.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(effects("pimple blast.mp3"), 2);
    EXPECT_EQ(holder->getChildByTag(kConfirmPopupTag), nullptr);
}

TEST_F(Panel, IgnoresTapsForItsFirstTwoSeconds) {
    // Built by hand because open() would wait out the very two seconds under test. At 1.9 s the
    // gear must still be deaf.
    holder = run<Holder>();
    SettingPanel* panel = SettingPanel::create();
    holder->addChild(panel, 1000);
    panel->createSettingPanel(SettingPanel::TopRightRow, true, true);
    driver.advance(1.9);
    press(panel, SettingPanel::Gear);
    EXPECT_FALSE(panel->isOpen());
}

} // namespace
} // namespace screens_test
