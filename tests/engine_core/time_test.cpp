// Timers, pause, the input hold pattern, and scene changes with and without a fade.
#include "fixture.h"

#include "engine/observer.h"
#include "engine/scheduler.h"

#include <vector>

namespace core_test {
namespace {

using Time = EngineTest;

TEST_F(Time, RepeatingTimerWithFirstDelayAndCount) {
    Scene* scene = runScene();
    std::vector<uint64_t> fired;
    scene->schedule([&](float) { fired.push_back(driver.frames() + 1); }, "tick", 1.0f, 2, 0.5f);
    driver.advance(5);
    EXPECT_EQ(fired, (std::vector<uint64_t>{30, 90, 150})); // 0.5 s, then every 1.0 s, 3 calls
    EXPECT_FALSE(scene->isScheduled("tick"));

    // Every-frame timer and per-frame update.
    struct Updating : Node {
        int updates = 0;
        void update(float dt) override {
            ++updates;
            EXPECT_NEAR(dt, 1.0 / 60, 1e-6);
        }
    };
    auto* u = createNode<Updating>();
    scene->addChild(u);
    u->scheduleUpdate();
    int frames = 0;
    u->schedule([&](float) { ++frames; }, "each");
    driver.steps(10);
    EXPECT_EQ(u->updates, 10);
    EXPECT_EQ(frames, 10);
    u->unscheduleUpdate();
    u->unschedule("each");
    u->unschedule("never scheduled");
    driver.steps(10);
    EXPECT_EQ(u->updates, 10);
    EXPECT_EQ(frames, 10);

    // A first delay, then every frame: one call per frame, also in the frame the delay ends.
    std::vector<uint64_t> late;
    const uint64_t start = driver.frames();
    u->schedule([&](float) { late.push_back(driver.frames() + 1 - start); }, "late", 0, 2, 0.1f);
    driver.steps(10);
    EXPECT_EQ(late, (std::vector<uint64_t>{6, 7, 8}));
}

// An interval shorter than a frame keeps its leftover time: 0.025 s timers fire 40 times a
// second, twice in some frames and once in others, not once every second frame.
TEST_F(Time, RepeatingTimerKeepsItsLeftoverTime) {
    Scene* scene = runScene();
    driver.step();
    int fired = 0;
    scene->schedule([&](float) { ++fired; }, "fast", 0.025f);
    driver.steps(60);
    EXPECT_EQ(fired, 40);
}

// The screens' input hold: off now, back on `seconds` after the latest call.
struct Screen : Layer {
    void holdTouchOff(float seconds) {
        EventDispatcher::instance().setEnabled(false);
        unschedule("enable");
        scheduleOnce([](float) { EventDispatcher::instance().setEnabled(true); }, "enable",
                     seconds);
    }
};

TEST_F(Time, OneShotCancelledAndScheduledAgain) {
    auto* screen = createNode<Screen>();
    Scene* scene = runScene();
    scene->addChild(screen);
    screen->holdTouchOff(0.5f);
    screen->scheduleOnce([screen](float) { screen->holdTouchOff(0.5f); }, "second", 0.3f);
    driver.steps(47);
    EXPECT_FALSE(EventDispatcher::instance().isEnabled()); // not back at 0.5 s
    driver.step();
    EXPECT_TRUE(EventDispatcher::instance().isEnabled()); // 0.8 s after the first hold
}

TEST_F(Time, TimersOfANodeStartWhenItEntersTheRunningScene) {
    Scene* scene = runScene();
    Node* late = Node::create();
    Ptr<Node> keep(late); // nothing else holds it before it is added
    int fired = 0;
    late->scheduleOnce([&](float) { ++fired; }, "once", 1.0f);
    driver.advance(2);
    EXPECT_EQ(fired, 0);
    scene->addChild(late);
    driver.steps(59);
    EXPECT_EQ(fired, 0);
    driver.step();
    EXPECT_EQ(fired, 1);

    // A node added from a timer during a frame counts from the next frame.
    Ptr<Node> inner(Node::create());
    int innerFired = 0;
    inner->scheduleOnce([&](float) { ++innerFired; }, "once", 0.5f);
    late->scheduleOnce([&](float) { scene->addChild(inner.get()); }, "add", 0);
    driver.step(); // added here
    driver.steps(29);
    EXPECT_EQ(innerFired, 0);
    driver.step();
    EXPECT_EQ(innerFired, 1);
}

TEST_F(Time, PauseStopsTimersAndActionsResumeContinues) {
    Scene* scene = runScene();
    int fired = 0;
    scene->scheduleOnce([&](float) { ++fired; }, "once", 1.0f);
    scene->runAction(MoveTo::create(1, {60, 0}));
    driver.steps(30);
    Director::instance().pause();
    driver.steps(120);
    EXPECT_EQ(fired, 0);
    expectNear(scene->position(), {30, 0}, 1e-2f);
    Director::instance().resume();
    driver.steps(30);
    EXPECT_EQ(fired, 1);
    expectNear(scene->position(), {60, 0});
}

TEST_F(Time, NodeRemovedByItsOwnTimerStaysAliveThroughTheCall) {
    Scene* scene = runScene();
    Counted* n = createNode<Counted>();
    scene->addChild(n);
    n->scheduleOnce(
        [n](float) {
            n->removeFromParent();
            n->setPosition(1, 1); // still alive while its callback runs
        },
        "bye", 0.1f);
    driver.steps(6);
    EXPECT_EQ(Counted::live, 0);
}

struct SceneProbe : Scene {
    static inline int live = 0;
    static inline int entered = 0;
    int timerFrame = -1;
    SceneProbe() { ++live; }
    ~SceneProbe() override { --live; }
    void onEnter() override {
        Scene::onEnter();
        ++entered;
    }
};

TEST_F(Time, FadeTransition) {
    Director& d = Director::instance();
    auto* a = createNode<SceneProbe>();
    d.runScene(a);
    auto* b = createNode<SceneProbe>();
    int bFired = -1;
    b->scheduleOnce([&](float) { bFired = static_cast<int>(driver.frames()) + 1; }, "t", 0.5f);
    bool touched = false;
    auto* l = TouchListener::create();
    l->onBegan = [&](Touch*, InputEvent*) { return touched = true; };
    EventDispatcher::instance().addListener(l, b);

    d.replaceScene(b, 1.0f); // applied at the end of the next frame
    driver.step();
    EXPECT_EQ(d.runningScene(), b);
    EXPECT_EQ(d.outgoingScene(), a);
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(EventDispatcher::instance().isEnabled());

    driver.steps(15); // 0.25 s into the fade: old scene, half black
    TransitionState s = d.transition();
    EXPECT_EQ(s.scene, a);
    EXPECT_NEAR(s.blackness, 0.5f, 1e-3);
    driver.steps(30); // 0.75 s: new scene, half black
    s = d.transition();
    EXPECT_EQ(s.scene, b);
    EXPECT_NEAR(s.blackness, 0.5f, 1e-3);
    EXPECT_EQ(bFired, 31); // its timer counted from the start of the fade

    driver.touchDown(0, {10, 10}); // input is off during the fade: dropped
    driver.step();
    EXPECT_FALSE(touched);
    driver.steps(13);
    EXPECT_EQ(SceneProbe::live, 2);
    driver.step(); // 1.0 s: the fade ends, the old scene goes
    EXPECT_EQ(SceneProbe::live, 1);
    EXPECT_FALSE(d.isFading());
    EXPECT_TRUE(EventDispatcher::instance().isEnabled());
    EXPECT_EQ(d.transition().scene, b);
    EXPECT_EQ(d.transition().blackness, 0);
}

TEST_F(Time, RepeatedReplaceRequestsLeaveOneScene) {
    Director& d = Director::instance();
    SceneProbe::entered = 0;
    d.runScene(createNode<SceneProbe>());
    // Two requests in one frame: only the later one enters.
    d.replaceScene(createNode<SceneProbe>(), 0.5f);
    auto* last = createNode<SceneProbe>();
    d.replaceScene(last, 0.5f);
    driver.step();
    EXPECT_EQ(SceneProbe::entered, 2);
    // A request during the fade ends it and starts a new one.
    driver.steps(10);
    auto* final = createNode<SceneProbe>();
    d.replaceScene(final, 0);
    driver.step();
    EXPECT_EQ(d.runningScene(), final);
    EXPECT_FALSE(d.isFading());
    EXPECT_TRUE(EventDispatcher::instance().isEnabled());
    driver.step();
    EXPECT_EQ(SceneProbe::live, 1);
    (void)last;
}

TEST_F(Time, ReplaceWithoutFadeAndEnd) {
    Director& d = Director::instance();
    std::vector<std::string> trace;
    observer().sceneRun = [&](Scene*) { trace.push_back("run"); };
    observer().sceneReplace = [&](Scene*, float f) {
        trace.push_back("replace " + std::to_string(f));
    };
    observer().engineEnded = [&] { trace.push_back("end"); };
    d.runScene(createNode<SceneProbe>());
    auto* next = createNode<SceneProbe>();
    d.replaceScene(next, -3); // negative: no fade
    driver.step();
    EXPECT_EQ(d.runningScene(), next);
    EXPECT_EQ(SceneProbe::live, 1);
    d.end();
    EXPECT_TRUE(d.hasEnded());
    EXPECT_EQ(SceneProbe::live, 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"run", "replace 0.000000", "end"}));
    observer() = {};
}

} // namespace
} // namespace core_test
