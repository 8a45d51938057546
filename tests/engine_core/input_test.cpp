// Touch and key dispatch: order, claiming, swallowing, the off switch, changes during dispatch.
#include "fixture.h"

#include <string>
#include <vector>

namespace core_test {
namespace {

// Feeds touches and keys through the frame driver to the event dispatcher and checks who hears
// what, in which order. The fixture runs an empty scene, and a helper puts logging touch listeners
// on nodes at chosen z-orders, so the expected log spells out the dispatch order. Input queued on
// the driver reaches listeners when a frame is stepped; a tap needs no extra step. Later tests
// cover the off switch, the life of a touch, view coordinates, and nodes or listeners that change
// while an event is being dispatched.
class Input : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The base set-up has to come first: it starts the engine and sets the design view that
        // the scene runs on.
        scene = runScene();
    }

    // A node at z-order `z` under `parent` with a touch listener that logs and claims.
    TouchListener* listen(Node* parent, int z, const std::string& name, bool claim = true,
                          bool swallow = false) {
        Node* n = Node::create();
        parent->addChild(n, z);
        auto* l = TouchListener::create();
        // The return value is the claim: a listener that returns false here hears neither the
        // moves nor the end of that touch. The name is captured by value because the callback
        // outlives this call.
        l->onBegan = [this, name, claim](Touch*, InputEvent*) {
            log.push_back(name + " began");
            return claim;
        };
        l->onMoved = [this, name](Touch*, InputEvent*) { log.push_back(name + " moved"); };
        l->onEnded = [this, name](Touch*, InputEvent*) { log.push_back(name + " ended"); };
        l->setSwallowTouches(swallow);
        // The listener is tied to the node, so its place in the order comes from the node's
        // position in the scene tree, not from the order of registration.
        EventDispatcher::instance().addListener(l, n);
        return l;
    }

