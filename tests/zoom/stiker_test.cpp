// Stickers: where a new one stands, its panel entries and their limits, pinning, the drag and its
// clamp, the selection when one is deleted, the front one of two winning a drag, and a drag that
// stays with its own finger (other fingers, ends lost while input is off).
#include "fixture.h"

#include <functional>

namespace zoom_test {
namespace {

class StikerTest : public ZoomTest {
protected:
    void SetUp() override {
        ZoomTest::SetUp();
        open(3);
    }
    // A new sticker of set 1 (item j), returned.
    StikerClass* add(int j = 0) {
        pick(ZoomView::kStikers1, j);
        return stiker(zv->nextStikerTag - 1);
    }
    // Finger `id` at a point of the editor, one event in a frame of its own.
    void finger(int id, char phase, Vec2 p) {
        const Vec2 w = zv->convertToWorldSpace(p);
        if (phase == 'd') driver.touchDown(id, w);
        if (phase == 'm') driver.touchMove(id, w);
        if (phase == 'u') driver.touchUp(id, w);
        driver.step();
    }
};

TEST_F(StikerTest, ANewStikerStandsAtItsPlaceWithOnlyItsPanelShown) {
    StikerClass* a = add();
    EXPECT_EQ(a->getStikerPosition(), Vec2(380, 665));
    EXPECT_EQ(a->getStikerScale(), Vec2(1, 1));
    EXPECT_EQ(a->getStikerRotation(), 0);
    EXPECT_EQ(a->stikerPanel->position(), Vec2(670, 630));
    EXPECT_EQ(a->position(), Vec2(0, 0));
    EXPECT_TRUE(a->getPanelStatus());
    EXPECT_FALSE(a->isStikerLock());
    StikerClass* b = add(1);
    EXPECT_FALSE(a->getPanelStatus());
    EXPECT_TRUE(b->getPanelStatus());
    // Touching a sticker's body selects it again.
    drag(b->getStikerPosition(), {560, 450});
    tap(a->getStikerPosition(), 0.15);
    EXPECT_TRUE(a->getPanelStatus());
    EXPECT_FALSE(b->getPanelStatus());
}

TEST_F(StikerTest, ScaleStepsStopAtTheirLimitsAndTurnsHaveNone) {
    StikerClass* s = add();
    struct Case {
        int entry, presses;
        float scale;
    };
    for (const Case& c : {Case{StikerClass::kBigger, 5, 1.5f}, Case{StikerClass::kBigger, 1, 1.5f},
                          Case{StikerClass::kSmaller, 10, 0.5f}}) {
        for (int i = 0; i < c.presses; ++i) press(s, c.entry);
        EXPECT_FLOAT_EQ(s->getStikerScale().x, c.scale) << c.entry << " x" << c.presses;
        EXPECT_FLOAT_EQ(s->getStikerScale().y, c.scale);
    }
    s->stikerSprite->setScale(1);
    for (int i = 0; i < 6; ++i) press(s, StikerClass::kSmaller);
    EXPECT_FLOAT_EQ(s->getStikerScale().x, 0.5f);

    for (int i = 0; i < 40; ++i) press(s, StikerClass::kRotateRight);
    EXPECT_FLOAT_EQ(s->getStikerRotation(), 400);
    press(s, StikerClass::kRotateLeft);
    EXPECT_FLOAT_EQ(s->getStikerRotation(), 390);
    // The middle and the thumbnail above it both pulse it, and change nothing else.
    tap(on(s->panelButtons[StikerClass::kMiddle], {0, 0}), 0);
    EXPECT_EQ(s->panelButtons[StikerClass::kThumbnail]->numberOfRunningActions(), 2u);
}

TEST_F(StikerTest, TheDragIsClampedAboveThePanelsAndInsideTheEditor) {
    StikerClass* s = add();
    struct Case {
        Vec2 to, want;
    };
    for (const Case& c : {Case{{-200, 100}, {0, 380}}, Case{{900, 1200}, {768, 1024}},
                          Case{{500, 450}, {500, 450}}}) {
        const Vec2 from = s->getStikerPosition();
        down(from + Vec2{10, 10});
        move(c.to + Vec2{10, 10});
        up(c.to + Vec2{10, 10});
        EXPECT_EQ(s->getStikerPosition(), c.want) << c.to.x << "," << c.to.y;
        EXPECT_EQ(s->stikerSprite->tag(), StikerClass::kRestingTag);
        EXPECT_FALSE(_isStikerOnMove);
    }
}

TEST_F(StikerTest, APinnedStikerAnswersOnlyThePin) {
    StikerClass* s = add();
    press(s, StikerClass::kPin);
    EXPECT_TRUE(s->isStikerLock());
    EXPECT_EQ(pictureOf(s->panelButtons[StikerClass::kPin]), "Item_panel_lock_0.png");
    for (int e : {StikerClass::kRotateRight, StikerClass::kBigger, StikerClass::kSmaller,
                  StikerClass::kRotateLeft, StikerClass::kDelete, StikerClass::kMiddle})
        press(s, e);
    drag(s->getStikerPosition(), {200, 500});
    ASSERT_EQ(stiker(1000), s);
    EXPECT_EQ(s->getStikerPosition(), Vec2(380, 665));
    EXPECT_EQ(s->getStikerScale(), Vec2(1, 1));
    EXPECT_EQ(s->getStikerRotation(), 0);
    press(s, StikerClass::kPin);
    EXPECT_FALSE(s->isStikerLock());
    EXPECT_EQ(s->panelButtons[StikerClass::kPin]->tag(), StikerClass::kUnpinnedTag);
    EXPECT_EQ(pictureOf(s->panelButtons[StikerClass::kPin]), "Item_panel_lock_1.png");
    press(s, StikerClass::kRotateLeft);
    EXPECT_EQ(s->getStikerRotation(), -10);
}

TEST_F(StikerTest, DeletingTheSelectedStikerSelectsTheLastAddedOfTheOthers) {
    // Each moved from under the next; a is selected again at the end.
    StikerClass* a = add(0);
    drag(a->getStikerPosition(), {250, 500});
    StikerClass* b = add(1);
    drag(b->getStikerPosition(), {520, 500});
    StikerClass* c = add(2);
    tap(a->getStikerPosition(), 0.15);
    ASSERT_TRUE(a->getPanelStatus());
    press(a, StikerClass::kDelete);
    EXPECT_EQ(stiker(1000), nullptr);
    EXPECT_TRUE(c->getPanelStatus());
    EXPECT_FALSE(b->getPanelStatus());
    press(c, StikerClass::kDelete);
    EXPECT_TRUE(b->getPanelStatus());
    EXPECT_EQ(zv->nextStikerTag, 1003);
}

// The older of two is chosen when the newer goes.
TEST_F(StikerTest, DeletingTheNewerOfTwoSelectsTheOlder) {
    StikerClass* older = add(0);
    drag(older->getStikerPosition(), {250, 500});
    StikerClass* newer = add(1);
    ASSERT_FALSE(older->getPanelStatus());
    press(newer, StikerClass::kDelete);
    EXPECT_EQ(stiker(1001), nullptr);
    EXPECT_TRUE(older->getPanelStatus());
    EXPECT_TRUE(older->stikerPanel->isVisible());
}

// A second finger neither moves the dragged sticker nor ends its drag.
TEST_F(StikerTest, ADragBelongsToTheFingerThatBeganIt) {
    StikerClass* s = add();
    const Vec2 start = s->getStikerPosition();
    const size_t steps = zv->history.size();
    finger(0, 'd', start);
    finger(0, 'm', start + Vec2{20, -30});
    EXPECT_EQ(s->getStikerPosition(), (start + Vec2{20, -30}));
    finger(1, 'd', {150, 500});
    finger(1, 'm', {160, 480});
    finger(1, 'u', {160, 480});
    EXPECT_EQ(s->getStikerPosition(), (start + Vec2{20, -30}));
    EXPECT_EQ(s->stikerSprite->tag(), StikerClass::kDraggingTag);
    EXPECT_TRUE(_isStikerOnMove);
    finger(0, 'm', start + Vec2{40, -60});
    EXPECT_EQ(s->getStikerPosition(), (start + Vec2{40, -60}));
    finger(0, 'u', start + Vec2{40, -60});
    EXPECT_EQ(s->stikerSprite->tag(), StikerClass::kRestingTag);
    EXPECT_FALSE(_isStikerOnMove);
    EXPECT_EQ(zv->history.size(), steps + 1) << "one drag, one step";
}

// A drag whose end came during the input pause after a panel tap lets go of its sticker: a later
// touch elsewhere does not drag it.
TEST_F(StikerTest, ADragWhoseEndWasLostLetsGo) {
    struct Case {
        const char* name;
        std::function<void(StikerClass*)> lose; // the drag of this sticker loses its end
    };
    const Case cases[] = {
        {"a second finger taps an item and the first lifts at once",
         [this](StikerClass* s) {
             finger(0, 'd', s->getStikerPosition());
             finger(0, 'm', {250, 500});
             const Vec2 item = on(zv->itemButtons[ZoomView::kStikers1][1]);
             finger(1, 'd', item);
             finger(1, 'u', item);
             finger(0, 'u', s->getStikerPosition());
         }},
        {"one tap on a grown, turned sticker that reaches an item",
         [this](StikerClass* s) {
             // Near the item's top edge: the box reaches that far down.
             const Vec2 item = on(zv->itemButtons[ZoomView::kStikers1][1], {0, 55});
             s->stikerSprite->setScale(StikerClass::kMaxScale);
             s->stikerSprite->setRotation(45);
             s->stikerSprite->setPosition({item.x, StikerClass::kMinY});
             ASSERT_TRUE(s->stikerSprite->boundingBox().containsPoint(item));
             finger(0, 'd', item);
             finger(0, 'u', item);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StikerClass* s = add();
        c.lose(s);
        ASSERT_EQ(zv->nextStikerTag - 1, s->tag() + 1) << "the item tap added a sticker";
        const Vec2 at = s->getStikerPosition();
        driver.advance(0.6);
        finger(0, 'd', {250, 800});
        finger(0, 'm', {300, 780});
        EXPECT_EQ(s->getStikerPosition(), at);
        EXPECT_EQ(s->stikerSprite->tag(), StikerClass::kRestingTag);
        finger(0, 'u', {300, 780});
        EXPECT_FALSE(_isStikerOnMove);
        // Both stickers answer touches again.
        drag(s->getStikerPosition(), s->getStikerPosition() + Vec2{5, 5});
        test_support::expectNear(s->getStikerPosition(), at + Vec2{5, 5}, 0.01f);
    }
}

TEST_F(StikerTest, ADragOnTwoOverlappingStikersMovesOnlyTheFrontOne) {
    StikerClass* back = add(0);
    StikerClass* front = add(1);
    drag({380, 665}, {300, 500});
    EXPECT_EQ(front->getStikerPosition(), Vec2(300, 500));
    EXPECT_EQ(back->getStikerPosition(), Vec2(380, 665));
    EXPECT_TRUE(front->getPanelStatus());
}

// Deleting the only sticker leaves no sticker to clear the drag flag at that touch's end: the
// editor clears it, so the next new sticker answers its first touch.
TEST_F(StikerTest, ANewStikerAfterTheOnlyOneWasDeletedAnswersItsFirstTouch) {
    press(add(), StikerClass::kDelete);
    EXPECT_EQ(stiker(1000), nullptr);
    EXPECT_FALSE(_isStikerOnMove);
    StikerClass* s = add();
    drag(s->getStikerPosition(), {450, 500});
    EXPECT_EQ(s->getStikerPosition(), Vec2(450, 500));

    // A sticker over the close button starts its drag as the editor closes on the same touch.
    drag(s->getStikerPosition(), zv->legButton->position());
    closeByButton();
    EXPECT_FALSE(_isStikerOnMove);
    open(3);
    StikerClass* again = add(); // the restored one still sits on the close button
    drag(again->getStikerPosition(), {450, 500});
    EXPECT_EQ(again->getStikerPosition(), Vec2(450, 500));
}

// A sticker of a nail that was saved pinned comes back pinned.
TEST_F(StikerTest, ARestoredLockedRecordIsPinned) {
    closeByButton();
    mv->setStikerData(3, "UseItem_5_2.png", {300, 700}, {1.2f, 1.2f}, 30, true);
    mv->setStikerData(3, "UseItem_6_1.png", {500, 600}, {0.7f, 0.7f}, -20, false);
    open(3);
    StikerClass* pinned = stiker(1000);
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(pinned->isStikerLock());
    EXPECT_EQ(pictureOf(pinned->panelButtons[StikerClass::kPin]), "Item_panel_lock_0.png");
    EXPECT_EQ(pictureOf(pinned->stikerSprite), "UseItem_5_2.png");
    EXPECT_EQ(pinned->getStikerPosition(), Vec2(300, 700));
    EXPECT_FLOAT_EQ(pinned->getStikerRotation(), 30);
    EXPECT_FALSE(stiker(1001)->isStikerLock());
    EXPECT_TRUE(stiker(1001)->getPanelStatus()); // restored in order: the last one is selected
    EXPECT_FALSE(pinned->getPanelStatus());
}

} // namespace
} // namespace zoom_test
