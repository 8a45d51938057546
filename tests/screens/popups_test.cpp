// The three confirmation popups: what tells them apart, their answers, and a yes tapped twice.
#include "fixture.h"

#include "engine/label.h"
#include "game/overlays/all_nail_confirm_popup.h"
#include "game/overlays/exit_popup.h"
#include "game/overlays/home_confirm_popup.h"
#include "game/screens/main_screen.h"

#include <functional>

namespace screens_test {
namespace {

// Puts the three confirmation popups, one table row apiece, over a plain holder that counts
// touches, and checks their look, touch handling and answers. Tests that hold for the three loop
// over kPopups, opening a fresh holder for a row and resetting the director before the next. Tests
// of a single popup's yes pick it by index, so the row order matters. Answers come about 0.2 s
// after the tap, so tests look on both sides of that delay, through the recorded ends, scene
// replaces and sound effects.
struct PopupCase {
    const char* name;
    std::function<ScreenBase*()> create;
    const PopupLook& look;
    bool yesOnTheLeft;
    std::vector<std::string> lines;
    int ownTag;
    bool swallows;
};

// Indexed directly by the yes tests: 0 is exit, 1 is home, 2 is apply to all. A new row goes at
// the end, or those tests would open the wrong popup.
const PopupCase kPopups[] = {
    {"ExitPopup",
     [] { return ExitPopup::create(); },
     ExitPopup::kLook,
     false,
     {},
     engine::kNoTag,
     false},
    {"HomeConfirmPopup",
     [] { return HomeConfirmPopup::create(); },
     HomeConfirmPopup::kLook,
     true,
     {"Do you want to leave it?", "Changes will discarded."},
     2373,
     true},
    {"AllNailConfirmPopup",
     [] { return AllNailConfirmPopup::create(); },
     AllNailConfirmPopup::kLook,
     true,
     {"Do you want to apply", "this design to all nails?"},
     2373,
     true},
};

// Finds a popup's parts by child order and picture name instead of by member, so the same helpers
// serve three different classes.
class Popups : public ScreensTest {
protected:
    // A popup on a listening holder, itself listening.
    ScreenBase* open(const PopupCase& c, Holder*& holder) {
        holder = run<Holder>();
        ScreenBase* popup = c.create();
        // Read before addChild, which gives the popup the tag 77 and so hides the one it was
        // created with.
        ownTag = popup->tag();
        holder->addChild(popup, 1000, 77);
        driver.advance(0.1);
        driver.step();
        return popup;
    }
    int ownTag = engine::kNoTag; // before the opener's tag
    // Relies on the frame being the popup's first child and a sprite; the cast is not checked.
    static engine::Sprite* frameOf(ScreenBase* popup) { return sprite(popup->children()[0]); }
    // Returns null when no child of the frame shows the picture. Tests that tap the result pass it
    // straight to centreOf, which needs a real node.
    static engine::Node* button(ScreenBase* popup, const char* picture) {
        for (engine::Node* child : frameOf(popup)->children())
            if (pictureOf(child) == picture) return child;
        return nullptr;
    }
};

// The frame stands at the centre of the screen with both buttons on it, side by side on one
// row below the message lines; the exit popup has pictures of its own, the two questions share
// theirs and differ only by their lines.
TEST_F(Popups, EachIsBuiltFromItsOwnPictures) {
    for (const PopupCase& c : kPopups) {
        SCOPED_TRACE(c.name);
        Holder* holder = nullptr;
        ScreenBase* popup = open(c, holder);
        EXPECT_FLOAT_EQ(popup->scaleY(), 0.8f);
        EXPECT_FLOAT_EQ(popup->shiftY, 130);
        EXPECT_EQ(ownTag, c.ownTag);
        engine::Sprite* frame = frameOf(popup);
        EXPECT_EQ(pictureOf(frame), c.look.frame);
        EXPECT_EQ(frame->position(), engine::Vec2(384, 512));
        engine::Node* no = button(popup, c.look.noButton);
        engine::Node* yes = button(popup, c.look.yesButton);
        ASSERT_NE(no, nullptr);
        ASSERT_NE(yes, nullptr);
        // Each button is centred on the frame (a question's buttons hang over its lower edge).
        const engine::Rect onFrame{{0, 0}, frame->contentSize()};
        // Only the button's centre has to lie on the frame. Positions, bounding boxes and the
        // frame's content size share the frame's own space, so they compare without conversion.
        for (engine::Node* b : {no, yes}) EXPECT_TRUE(onFrame.containsPoint(b->position()));
        EXPECT_EQ(no->position().y, yes->position().y);
        EXPECT_FALSE(no->boundingBox().intersectsRect(yes->boundingBox()));
        EXPECT_EQ(yes->position().x < no->position().x, c.yesOnTheLeft);
        std::vector<std::string> lines;
        // Labels are gathered in child order, so the lines must be added from top to bottom to
        // match the table. The exit popup expects none, and then the checks inside the loop never
        // run.
        for (engine::Node* child : frame->children())
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                lines.push_back(label->text());
                EXPECT_EQ(label->fontFile(), "COOPBL.ttf");
                EXPECT_EQ(label->fontSize(), 50);
                EXPECT_EQ(label->color(), (engine::Color3{166, 0, 69}));
                EXPECT_GT(label->position().y, yes->boundingBox().maxY());
            }
        EXPECT_EQ(lines, c.lines);
        engine::Director::instance().reset();
    }
    // STRNE and STREQ compare the text of the names, not the pointers, so equal names stored in
    // two places still count as shared.
    const PopupLook &exit = kPopups[0].look, &home = kPopups[1].look, &all = kPopups[2].look;
    for (const char* picture : {exit.frame, exit.noButton, exit.yesButton})
        for (const char* shared : {home.frame, home.noButton, home.yesButton})
            EXPECT_STRNE(picture, shared);
    EXPECT_STREQ(home.frame, all.frame);
    EXPECT_STREQ(home.noButton, all.noButton);
    EXPECT_STREQ(home.yesButton, all.yesButton);
    EXPECT_EQ(home.noAt, all.noAt);
    EXPECT_EQ(home.yesAt, all.yesAt);
}

TEST_F(Popups, TouchesReachTheScreenBelowOnlyThroughTheExitPopup) {
    for (const PopupCase& c : kPopups) {
        SCOPED_TRACE(c.name);
        Holder* holder = nullptr;
        ScreenBase* popup = open(c, holder);
        // 150 above the centre clears a button whose half height is 43 at most (86 / 2), so this
        // tap lands on the frame alone.
        tap(centreOf(button(popup, c.look.yesButton)) +
            engine::Vec2(0, 150)); // on the frame, no button
        tap(centreOf(button(popup, c.look.noButton)));
        // Two taps were made, on the frame and on the no button: a swallowing popup lets neither
        // through, the exit popup both.
        EXPECT_EQ(holder->touchesOffered, c.swallows ? 0 : 2);
        EXPECT_EQ(effects("pimple blast.mp3"), 1); // only the no button
        engine::Director::instance().reset();
        // Sounds are counted from the recorded events, so they are cleared here to let the next
        // row expect 1 again.
        audio().clearEvents();
    }
}

TEST_F(Popups, NoRemovesThePopupAfterAFifthOfASecond) {
    for (const PopupCase& c : kPopups) {
        SCOPED_TRACE(c.name);
        Holder* holder = nullptr;
        ScreenBase* popup = open(c, holder);
        tap(centreOf(button(popup, c.look.noButton)));
        driver.advance(0.1);
        EXPECT_EQ(popup->parent(), holder); // still there, still answering
        // 0.1 + 0.15 = 0.25 s after the tap, just past the delay. From here the popup may be gone,
        // so the test asks the holder and no longer touches the popup.
        driver.advance(0.15);
        EXPECT_TRUE(holder->children().empty());
        EXPECT_TRUE(replaces.empty());
        EXPECT_EQ(ends, 0);
        engine::Director::instance().reset();
    }
}

TEST_F(Popups, ExitYesEndsTheEngine) {
    Holder* holder = nullptr;
    ScreenBase* popup = open(kPopups[0], holder);
    tap(centreOf(button(popup, kPopups[0].look.yesButton)));
    // The tap alone must not end the engine; the end comes with the delayed answer.
    EXPECT_EQ(ends, 0);
    driver.advance(0.25);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(engine::Director::instance().hasEnded());
}

TEST_F(Popups, HomeYesClearsTheZoomFlagAndFadesToOneNewTitleScreenEvenWhenTappedTwice) {
    Holder* holder = nullptr;
    ScreenBase* popup = open(kPopups[1], holder);
    // Set by hand so that the clearing can be seen. It must still be true 0.1 s after the taps,
    // which shows that the flag changes with the delayed answer and not with the touch.
    _isZoomViewOpen = true;
    engine::Vec2 yes = centreOf(button(popup, kPopups[1].look.yesButton));
    tap(yes);
    tap(yes); // within the 0.2 s: a second replace while the first has not run or is fading
    driver.advance(0.1);
    EXPECT_TRUE(_isZoomViewOpen);
    // Leaves room for the 0.2 s delay and the 0.5 s fade: 1.1 s have passed since the taps against
    // about 0.7 s needed.
    driver.advance(1.0);
    EXPECT_FALSE(_isZoomViewOpen);
    // Both taps are answered, so two replaces are recorded. The checks after this show that they
    // still settle on one title screen, with no scene left fading out and touches accepted again.
    EXPECT_EQ(replaces, (std::vector<std::string>{"MainScreen 0.5", "MainScreen 0.5"}));
    EXPECT_EQ(className(screen()), "MainScreen");
    EXPECT_EQ(engine::Director::instance().outgoingScene(), nullptr);
    EXPECT_FALSE(engine::Director::instance().isFading());
    EXPECT_TRUE(engine::EventDispatcher::instance().accepts());
}

TEST_F(Popups, ApplyToAllYesOnAnotherScreenOnlyPlaysTheButtonSound) {
    Holder* holder = nullptr;
    ScreenBase* popup = open(kPopups[2], holder);
    tap(centreOf(button(popup, kPopups[2].look.yesButton)));
    // Well past the 0.2 s at which the other answers act, so a late removal or scene change would
    // show. The holder is not the spa, and the popup stays attached to it.
    driver.advance(0.5);
    EXPECT_EQ(effects("pimple blast.mp3"), 1);
    EXPECT_EQ(popup->parent(), holder);
    EXPECT_TRUE(replaces.empty());
}

} // namespace
} // namespace screens_test