    Scene* scene = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(Input, TouchesGoFrontToBackToClaimers) {
    listen(scene, 0, "back");
    // The panel has no listener itself but lifts its children: at z 5 it puts even its child at -1
    // in front of "middle" at z 1. The order is therefore front, under panel, middle, back, and
    // "middle" drops out after its began because it declines.
    Node* panel = Node::create();
    scene->addChild(panel, 5);
    listen(panel, -1, "under panel");
    listen(scene, 1, "middle", false); // declines
    listen(panel, 0, "front");
    driver.touchDown(1, {10, 10});
    driver.touchMove(1, {20, 20});
    driver.touchUp(1, {20, 20});
    driver.step();
    EXPECT_EQ(log, (Log{"front began", "under panel began", "middle began", "back began",
                        "front moved", "under panel moved", "back moved", "front ended",
                        "under panel ended", "back ended"}));
}

// A listening node draws its children of z 0 and above after itself, so they are in front of
// it; those below 0 are behind it.
TEST_F(Input, ChildrenAtZeroAreInFrontOfTheirListeningParent) {
    Node* parent = listen(scene, 0, "parent")->node();
    listen(parent, -1, "child at -1");
    listen(parent, 0, "child at 0");
    driver.touchDown(1, {10, 10});
    driver.step();
    EXPECT_EQ(log, (Log{"child at 0 began", "parent began", "child at -1 began"}));
}

TEST_F(Input, SwallowingHidesTouchesFromListenersBehind) {
    listen(scene, 0, "screen");
    listen(scene, 10, "popup", true, true);
    driver.tap({5, 5});
    EXPECT_EQ(log, (Log{"popup began", "popup ended"}));

    // A swallowing listener that declines lets the touch through.
    log.clear();
    // At z 20 this one is asked first. It returns false, so its swallow flag has no effect and the
    // popup at z 10 still claims the touch and hides it from "screen".
    listen(scene, 20, "declining", false, true);
    driver.tap({5, 5});
    EXPECT_EQ(log, (Log{"declining began", "popup began", "popup ended"}));
}

TEST_F(Input, SwitchedOffDispatcherDropsEventsInsteadOfQueueing) {
    listen(scene, 0, "screen");
    int keys = 0;
    auto* k = KeyListener::create();
    k->onReleased = [&](int, InputEvent*) { ++keys; };
    EventDispatcher::instance().addListener(k, scene);

    // The frame has to be stepped while the dispatcher is off, since queued input is dropped when
    // the frame handles it.
    EventDispatcher::instance().setEnabled(false);
    driver.touchDown(1, {5, 5});
    driver.keyRelease(kKeyBack);
    driver.step();
    EventDispatcher::instance().setEnabled(true);
    driver.touchUp(1, {5, 5}); // its began was dropped: nobody claimed it
    driver.step();
    driver.step();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(keys, 0);

    // Had the earlier input been kept, the log would hold a second began and the key count would
    // be 2. Touch id 1 also has to be usable again after its dropped began.
    driver.tap({5, 5});
    driver.key(kKeyBack);
    driver.step();
    EXPECT_EQ(log, (Log{"screen began", "screen ended"}));
    EXPECT_EQ(keys, 1);
}

// A touch is over once its end arrives, also when that end is dropped because input is off:
// whoever follows the touch can tell that it will hear no more of it.
TEST_F(Input, ATouchIsOverOnceItsEndArrivesDeliveredOrNot) {
    // The counted pointers keep each touch alive after the dispatcher is done with it, so its
    // state can still be read.
    std::vector<Ptr<Touch>> seen;
    TouchListener* l = listen(scene, 0, "screen");
    l->onBegan = [&](Touch* t, InputEvent*) {
        seen.emplace_back(t);
        return true;
    };
    struct Case {
        const char* name;
        bool offAtEnd, cancel;
    };
    for (const Case& c : {Case{"delivered end", false, false}, Case{"dropped end", true, false},
                          Case{"dropped cancel", true, true}}) {
        SCOPED_TRACE(c.name);
        seen.clear();
        driver.touchDown(1, {5, 5});
        driver.step();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0]->isDown());
        // Switched only after the began was delivered, so that just the end or the cancel meets a
        // disabled dispatcher.
        EventDispatcher::instance().setEnabled(!c.offAtEnd);
        if (c.cancel)
            Director::instance().queueTouch(TouchPhase::Cancelled, 1, {5, 5});
        else
            driver.touchUp(1, {5, 5});
        driver.step();
        EventDispatcher::instance().setEnabled(true);
        EXPECT_FALSE(seen[0]->isDown());
    }
    // Forgotten with the scene's touches, or by a new touch with its id.
    for (bool byScene : {true, false}) {
        seen.clear();
        driver.touchDown(1, {5, 5});
        driver.step();
        if (byScene)
            EventDispatcher::instance().clearTouches();
        else
            driver.touchDown(1, {6, 6});
        // In the second round the new touch with id 1 is appended to the list, so the first entry
        // is still the old touch, which must now be over although no end arrived for it.
        driver.step();
        EXPECT_FALSE(seen[0]->isDown()) << byScene;
        driver.touchUp(1, {6, 6});
        driver.step();
    }
}

TEST_F(Input, EveryKeyListenerGetsEveryKeyFrontToBack) {
    Log keys;
    auto keyListener = [&](Node* n, const std::string& name) {
        auto* k = KeyListener::create();
        // Key callbacks return nothing, so a listener in front cannot keep a key from those behind
        // it.
        k->onReleased = [&keys, name](int code, InputEvent* e) {
            keys.push_back(name + " " + std::to_string(code));
            EXPECT_EQ(e->type(), InputEvent::Type::Key);
        };
        EventDispatcher::instance().addListener(k, n);
    };
    Node* overlay = Node::create();
    scene->addChild(overlay, 100);
    keyListener(scene, "screen");
    keyListener(overlay, "overlay");
    driver.keyRelease(kKeyBack);
    driver.step();
    EXPECT_EQ(keys, (Log{"overlay 6", "screen 6"}));
}

