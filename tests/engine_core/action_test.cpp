// Action values at given times. One frame is 1/60 s; the scene runs, so actions step.
#include "fixture.h"

#include <cmath>
#include <vector>

namespace core_test {
namespace {

// Runs engine actions on one node in a running scene and checks the values they give after a
// chosen number of frames. A test starts an action with runAction, lets the frame driver step,
// then reads position, rotation, opacity, scale or frame back from the node. Thirty steps are half
// a second, so an action of one second is seen at its middle and again at its end. The count of
// running actions tells whether a finished action has left the node.
class Actions : public EngineTest {
protected:
    // The base call comes first because it starts the engine that runScene needs. The scene has to
    // be running, since actions on a node outside it do not advance.
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(Actions, MoveJumpAndScaleAtHalfTime) {
    // `half` is the expected position after 30 frames and `end` after 60, both for a node that
    // starts at (0, 0).
    struct Case {
        const char* name;
        Action* (*make)();
        Vec2 half, end;
    };
    const Case cases[] = {
        {"move-to",
         []() -> Action* {
             return MoveTo::create(1, {100, 200});
         },
         {50, 100},
         {100, 200}},
        {"move-by",
         []() -> Action* {
             return MoveBy::create(1, {100, -20});
         },
         {50, -10},
         {100, -20}},
        {"jump height 0 is a straight move",
         []() -> Action* {
             return JumpTo::create(1, {100, 200}, 0, 1);
         },
         {50, 100},
         {100, 200}},
        {"jump top of the arc",
         []() -> Action* {
             // One jump of height 40 peaks at half time, so y is 40 there while x is halfway at
             // 50.
             return JumpTo::create(1, {100, 0}, 40, 1);
         },
         {50, 40},
         {100, 0}},
        {"ease back out overshoots",
         []() -> Action* {
             // At half time the eased progress is 0.25 * (2.70158 * -0.5 + 1.70158) + 1 =
             // 1.0876975, which puts x at 108.76975, beyond the target.
             return EaseBackOut::create(MoveTo::create(1, {100, 0}));
         },
         {108.76975f, 0},
         {100, 0}},
        {"ease back in pulls back first",
         []() -> Action* {
             return EaseBackIn::create(MoveTo::create(1, {100, 0}));
         },
         {-8.76975f, 0},
         {100, 0}},
        {"eased sequence overshoots in its last part",
         []() -> Action* {
             // Progress 1.0877 lies past the end of the whole sequence, so the last part must
             // extrapolate: its own progress is (1.0877 - 0.5) / 0.5 = 1.1754, and 50 + 50 *
             // 1.1754 gives 108.77.
             return EaseBackOut::create(
                 Sequence::create({MoveTo::create(0.5f, {50, 0}), MoveTo::create(0.5f, {100, 0})}));
         },
         {108.76975f, 0},
         {100, 0}},
        {"eased sequence starting with an instant part",
         []() -> Action* {
             // Eased progress is negative here, about -0.0877, yet the instant move to 100 must
             // already have been applied. The second part then runs backwards from it: 100 + 100 *
             // 0.0877 = 108.77.
             return EaseBackIn::create(
                 Sequence::create({MoveTo::create(0, {100, 0}), MoveTo::create(1, {0, 0})}));
         },
         {108.76975f, 0},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one node, so leftovers of a failed case are cleared and the start
        // position is reset; the relative moves depend on it.
        node->stopAllActions();
        node->setPosition(0, 0);
        node->runAction(c.make());
        driver.steps(30);
        expectNear(node->position(), c.half, 1e-2f);
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        driver.steps(30);
        expectNear(node->position(), c.end, 1e-3f);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

TEST_F(Actions, EasingFormulas) {
    EXPECT_NEAR(EaseBackIn::ease(0.5), 0.25 * (2.70158 * 0.5 - 1.70158), 1e-9);
    EXPECT_NEAR(EaseBackOut::ease(0.5), 0.25 * (2.70158 * -0.5 + 1.70158) + 1, 1e-9);
    EXPECT_NEAR(EaseBackIn::ease(1), 1, 1e-9);
    EXPECT_NEAR(EaseBackOut::ease(0), 0, 1e-9);
}

TEST_F(Actions, RotateToTurnsTheShorterWay) {
    struct Case {
        float from, to, half;
    };
    // The turn starts from the current angle reduced by whole turns: 720 counts as 0, so halfway
    // to 30 is 15. From 350 to 10 the way is +20, passing 360; from 10 to 350 it is -20, passing
    // 0. A half turn goes in the positive direction for both 180 and -180.
    const Case cases[] = {{350, 10, 360}, {10, 350, 0},      {0, 180, 90},
                          {0, -180, 90},  {-170, 170, -180}, {720, 30, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        node->setRotation(c.from);
        node->runAction(RotateTo::create(1, c.to));
        driver.steps(30);
        EXPECT_NEAR(node->rotation(), c.half, 1e-3);
        driver.steps(30);
        // The final angle may differ from the target by whole turns, for example 370 for a target
        // of 10, so the difference is taken modulo 360.
        EXPECT_NEAR(std::remainder(node->rotation() - c.to, 360.0f), 0, 1e-3);
    }
}

TEST_F(Actions, StackedMoveBysAddUpAndLastStartedWins) {
    node->setPosition(10, 10);
    node->runAction(MoveBy::create(1, {100, 0}));
    node->runAction(MoveBy::create(0.5f, {0, 50}));
    // Both relative moves are finished by now, and neither has overwritten the other: 10 + 100 and
    // 10 + 50.
    driver.steps(60);
    expectNear(node->position(), {110, 60});

    // Two absolute movers: the one started last sets the final value each frame.
    node->runAction(MoveTo::create(1, {0, 0}));
    node->runAction(MoveTo::create(1, {200, 200}));
    driver.steps(60);
    expectNear(node->position(), {200, 200});
}

TEST_F(Actions, FadeTintAndScale) {
    node->runAction(FadeTo::create(1, 55));
    node->runAction(TintTo::create(1, 155, 255, 1));
    node->runAction(ScaleTo::create(1, 3));
    driver.steps(30);
    EXPECT_EQ(node->opacity(), 155);
    // Each channel is halfway from 255: to 155 gives 205, to 255 stays, and to 1 gives 128.
    EXPECT_EQ(node->color(), (Color3{205, 255, 128}));
    EXPECT_FLOAT_EQ(node->scaleX(), 2);
    EXPECT_FLOAT_EQ(node->scaleY(), 2);
    driver.steps(30);
    EXPECT_EQ(node->opacity(), 55);
    EXPECT_FLOAT_EQ(node->scaleX(), 3);
    // A zero duration reaches its target in a single step, here with separate x and y scales.
    node->runAction(ScaleTo::create(0, 0.5f, 4));
    driver.step();
    EXPECT_FLOAT_EQ(node->scaleX(), 0.5f);
    EXPECT_FLOAT_EQ(node->scaleY(), 4);
}

TEST_F(Actions, SequenceRunsInstantPartsAtTheirTime) {
    std::vector<std::pair<int, uint64_t>> calls; // (which, frame)
    auto mark = [&](int which) {
        return CallBack::create([&calls, which, this] {
            calls.push_back({which, driver.frames()});
        });
    };
    // Instant parts add no time, so the total is 0.5 + 0.25 = 0.75 s. Place and marks 2 and 3 all
    // run in the frame that ends the delay, before the move starts from (7, 8).
    Action* seq = Sequence::create({mark(1), Delay::create(0.5f), Place::create({7, 8}), mark(2),
                                    mark(3), MoveBy::create(0.25f, {10, 0}), mark(4)});
    EXPECT_NEAR(seq->duration(), 0.75, 1e-6);
    node->runAction(seq);
    driver.steps(30);
    expectNear(node->position(), {7, 8});
    driver.steps(15);
    expectNear(node->position(), {17, 8});
    // steps() counts frames before stepping, so frame N is reported as N - 1.
    const std::vector<std::pair<int, uint64_t>> want{{1, 0}, {2, 29}, {3, 29}, {4, 44}};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// An action started by another action's call-back begins counting in the next frame: on the
// same node, and on a node whose actions are stepped later in the same frame.
TEST_F(Actions, ActionStartedFromACallBackStartsNextFrame) {
    Node* other = Node::create();
    scene->addChild(other);
    Node* self = node;
    node->runAction(Sequence::create({Delay::create(0.5f), CallBack::create([self, other] {
                                          other->runAction(MoveBy::create(1.0f, {60, 0}));
                                          self->runAction(MoveBy::create(1.0f, {0, 60}));
                                      })}));
    other->runAction(Delay::create(10)); // its actions are stepped after `node`'s
    // The call-back fires in the last of these 30 frames. Had the new moves counted that frame
    // too, they would stand at 31 instead of 30 after the next 30.
    driver.steps(30);
    driver.steps(30);
    expectNear(other->position(), {30, 0});
    expectNear(node->position(), {0, 30});
    driver.steps(30);
    expectNear(other->position(), {60, 0});
    expectNear(node->position(), {0, 60});
}

TEST_F(Actions, ParallelLastsAsLongAsItsLongestPart) {
    int called = 0;
    Action* p = Parallel::create({MoveTo::create(1, {100, 0}), FadeTo::create(0.5f, 0),
                                  CallBack::create([&] { ++called; })});
    EXPECT_NEAR(p->duration(), 1, 1e-6);
    node->runAction(p);
    // The instant part fires in the first step, and must not fire again when the longer parts end.
    driver.step();
    EXPECT_EQ(called, 1);
    driver.steps(29);
    EXPECT_EQ(node->opacity(), 0);
    expectNear(node->position(), {50, 0}, 1e-2f);
    driver.steps(30);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(called, 1);
}

TEST_F(Actions, RepeatCounts) {
    int count = 0;
    auto tick = [&] {
        return Sequence::create({Delay::create(0.1f), CallBack::create([&] { ++count; })});
    };
    node->runAction(Repeat::create(tick(), 3));
    driver.steps(60);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    count = 0;
    node->runAction(Repeat::create(CallBack::create([&] { ++count; }), 5)); // instant inner
    // With an inner action that takes no time, all five rounds fit in one step.
    driver.step();
    EXPECT_EQ(count, 5);

    count = 0;
    node->runAction(RepeatForever::create(tick()));
    driver.steps(60);
    // A round of 0.1 s is 6 frames, giving 10 rounds in 60. Losing one frame per round would leave
    // 8.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->stopAllActions();

    // The title's rocking: in effect for ever, and still exact after many rounds.
    node->setRotation(0);
    node->runAction(Repeat::create(
        Sequence::create({RotateTo::create(1, -3), RotateTo::create(1, 3)}), 4294967295u));
    // Each round takes 120 frames and ends at 3, so 30 frames into the next turn the angle is
    // midway between 3 and -3, at 0.
    driver.steps(60 * 100 + 30); // 50 rounds, then half of a turn to -3
    EXPECT_NEAR(node->rotation(), 0, 1e-3);
    driver.steps(30);
    EXPECT_NEAR(node->rotation(), -3, 1e-3);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(Actions, BadDurationsAndStops) {
    node->stopAllActions(); // none: fine
    node->stopAction(nullptr);
    node->runAction(nullptr);
    node->runAction(MoveTo::create(-1, {5, 5}));
    node->runAction(MoveTo::create(NAN, {5, 5}));
    node->runAction(Delay::create(INFINITY));
    // One step finishes all three: negative, NaN and infinite durations act as instant, and the
    // moves still reach their target.
    driver.step();
    expectNear(node->position(), {5, 5});
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    node->setPosition(0, 0);
    Action* a = node->runAction(MoveTo::create(1, {100, 0}));
    {
        MisuseLog misuse;
        // The block limits the log-once mode to this call, which could otherwise abort the test.
        // The action keeps its single run on the node.
        node->runAction(a); // already running: ignored
        EXPECT_EQ(misuse.lines.size(), 1u);
    }
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    driver.steps(30);
    node->stopAction(a);
    driver.steps(30);
    // A stopped action leaves the node where it was, halfway, without jumping to the end.
    expectNear(node->position(), {50, 0}, 1e-2f);
}

// Shows frames (plain Refs stand in for pictures).
struct FrameNode : Node {
    Ptr<Ref> frame;
    Ref* displayedFrame() const override { return frame.get(); }
    void setDisplayedFrame(Ref* f) override { frame = f; }
};

TEST_F(Actions, FrameAnimationEndsOnLastFrameOrRestores) {
    // These pointers keep the pictures alive over many frames and both passes of the loop.
    Ptr<Ref> original(Node::create()), f1(Node::create()), f2(Node::create());
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore" : "keep last");
        FrameNode* n = createNode<FrameNode>();
        scene->addChild(n);
        n->setDisplayedFrame(original.get());
        n->runAction(FrameAnimation::create({f1.get(), f2.get()}, 0.1f, restore));
        driver.step();
        EXPECT_EQ(n->frame, f1);
        driver.steps(5); // 0.1 s
        EXPECT_EQ(n->frame, f2);
        // Two pictures of 0.1 s take 12 frames: 1 + 5 + 6. The one shown when the action started
        // comes back if `restore` is set.
        driver.steps(6);
        EXPECT_EQ(n->numberOfRunningActions(), 0u);
        EXPECT_EQ(n->frame, restore ? original : f2);
    }
}

TEST_F(Actions, NodeWaitsForTheRunningSceneAndRemoveSelfCleansUp) {
    Counted* n = createNode<Counted>();
    Ptr<Counted> keep(n); // nothing else holds it before it is added
    n->runAction(Sequence::create({MoveBy::create(1, {60, 0}), RemoveSelf::create()}));
    driver.steps(60); // not in the scene yet: nothing moves
    expectNear(n->position(), {0, 0});
    scene->addChild(n);
    // From here the scene alone owns the node, so RemoveSelf releases it and `n` must not be used
    // after the last steps.
    keep.reset();
    driver.steps(30);
    // The 60 frames spent outside the scene did not count; the move begins from its start once the
    // node is added.
    expectNear(n->position(), {30, 0}, 1e-2f);
    driver.steps(30);
    EXPECT_EQ(Counted::live, 0); // removed from the scene and released
}

} // namespace
} // namespace core_test
