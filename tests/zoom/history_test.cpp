// Undo and redo: each kind of step taken back exactly and applied again, the buttons and keys
// with the editor's guards, what a save after an undo writes, and a history per editor session.
#include "fixture.h"

#include "engine/frame.h"
#include "game/overlays/home_confirm_popup.h"
#include "host/runner/dump.h"

#include <functional>

namespace zoom_test {
namespace {

constexpr int kUndo = 'Z' | engine::kKeyCtrl;
constexpr int kRedo = 'Z' | engine::kKeyCtrl | engine::kKeyShift;
constexpr int kRedoToo = 'Y' | engine::kKeyCtrl;

// What a step may change: the canvas, the pattern and every sticker layer as the runner dumps it
// (in drawing order, with its tag, panel, entries and their tags).
struct State {
    std::vector<uint8_t> paint;
    int pattern = 0, stored = 0, opacity = 0;
    std::string picture, patternTints, stikers;
    int nextStikerTag = 0;
    bool operator==(const State&) const = default;
};

class HistoryTest : public ZoomTest {
protected:
    void SetUp() override {
        ZoomTest::SetUp();
        open(3);
    }
    State state() const {
        State s;
        s.paint = zv->paintTexture->image().rgba;
        s.pattern = zv->shownPattern;
        s.stored = mv->patternIndex[3];
        s.opacity = zv->patternSprite->opacity();
        s.picture = pictureOf(zv->patternSprite);
        for (const Sprite* item : zv->itemButtons[ZoomView::kPattern])
            s.patternTints += item->color() == MainView::kChosenTint ? 'x' : '.';
        for (const engine::Node* child : zv->children())
            if (dynamic_cast<const StikerClass*>(child)) s.stikers += runner::dumpTree(child);
        s.nextStikerTag = zv->nextStikerTag;
        return s;
    }
    void key(int code) {
        driver.key(code);
        driver.step();
        driver.advance(0.6); // the tap bounce on the button
    }
    StikerClass* last() const { return stiker(zv->nextStikerTag - 1); }
    void press(StikerClass* s, int e) { tap(on(s->panelButtons[size_t(e)], {0, 0}), 0.6); }
    void stroke(Vec2 from, Vec2 to) {
        down(from);
        std::vector<Vec2> path;
        for (int i = 1; i <= 8; ++i) path.push_back(from + (to - from) * (float(i) / 8));
        for (Vec2 p : path) move(p);
        up(to);
    }
};

// Each row is one step on the design left by the rows before it: undo gives back exactly the
// state before it, redo the state after it.
TEST_F(HistoryTest, EveryStepIsTakenBackExactlyAndAppliedAgain) {
    struct Row {
        const char* name;
        std::function<void()> prepare; // before the state the undo must give back
        std::function<void()> step;
    };
    const auto none = [] {};
    const Row rows[] = {
        {"brush stroke", [this] { openCategory(ZoomView::kBrush); },
         [this] {
             stroke({260, 560}, {500, 700});
         }},
        {"fine brush stroke", [this] { pick(ZoomView::kFineBrush, 9); },
         [this] {
             stroke({300, 800}, {450, 450});
         }},
        {"pattern on", none, [this] { pick(ZoomView::kPattern, 4); }},
        {"pattern changed", none, [this] { pick(ZoomView::kPattern, 7); }},
        {"pattern off", none, [this] { pick(ZoomView::kPattern, 7); }},
        {"sticker added", none, [this] { pick(ZoomView::kStikers1, 2); }},
        {"sticker moved", none,
         [this] {
             drag(last()->getStikerPosition(), {250, 520});
         }},
        {"sticker turned", none, [this] { press(last(), StikerClass::kRotateRight); }},
        {"sticker grown", none, [this] { press(last(), StikerClass::kBigger); }},
        {"sticker shrunk", none, [this] { press(last(), StikerClass::kSmaller); }},
        {"sticker pinned", none, [this] { press(last(), StikerClass::kPin); }},
        {"sticker unpinned", none, [this] { press(last(), StikerClass::kPin); }},
        {"second sticker added", none, [this] { pick(ZoomView::kStikers3, 5); }},
        {"second sticker moved", none,
         [this] {
             drag(last()->getStikerPosition(), {520, 480});
         }},
        {"older sticker deleted",
         [this] {
             const size_t steps = zv->history.size();
             tap(stiker(1000)->getStikerPosition(), 0.6); // choosing it is no step
             EXPECT_EQ(zv->history.size(), steps);
         },
         [this] { press(stiker(1000), StikerClass::kDelete); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.prepare();
        const State before = state();
        const size_t steps = zv->history.size();
        row.step();
        const State after = state();
        ASSERT_NE(after, before);
        ASSERT_EQ(zv->history.size(), steps + 1) << "one step";
        key(kUndo);
        EXPECT_EQ(state(), before);
        key(row.name[0] == 's' ? kRedoToo : kRedo);
        EXPECT_EQ(state(), after);
    }
    // The deleted one comes back under the newer one, chosen as it was.
    key(kUndo);
    ASSERT_NE(stiker(1000), nullptr);
    EXPECT_TRUE(stiker(1000)->getPanelStatus());
    EXPECT_FALSE(stiker(1001)->getPanelStatus());
    const auto& children = zv->children();
    EXPECT_LT(std::find(children.begin(), children.end(), stiker(1000)),
              std::find(children.begin(), children.end(), stiker(1001)));
    // A new step after an undo drops what could have been redone.
    ASSERT_TRUE(zv->history.canRedo());
    press(stiker(1000), StikerClass::kRotateLeft);
    EXPECT_FALSE(zv->history.canRedo());
}

// The buttons: dimmed with nothing to do, the button sound when they act, and held by the popup
// like the other buttons (so are the keys).
TEST_F(HistoryTest, TheButtonsDimAndObeyThePopup) {
    const int sound = test_support::effects(assets::sounds::kButton);
    EXPECT_EQ(zv->undoButton->opacity(), MainView::kArrowDisabled);
    EXPECT_EQ(zv->redoButton->opacity(), MainView::kArrowDisabled);
    tap(on(zv->undoButton));
    EXPECT_EQ(test_support::effects(assets::sounds::kButton), sound);

    pick(ZoomView::kPattern, 2);
    EXPECT_EQ(zv->undoButton->opacity(), MainView::kArrowEnabled);
    const int before = test_support::effects(assets::sounds::kButton);
    tap(on(zv->undoButton));
    EXPECT_EQ(test_support::effects(assets::sounds::kButton), before + 1);
    EXPECT_EQ(zv->patternSprite->opacity(), 0);
    EXPECT_EQ(zv->undoButton->opacity(), MainView::kArrowDisabled);
    EXPECT_EQ(zv->redoButton->opacity(), MainView::kArrowEnabled);

    tap(on(zv->applyAllButton));
    ASSERT_NE(zv->getChildByTag(kConfirmPopupTag), nullptr);
    tap(on(zv->redoButton));
    key(kRedo);
    EXPECT_EQ(zv->patternSprite->opacity(), 0);
    key(engine::kKeyBack); // closes the popup only
    tap(on(zv->redoButton));
    EXPECT_EQ(zv->patternSprite->opacity(), 255);
    EXPECT_EQ(mv->patternIndex[3], 2);
}

// The nail is saved as it is after the undo; the reopened editor starts a history of its own.
TEST_F(HistoryTest, SavingAfterAnUndoWritesTheUndoneDesignAndReopeningStartsAfresh) {
    openCategory(ZoomView::kBrush);
    stroke({260, 560}, {500, 700});
    pick(ZoomView::kStikers2, 1);
    key(kUndo);
    key(kUndo);
    EXPECT_FALSE(zv->history.canUndo());
    closeByButton();
    const engine::Image saved = load(nailBackPartPath(3));
    ASSERT_EQ(saved.width, 768);
    EXPECT_EQ(pixel(saved, {380, 630})[3], 0);
    EXPECT_TRUE(mv->stikerRecords[3].empty());

    open(3);
    pick(ZoomView::kStikers2, 1);
    closeByButton();
    open(3);
    EXPECT_FALSE(zv->history.canUndo());
    EXPECT_FALSE(zv->history.canRedo());
    EXPECT_EQ(zv->undoButton->opacity(), MainView::kArrowDisabled);
    ASSERT_NE(stiker(1000), nullptr); // the saved sticker is the nail's, not a step
}

// Two fingers painting at once make one step; a stroke whose end was lost while input was off
// is a step of its own when the next stroke starts.
TEST_F(HistoryTest, AStrokeIsOneStepEvenWhenItsEndIsLost) {
    openCategory(ZoomView::kBrush);
    const engine::Image clean = zv->paintTexture->image();
    const Vec2 a = zv->convertToWorldSpace({260, 560}), b = zv->convertToWorldSpace({500, 600});
    driver.touchDown(0, a);
    driver.touchDown(1, b);
    driver.step();
    driver.touchMove(0, a + Vec2{60, 40});
    driver.touchMove(1, b + Vec2{-60, 40});
    driver.step();
    driver.touchUp(1, b + Vec2{-60, 40});
    driver.step();
    EXPECT_EQ(zv->history.size(), 0u) << "finger 0 still paints";
    driver.touchMove(0, a + Vec2{100, 100});
    // A colour tap by another finger holds input; finger 0 lifts in that pause.
    driver.touchDown(2, zv->convertToWorldSpace(on(zv->itemButtons[ZoomView::kBrush][2])));
    driver.step();
    driver.touchUp(0, a + Vec2{100, 100});
    driver.step();
    driver.advance(0.6);
    EXPECT_EQ(zv->history.size(), 0u);
    driver.touchUp(2, zv->convertToWorldSpace(on(zv->itemButtons[ZoomView::kBrush][2])));
    driver.step();
    stroke({300, 800}, {450, 750});
    EXPECT_EQ(zv->history.size(), 2u);
    key(kUndo);
    key(kUndo);
    EXPECT_EQ(zv->paintTexture->image().rgba, clean.rgba);
}

// A node's box in the design space (the world), through its parents.
engine::Rect worldBox(const engine::Node* n) {
    const engine::Rect b = n->boundingBox();
    const engine::Node* p = n->parent();
    const Vec2 corners[] = {
        p->convertToWorldSpace({b.minX(), b.minY()}), p->convertToWorldSpace({b.maxX(), b.minY()}),
        p->convertToWorldSpace({b.minX(), b.maxY()}), p->convertToWorldSpace({b.maxX(), b.maxY()})};
    Vec2 lo = corners[0], hi = corners[0];
    for (Vec2 c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo, engine::Size{hi.x - lo.x, hi.y - lo.y}};
}

// Undo and redo are on the screen in both window shapes, clear of the nail, the corner buttons,
// the settings panel, a sticker's panel and the open item panel.
TEST_F(HistoryTest, TheButtonsStandClearOfEverythingInBothWindowShapes) {
    for (engine::Size window : {engine::Size{768, 1024}, engine::Size{1024, 768}}) {
        SCOPED_TRACE(window.width);
        start(window);
        open(3);
        pick(ZoomView::kStikers1, 0);
        tap(zv->settingPanel->buttons[SettingPanel::Gear]->position()); // opened: all showing
        const engine::Size design = windowDesignSize();
        std::vector<const engine::Node*> others{zv->nailBase,
                                                zv->legButton,
                                                zv->applyAllButton,
                                                zv->mainPanel,
                                                zv->subPanels[ZoomView::kStikers1],
                                                last()->stikerPanel};
        for (const Sprite* b : zv->settingPanel->buttons)
            if (b->isVisible() && b->scale() > 0) others.push_back(b);
        for (const Sprite* button : {zv->undoButton, zv->redoButton}) {
            const engine::Rect box = worldBox(button);
            EXPECT_GE(box.minX(), 0);
            EXPECT_GE(box.minY(), 0);
            EXPECT_LE(box.maxX(), design.width);
            EXPECT_LE(box.maxY(), design.height);
            for (const engine::Node* other : others)
                EXPECT_FALSE(box.intersectsRect(worldBox(other)))
                    << pictureOf(button) << " meets " << pictureOf(other);
        }
        EXPECT_FALSE(worldBox(zv->undoButton).intersectsRect(worldBox(zv->redoButton)));
    }
}

TEST(EditHistory, KeepsTheLastFiftySteps) {
    EditHistory h;
    for (int i = 0; i < 55; ++i) {
        EditStep s;
        s.after.pattern = i;
        h.push(std::move(s));
    }
    EXPECT_EQ(h.size(), EditHistory::kMaxSteps);
    int undone = 0;
    while (h.canUndo()) {
        EXPECT_EQ(h.undo().after.pattern, 54 - undone);
        ++undone;
    }
    EXPECT_EQ(undone, 50);
}

} // namespace
} // namespace zoom_test