TEST_F(Input, TouchLocationsAreInViewCoordinates) {
    // Design y grows upwards and view y downwards, at half scale here: design (100, 1000) becomes
    // x = 100 / 2 = 50 and y = (1024 - 1000) / 2 = 12.
    driver = FrameDriver({384, 512}); // half the design size
    Vec2 start, prev, now, design;
    auto* l = TouchListener::create();
    l->onBegan = [](Touch*, InputEvent*) { return true; };
    l->onMoved = [&](Touch* t, InputEvent*) {
        start = t->startLocationInView();
        prev = t->previousLocationInView();
        now = t->locationInView();
        design = t->location();
    };
    EventDispatcher::instance().addListener(l, scene);
    driver.touchDown(3, {100, 1000});
    // Both moves are handled in one frame, and the second call overwrites the values of the first.
    // The previous location is then that of the first move, (200, 900), which is (100, 62) in the
    // view, and not the start.
    driver.touchMove(3, {200, 900});
    driver.touchMove(3, {300, 800});
    driver.step();
    expectNear(start, {50, 12});
    expectNear(prev, {100, 62});
    expectNear(now, {150, 112});
    expectNear(design, {300, 800});
}

TEST_F(Input, NodeRemovingItselfInItsOwnCallbackIsSafe) {
    Counted* button = createNode<Counted>();
    scene->addChild(button, 5);
    auto* l = TouchListener::create();
    l->onBegan = [button](Touch*, InputEvent* e) {
        EXPECT_EQ(e->currentTarget(), button);
        button->removeFromParent(); // drops the scene's hold and its listeners
        button->setPosition(1, 2);  // still alive until the callback returns
        // The claim is made after the listener is already gone, so no end may follow. The touch
        // still goes on to "behind", as nothing swallowed it.
        return true;
    };
    l->onEnded = [](Touch*, InputEvent*) { ADD_FAILURE() << "removed node got the end"; };
    EventDispatcher::instance().addListener(l, button);
    listen(scene, 0, "behind");
    driver.tap({1, 1});
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(log, (Log{"behind began", "behind ended"}));
}

TEST_F(Input, ListenersAddedOrRemovedDuringDispatch) {
    TouchListener* back = listen(scene, 0, "back");
    // Held here because the test passes the pointer to the dispatcher again after the listener has
    // been removed.
    Ptr<TouchListener> front(TouchListener::create());
    front->onBegan = [&](Touch*, InputEvent*) {
        log.push_back("front began");
        // "back" is still waiting for its turn with this very touch, and its removal must take
        // effect at once: it gets no began.
        EventDispatcher::instance().removeListener(back);
        listen(scene, 50, "added"); // takes part from the next touch on
        return false;
    };
    Node* n = Node::create();
    scene->addChild(n, 10);
    EventDispatcher::instance().addListener(front.get(), n);
    driver.tap({1, 1});
    EXPECT_EQ(log, (Log{"front began"}));
    log.clear();
    // Without this, the next tap would reach the callback again, which would add yet another
    // listener.
    EventDispatcher::instance().removeListener(front.get());
    EventDispatcher::instance().removeListener(front.get()); // twice: fine
    driver.tap({1, 1});
    EXPECT_EQ(log, (Log{"added began", "added ended"}));
}

TEST_F(Input, ListenersOfNodesOutsideTheRunningSceneGetNothing) {
    Ptr<Node> detached(Node::create());
    // Keeps the listener alive past the clean-up that drops it, so that its registration can be
    // checked at the end.
    Ptr<TouchListener> l(TouchListener::create());
    l->onBegan = [&](Touch*, InputEvent*) {
        log.push_back("detached");
        return true;
    };
    EventDispatcher::instance().addListener(l.get(), detached.get());
    driver.tap({1, 1});
    scene->addChild(detached.get());
    detached->removeFromParent(false); // without clean-up: listener kept, node not running
    driver.tap({1, 1});
    EXPECT_TRUE(log.empty());
    // Adding the node back is enough for touches to arrive again; the listener is not registered a
    // second time.
    scene->addChild(detached.get());
    driver.tap({1, 1});
    EXPECT_EQ(log, (Log{"detached"}));
    detached->removeFromParent(); // with clean-up: listener gone
    EXPECT_FALSE(l->isRegistered());
}

} // namespace
} // namespace core_test
