// The hand spa played through touches: the play area, the stage table, each tool to completion,
// the edge cases of picking and putting back, the cutter's cool-down, mirroring and the exits.
#include "spa_fixture.h"

#include "engine/particles.h"
#include "engine/render_target.h"
#include "game/decoration/main_view.h"
#include "game/overlays/home_confirm_popup.h"
#include "game/screens/level_screen.h"
#include "game/screens/main_screen.h"

namespace spa_test {
namespace {

template <class T> bool sceneHolds(engine::Scene* s) {
    return s && !s->children().empty() && dynamic_cast<T*>(s->children().front());
}

// --- the tables --------------------------------------------------------------------------------

// Both tables lie inside the design area.
TEST(SpaTables, PointsLieInsideTheDesignArea) {
    struct Table {
        const char* name;
        const Vec2* points;
        size_t count;
    };
    for (const Table& t : {Table{"bubbles", kBubblePoints.data(), kBubblePoints.size()},
                           Table{"mask path", kMaskPath.data(), kMaskPath.size()}})
        for (size_t i = 0; i < t.count; ++i) {
            const Vec2 p = t.points[i];
            EXPECT_TRUE(p.x >= 0 && p.x <= kW && p.y >= 0 && p.y <= 1024)
                << t.name << " " << p.x << ", " << p.y;
        }
}

// The bubbles start with the fingers, nail end down: a run per finger (left hand finger 1 first,
// then the rest of the left hand, then the right hand's), each beginning at its nail and going
// down the finger, kFingerBubbles points in all.
TEST(SpaTables, BubblesWalkEachFingerDownFromItsNail) {
    std::vector<Vec2> nails(kNailPoints.begin(), kNailPoints.end());
    for (Vec2 p : kNailPoints) nails.push_back({kW - p.x, p.y});
    std::vector<size_t> starts; // where each finger's run begins
    for (Vec2 nail : nails) {
        size_t i = starts.empty() ? 0 : starts.back() + 1;
        while (i < kFingerBubbles && kBubblePoints[i].distance(nail) >= 20) ++i;
        ASSERT_LT(i, kFingerBubbles) << "no run at the nail " << nail.x << ", " << nail.y;
        starts.push_back(i);
    }
    EXPECT_EQ(starts.front(), 0u);
    starts.push_back(kFingerBubbles);
    for (size_t f = 0; f + 1 < starts.size(); ++f)
        for (size_t i = starts[f] + 1; i < starts[f + 1]; ++i)
            EXPECT_LT(kBubblePoints[i].y, kBubblePoints[i - 1].y)
                << "finger " << f << " point " << i;
}

// The mask path covers the left back first, then the right back, each clear of the centre line
// (x <= 310.8 on the left, x >= 458.4 on the right).
TEST(SpaTables, MaskPathTakesTheLeftBackThenTheRight) {
    size_t i = 0;
    while (i < kMaskPath.size() && kMaskPath[i].x <= 310.8f) ++i;
    EXPECT_GT(i, 0u);
    EXPECT_LT(i, kMaskPath.size());
    for (; i < kMaskPath.size(); ++i) EXPECT_GE(kMaskPath[i].x, 458.4f) << "point " << i;
}

// Walked as the stage machine walks it, the treatment reaches every tool once, in panel order,
// and ends in the finale.
TEST(SpaTables, TreatmentReachesEveryToolOnceThenTheFinale) {
    std::vector<int> reached;
    int stage = 1;
    while (stage != kFinaleStage && reached.size() <= kTools.size()) {
        int tool = 0;
        while (tool < kToolCount && kTreatment[size_t(tool)].stage != stage) ++tool;
        ASSERT_LT(tool, kToolCount) << "stage " << stage << " has no tool";
        for (; tool != kNoTool; tool = kTreatment[size_t(tool)].opens) {
            EXPECT_EQ(kTreatment[size_t(tool)].stage, stage) << "tool " << tool;
            reached.push_back(tool);
            if (kTreatment[size_t(tool)].nextStage != kNoStage)
                stage = kTreatment[size_t(tool)].nextStage;
        }
    }
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// --- the play area -----------------------------------------------------------------------------

TEST_F(SpaTest, PlayAreaAsCreated) {
    EXPECT_EQ(spa->shiftY, 130);
    expectNear(spa->hands[1]->position(), {612, 354.25f});
    expectNear(spa->nailLayer(5, 1)->position(), {716.4f, 702.42f});
    EXPECT_EQ(spa->hands[1]->scaleX(), -1);
    EXPECT_EQ(spa->nailLayer(5, 3)->scaleX(), -1);
    expectNear(spa->nextButton->position(), {708, 994});
    for (Sprite* c : spa->creams) EXPECT_EQ(c->scaleX(), 0);
    for (Sprite* m : spa->masks) EXPECT_EQ(m->opacity(), 0);
    for (Sprite* b : spa->bubbles) EXPECT_EQ(b->opacity(), 0);
    for (Sprite* h : spa->roundHints) EXPECT_EQ(h->position(), kParkingPoint);
    for (Sprite* h : spa->handHints) EXPECT_EQ(h->position(), kParkingPoint);
    EXPECT_EQ(spa->whichTool, -1);
    EXPECT_EQ(spa->bubbles.size(), size_t(kBubbleCount));
    for (int e = HandSpa::kNails; e < HandSpa::kNailEntries; ++e)
        EXPECT_TRUE(spa->nails[size_t(e)].empty());
}

// The rinse lowers a mask by 10 per drop inside its box and stops at 21: each box needs 24
// points, 10 units clear of its bottom (a drop stopped by the towel may hang that much lower).
TEST_F(SpaTest, EachMaskBoxHoldsEnoughBubblePoints) {
    for (Sprite* mask : spa->masks) {
        engine::Rect box = mask->boundingBox();
        box.origin.y += 10;
        box.size.height -= 10;
        int inside = 0;
        for (Vec2 p : kBubblePoints) inside += box.containsPoint(p);
        EXPECT_GE(inside, 24);
    }
}

// After the fingers come the backs of the hands: each of those points lies under a mask.
TEST_F(SpaTest, BubblesAfterTheFingersLieUnderTheMasks) {
    for (size_t i = kFingerBubbles; i < kBubblePoints.size(); ++i) {
        bool covered = false;
        for (Sprite* mask : spa->masks)
            covered = covered || mask->boundingBox().containsPoint(kBubblePoints[i]);
        EXPECT_TRUE(covered) << "point " << i;
    }
}

// --- the stage table ---------------------------------------------------------------------------

enum Where { Waiting, Shown, Gone };
struct IconState {
    Where where;
    uint8_t opacity;
};
struct StageRow {
    int stage;
    // Tools 0..7, then props 0..1, 1.6 s after the stage began.
    std::array<IconState, kToolCount + kPropCount> icons;
};

TEST_F(SpaTest, StageTableOfIconStates) {
    const IconState W{Waiting, kDisabled}, D{Shown, kDisabled}, A{Shown, kAvailable}, G{Gone, 0};
    const StageRow rows[] = {
        {1, {A, D, W, W, W, W, W, W, D, W}}, {2, {G, G, A, D, W, W, W, W, G, W}},
        {3, {G, G, G, G, A, D, W, W, G, A}}, {4, {G, G, G, G, G, G, A, D, G, G}},
        {5, {G, G, G, G, G, G, G, G, G, G}},
    };
    driver.advance(1.6);
    for (const StageRow& row : rows) {
        SCOPED_TRACE(row.stage);
        if (row.stage > 1) {
            spa->setTool(row.stage);
            driver.advance(1.6);
        }
        for (int i = 0; i < kToolCount + kPropCount; ++i) {
            Sprite* s = i < kToolCount ? icon(i) : prop(i - kToolCount);
            const Vec2 home =
                i < kToolCount ? slot(i) : kProps[size_t(i - kToolCount)].slot - Vec2{0, 130};
            const IconState want = row.icons[size_t(i)];
            const float dx = want.where == Waiting ? 1500 : want.where == Gone ? -1500 : 0;
            expectNear(s->position(), home + Vec2{dx, 0});
            if (want.where != Gone) {
                EXPECT_EQ(s->opacity(), want.opacity) << "icon " << i;
            }
        }
    }
    spa->setTool(6); // outside 1..5: nothing
    EXPECT_FALSE(spa->handOverStarted);
}

// --- each tool to completion -------------------------------------------------------------------

struct FinishCase {
    int tool;
    std::vector<int> enabledAfter; // icons at 255 0.49 s after finishing (or -1-prop)
    int nextStage;                 // 0: the stage goes on
};

class SpaToolTest : public SpaTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(SpaToolTest, FinishesThroughTouchesAndStaysDisabled) {
    const FinishCase c = GetParam();
    playUntil(c.tool);
    finish(c.tool);
    EXPECT_TRUE(spa->toolDone[size_t(c.tool)]);
    EXPECT_EQ(icon(c.tool)->opacity(), 0); // in hand until its delayed calls
    driver.advance(kFinish + 0.02);
    EXPECT_EQ(icon(c.tool)->opacity(), kDisabled);
    for (int e : c.enabledAfter)
        EXPECT_EQ(e >= 0 ? icon(e)->opacity() : prop(-1 - e)->opacity(), kAvailable) << e;

    switch (c.tool) {
    case kTube:
        for (Sprite* cr : spa->creams) {
            EXPECT_EQ(cr->tag(), HandSpa::kCreamPutDownTag);
            EXPECT_NEAR(cr->scaleX(), 1, 1e-3);
        }
        break;
    case kSoap:
        for (Sprite* cr : spa->creams) EXPECT_EQ(cr->opacity(), 0);
        for (Sprite* b : spa->bubbles) EXPECT_EQ(b->opacity(), 255);
        break;
    case kShower:
        for (Sprite* b : spa->bubbles) EXPECT_EQ(b->opacity(), 254);
        EXPECT_EQ(icon(kTowel)->opacity(), kDisabled); // the towel waits 1.0 s
        driver.advance(1.0 - kFinish);
        EXPECT_EQ(icon(kTowel)->opacity(), kAvailable);
        break;
    case kTowel:
        for (Sprite* b : spa->bubbles) EXPECT_FALSE(b->isVisible());
        for (Sprite* dirt : spa->handDirts) {
            EXPECT_GE(dirt->opacity(), 11); // the steps of 10 stop above 10
            EXPECT_LT(dirt->opacity(), 21);
        }
        break;
    case kMaskBrush: {
        engine::flushRenderer();
        const engine::Texture* t = spa->eraseTexture->texture();
        bool clear = true;
        for (size_t i = 3; i < t->byteSize(); i += 4) clear = clear && t->data()[i] == 0;
        EXPECT_TRUE(clear);
        break;
    }
    case kRinseShower: {
        int dry = 0;
        for (Sprite* b : spa->bubbles) {
            EXPECT_FALSE(b->isVisible());
            dry += b->opacity() == 255;
        }
        EXPECT_GT(dry, 0); // finished on the masks alone
        for (Sprite* m : spa->masks) EXPECT_EQ(m->opacity(), 0);
        break;
    }
    case kNailPolisher:
        for (int n = 0; n < HandSpa::kNails; ++n) EXPECT_EQ(spa->nailLayer(n, 3)->opacity(), 0);
        break;
    case kNailCutter:
        for (int n = 0; n < HandSpa::kNails; ++n) EXPECT_EQ(spa->nailLayer(n, 2)->opacity(), 0);
        break;
    }

    if (c.nextStage == 5) {
        // The finale: celebration at the bottom centre, then the decoration view 2.0 s later.
        bool big = false;
        for (engine::Node* n : spa->children())
            if (auto* p = dynamic_cast<engine::ParticleSystem*>(n))
                big = big || (p->zOrder() == 1000 && p->position() == Vec2{384, -130});
        EXPECT_TRUE(big);
        engine::Scene* before = engine::Director::instance().runningScene();
        driver.advance(1.9);
        EXPECT_EQ(engine::Director::instance().runningScene(), before);
        driver.advance(0.2);
        EXPECT_TRUE(sceneHolds<MainView>(engine::Director::instance().runningScene()));
        return;
    }
    // Never available again, and never picked: still greyed after the stage moved on.
    driver.advance(2.0);
    EXPECT_EQ(icon(c.tool)->opacity(), kDisabled);
    if (c.nextStage == 0) {
        down(icon(c.tool)->position());
        EXPECT_EQ(spa->whichTool, -1);
        up();
    } else {
        expectNear(icon(c.tool)->position(), slot(c.tool) - Vec2{1500, 0});
    }
}

std::string toolName(const ::testing::TestParamInfo<FinishCase>& info) {
    static const char* const names[] = {"Tube",  "Soap",        "Shower",   "Towel",
                                        "Brush", "RinseShower", "Polisher", "Cutter"};
    return names[info.param.tool];
}

INSTANTIATE_TEST_SUITE_P(
    EveryTool, SpaToolTest,
    ::testing::Values(FinishCase{kTube, {kSoap, -1 - kSoapDish}, 0}, FinishCase{kSoap, {}, 2},
                      FinishCase{kShower, {}, 0}, FinishCase{kTowel, {}, 3},
                      FinishCase{kMaskBrush, {kRinseShower}, 0}, FinishCase{kRinseShower, {}, 4},
                      FinishCase{kNailPolisher, {kNailCutter}, 0}, FinishCase{kNailCutter, {}, 5}),
    toolName);

// --- the eraser texture ------------------------------------------------------------------------

uint8_t alphaAt(HandSpa* spa, Vec2 p) {
    engine::flushRenderer();
    const engine::Texture* t = spa->eraseTexture->texture();
    const int x = int(p.x), y = int(p.y); // bottom row first, like the screen
    return t->data()[(size_t(y) * size_t(t->width()) + size_t(x)) * 4 + 3];
}

TEST_F(SpaTest, StageThreeDrawsBothHandsMirroredAsOnScreen) {
    EXPECT_EQ(alphaAt(spa, {100, 500}), 0); // transparent until stage 3
    spa->setTool(3);
    // Only the left hand reaches x < 200, only the right one x > 568: each side mirrors the other.
    int opaque = 0, mismatched = 0;
    for (float x = 4; x < 200; x += 16)
        for (float y = 100; y < 900; y += 16) {
            const uint8_t left = alphaAt(spa, {x, y}), right = alphaAt(spa, {kW - 1 - x, y});
            opaque += left == 255;
            mismatched += std::abs(int(left) - int(right)) > 8;
        }
    EXPECT_GT(opaque, 50);
    EXPECT_EQ(mismatched, 0);
}

TEST_F(SpaTest, BrushErasesAlongEachMoveAndClearsWhenDone) {
    ready();
    spa->setTool(2);
    spa->setTool(3);
    driver.advance(2.0);
    pick(kMaskBrush);
    const Vec2 start{150, 420};
    const Vec2 from = brushTouch(start);
    move(from);
    move(from + Vec2{100, 0}); // stamps from the new point back to the old one, one per unit
    for (float x = 0; x <= 100; x += 5) EXPECT_EQ(alphaAt(spa, start + Vec2{x, 0}), 0) << x;
    EXPECT_EQ(alphaAt(spa, start + Vec2{50, 60}), 255); // beside the stroke: untouched
    EXPECT_EQ(alphaAt(spa, {150, 300}), 255);
    // The finished brush clears the whole texture, also where it never went (the finishing
    // itself is played in the brush's completion test).
    for (size_t k = 0; k < spa->pathPainted.size(); ++k) spa->pathPainted[k] = k != 0;
    brushAt(spa->maskPath[0]);
    EXPECT_EQ(spa->whichTool, -1);
    EXPECT_EQ(alphaAt(spa, {150, 300}), 0);
    EXPECT_EQ(alphaAt(spa, {kW - 150, 300}), 0);
}

// Landscape: the same path points around a centre line at x = 512, some of them right beside it.
class WideSpaTest : public SpaTest {
protected:
    WideSpaTest() { window = {1024, 768}; }
};

TEST_F(WideSpaTest, BrushReachesEveryPathPointAndFinishes) {
    ready();
    spa->setTool(2);
    spa->setTool(3);
    driver.advance(2.0);
    finish(kMaskBrush);
    EXPECT_TRUE(spa->toolDone[kMaskBrush]);
}

TEST_F(SpaTest, SeededRunsReplayTheSameWobble) {
    auto lather = [this](uint64_t seed) {
        TearDown();
        SetUp();
        engine::seedRandom(seed);
        ready();
        spa->enableTool(icon(kSoap));
        pick(kSoap);
        moveHeld(kBubblePoints[100]);
        driver.advance(0.45);
        std::vector<float> scales;
        for (Sprite* b : spa->bubbles) scales.push_back(b->scaleX());
        up();
        return scales;
    };
    const std::vector<float> first = lather(7);
    EXPECT_EQ(lather(7), first);
    EXPECT_NE(lather(8), first);
}

// --- picking and putting back ------------------------------------------------------------------

TEST_F(SpaTest, GreyedOrEmptyIconPicksNothingAndPutBackReturns) {
    ready();
    down(icon(kSoap)->position()); // greyed
    EXPECT_EQ(spa->whichTool, -1);
    up();
    pick(kTube);
    moveHeld({300, 700}); // nowhere near a blob
    up();
    EXPECT_EQ(icon(kTube)->opacity(), 0);
    down(icon(kTube)->position()); // empty while it flies back
    EXPECT_EQ(spa->whichTool, -1);
    up();
    driver.advance(kFinish);
    EXPECT_EQ(icon(kTube)->opacity(), kAvailable);
    expectNear(icon(kTube)->position(), slot(kTube));
    EXPECT_EQ(held(kTube)->position(), kParkingPoint);
    pick(kTube);
}

TEST_F(SpaTest, SoapProgressSurvivesPuttingItDown) {
    playUntil(kSoap);
    pick(kSoap);
    moveHeld(kBubblePoints[0]);
    up();
    const int lathered = int(std::count_if(spa->bubbles.begin(), spa->bubbles.end(),
                                           [](Sprite* b) { return b->opacity() == 255; }));
    EXPECT_GT(lathered, 0);
    driver.advance(0.6);
    finishSoap();
    EXPECT_EQ(spa->whichTool, -1);
    EXPECT_TRUE(spa->toolDone[kSoap]);
}

TEST_F(SpaTest, WashStepsStopAboveTen) {
    playUntil(kRinseShower);
    spa->masks[0]->setOpacity(25);
    std::vector<Sprite*> left(spa->bubbles.begin() + 90, spa->bubbles.end()); // left back only
    spray(kRinseShower, left);
    EXPECT_EQ(spa->masks[0]->opacity(), 15);
    EXPECT_EQ(spa->whichTool, kRinseShower); // the right mask is still on
}

TEST_F(SpaTest, CutRefusedDuringCoolDown) {
    playUntil(kNailCutter);
    pick(kNailCutter);
    Sprite* tip = spa->nailLayer(0, 2);
    for (int i = 0; i < 5; ++i)
        workAt(kNailCutter, {10, 10}, tip->position() + Vec2{0, float(i % 2)});
    EXPECT_EQ(tip->opacity(), 175);
    driver.advance(0.3);
    workAt(kNailCutter, {10, 10}, tip->position());
    EXPECT_EQ(tip->opacity(), 95);
}

TEST_F(SpaTest, PolisherTakesFortyTwoMoves) {
    playUntil(kNailPolisher);
    pick(kNailPolisher);
    const engine::Size s = held(kNailPolisher)->contentSize();
    Sprite* coat = spa->nailLayer(0, 3); // finger 1 of the left hand, far from the others
    int movesNeeded = 0;
    while (coat->opacity() > 0 && movesNeeded < 100) {
        workAt(kNailPolisher, {s.width / 3, s.height / 2},
               coat->position() + Vec2{-20, float(movesNeeded % 2)});
        ++movesNeeded;
        if (movesNeeded == 41) {
            EXPECT_EQ(coat->opacity(), 50);
        }
    }
    EXPECT_EQ(movesNeeded, 42);
    size_t particles = spa->children().size();
    workAt(kNailPolisher, {s.width / 3, s.height / 2}, coat->position());
    EXPECT_EQ(coat->opacity(), 0);
    EXPECT_EQ(spa->children().size(), particles); // no second celebration
}

TEST_F(SpaTest, ToolsMirrorAcrossTheCentreLine) {
    // The brush is mirrored left of the centre line, the polisher and the cutter right of it.
    auto sides = [this](int tool, float leftScale) {
        SCOPED_TRACE(tool);
        pick(tool);
        moveHeld({200, 600});
        EXPECT_EQ(held(tool)->scaleX(), leftScale);
        moveHeld({560, 600});
        EXPECT_EQ(held(tool)->scaleX(), -leftScale);
    };
    ready();
    spa->setTool(2);
    spa->setTool(3);
    driver.advance(2.0);
    sides(kMaskBrush, -1);
    // The bristles sit 30 units inside the far end of the picture, on either side.
    const float w = held(kMaskBrush)->contentSize().width;
    for (Vec2 p : {Vec2{150, 400}, Vec2{600, 400}}) {
        brushAt(p);
        expectNear(spa->brush->position(), p, 0.05f);
        EXPECT_NEAR(std::abs(p.x - held(kMaskBrush)->position().x), w / 2 - 30, 1.5f);
    }
    up();
    spa->setTool(4);
    driver.advance(2.0);
    sides(kNailPolisher, 1);
    up();
    driver.advance(0.6);
    spa->enableTool(icon(kNailCutter));
    sides(kNailCutter, 1);
    up();
}

// --- exits -------------------------------------------------------------------------------------

TEST_F(SpaTest, NextButtonAndBackKeyIgnoredBeforeListenersAndDuringHolds) {
    driver.advance(1.9);
    tap(spa->nextButton->position());
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_FALSE(spa->handOverStarted);
    driver.advance(0.2);
    spa->setTool(2); // a stage change holds input for 1.5 s
    driver.advance(0.5);
    tap(spa->nextButton->position());
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_FALSE(spa->handOverStarted);
    driver.advance(1.1);
    tap(spa->nextButton->position());
    EXPECT_TRUE(spa->handOverStarted);
    driver.advance(0.6);
    EXPECT_TRUE(sceneHolds<MainView>(engine::Director::instance().runningScene()));
}

TEST_F(SpaTest, ExactlyOneHandOverInTheFinalesLastHalfSecond) {
    ready();
    spa->setTool(5);
    driver.advance(1.6); // input is back, ViewComplete is 0.4 s away
    tap(spa->nextButton->position());
    ASSERT_TRUE(spa->handOverStarted);
    engine::Scene* target = engine::Director::instance().runningScene();
    ASSERT_TRUE(sceneHolds<MainView>(target));
    driver.advance(0.45); // ViewComplete fires during the fade
    EXPECT_EQ(engine::Director::instance().runningScene(), target);
    EXPECT_TRUE(engine::Director::instance().isFading());
    driver.advance(0.2);
    EXPECT_FALSE(engine::Director::instance().isFading());
    EXPECT_EQ(engine::Director::instance().runningScene(), target);
}

TEST_F(SpaTest, HomeYesDuringTheFinaleIsNotUndoneByViewComplete) {
    ready();
    spa->setTool(5);
    driver.advance(1.55); // input is back, ViewComplete is 0.45 s away
    auto* popup = HomeConfirmPopup::create();
    spa->addChild(popup, 150, 2373);
    driver.advance(0.15);
    driver.tap(popup->popupFrame->convertToWorldSpace(popup->yesButton->position()));
    driver.advance(0.25); // the popup's fade to the title runs when ViewComplete comes
    driver.advance(1.5);
    EXPECT_TRUE(sceneHolds<MainScreen>(engine::Director::instance().runningScene()));
}

TEST_F(SpaTest, BackKeyTwiceLeavesOnceForTheLevelScreen) {
    ready();
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_TRUE(spa->handOverStarted);
    EXPECT_GT(spa->background->numberOfRunningActions(), 0u); // the 2.0 s guard
    engine::Scene* target = engine::Director::instance().runningScene();
    EXPECT_TRUE(sceneHolds<LevelScreen>(target));
    driver.key(engine::kKeyBack);
    driver.advance(0.7);
    EXPECT_EQ(engine::Director::instance().runningScene(), target);
}

} // namespace
} // namespace spa_test
