// Misuse the engine refuses: each names the classes involved and what to do, is ignored, is
// logged once per kind in the release mode and aborts in the sanitizer build's mode.
#include "fixture.h"

#include "engine/engine_state.h"

#include <functional>

namespace core_test {
namespace {

// Gives the running scene a child whose class name the director's messages print in parentheses,
// as in Scene(Probe); the childless scene handed to the second runScene() prints as plain Scene.
struct Probe : Layer {};

// Its destructor releases it once more, below zero; the count it sees after that is kept.
struct SelfReleasing : Ref {
    // Static, so it can still be read once the object is gone; -1 means that no destructor has
    // stored a count yet.
    static inline int countAfter = -1;
    // The case calls release() on a new object, which takes the count from 1 to 0 and starts this
    // destructor. The release() here is then the one refused: the count must stay 0, where an
    // unguarded one would go below zero.
    ~SelfReleasing() override {
        release();
        countAfter = int(referenceCount());
    }
};

// Each case starts from the small tree that SetUp() builds, and its check compares that tree with
// how it stood before the misuse.
class Misuse : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        child = Node::create();
        other = createNode<Counted>();
        layer = Layer::create();
        scene->addChild(createNode<Probe>());
        // child now has scene as its parent, so layer->addChild(child) meets a node already in a
        // tree and child->addChild(scene) would close a loop. other and layer stay outside the
        // tree.
        scene->addChild(child);
        // Keeps an action running on child, so that running the same one on other is a second run;
        // its target must remain child.
        moving = child->runAction(MoveBy::create(1, {10, 0}));
    }

    // ignored() is asked after the misuse and returns true if nothing changed; message is the full
    // expected text, without the prefix seen in abort mode.
    struct Case {
        const char* name;
        std::function<void()> misuse;
        std::function<bool()> ignored;
        const char* message;
    };
    // The lambdas capture the fixture and read its pointers when called, so the list must be used
    // while the fixture is alive and after SetUp().
    std::vector<Case> cases() {
        return {
            {"second runScene", [this] { Director::instance().runScene(Scene::create()); },
             [this] { return Director::instance().runningScene() == scene; },
             "cannot run scene Scene: scene Scene(Probe) is already running; use replaceScene() "
             "to change scenes"},
            {"action already running", [this] { other->runAction(moving); },
             [this] { return other->numberOfRunningActions() == 0 && moving->target() == child; },
             "cannot run action MoveBy on Counted: it is already running on Node; create a new "
             "action for each run"},
            {"null list member", [this] { list.pushBack(nullptr); },
             [this] { return list.size() == 0; },
             "cannot push nullptr onto a RefList<Node>: it holds objects only; check the result "
             "of the factory before adding it"},
            {"child with a parent", [this] { layer->addChild(child); },
             [this] { return child->parent() == scene && layer->children().empty(); },
             "cannot add child Node to Layer: it already has parent Scene; call "
             "removeFromParent() on it first"},
            {"running nullptr", [] { Director::instance().runScene(nullptr); },
             [this] { return Director::instance().runningScene() == scene; },
             "cannot run scene nullptr: runScene() needs a scene; check the result of the "
             "scene's factory before running it"},
            {"replacing with nullptr", [] { Director::instance().replaceScene(nullptr, 1); },
             [this] {
                 // The old scene must still run, and the one-second change asked for must not have
                 // begun either.
                 return Director::instance().runningScene() == scene &&
                        !Director::instance().isFading();
             },
             "cannot replace scene Scene(Probe) with nullptr: replaceScene() needs a scene; check "
             "the result of the scene's factory before replacing"},
            {"null list member inserted", [this] { list.insert(0, nullptr); },
             [this] { return list.size() == 0; },
             "cannot insert nullptr into a RefList<Node>: it holds objects only; check the "
             "result of the factory before adding it"},
            {"ancestor as child", [this] { child->addChild(scene); },
             [this] { return scene->parent() == nullptr && child->children().empty(); },
             "cannot add child Scene to Node: the child is an ancestor of Node, and the tree "
             "would loop; add it to a node outside its own subtree"},
            {"itself as child", [this] { layer->addChild(layer); },
             [this] { return layer->parent() == nullptr && layer->children().empty(); },
             "cannot add Layer as a child of itself: the tree would loop; add it to another "
             "node"},
            {"release below zero", [] { (new SelfReleasing)->release(); },
             [] { return SelfReleasing::countAfter == 0; },
             "cannot release SelfReleasing: it has no references left and is being destroyed; "
             "release only the references you retained or created"},
            {"resetAll during a frame step",
             [this] {
                 // The delay of 0 makes the callback run inside the driver.step() below, so
                 // resetAll() is called in the middle of a frame. Called directly from the test it
                 // would be between frames, where it is allowed.
                 scene->scheduleOnce([](float) { resetAll(); }, "reset", 0);
                 driver.step();
             },
             [this] { return Director::instance().runningScene() == scene; },
             "cannot reset the engine during a frame step: the scenes and the scheduler are in "
             "use; call resetAll() between frames, after Director::step() returns"},
            {"director reset during a frame step",
             [this] {
                 // The same route for the director's own reset(), which has a separate guard and
                 // message.
                 scene->scheduleOnce([](float) { Director::instance().reset(); }, "reset", 0);
                 driver.step();
             },
             [this] { return Director::instance().runningScene() == scene; },
             "cannot reset the director during its frame step: scene Scene(Probe) is in use; "
             "call reset() between frames, after step() returns"},
        };
    }

    Scene* scene = nullptr;
    Node* child = nullptr;
    Counted* other = nullptr;
    Layer* layer = nullptr;
    Action* moving = nullptr;
    // Stays empty throughout: both null cases, pushBack() and insert(), expect size 0 afterwards.
    RefList<Node> list;
};

TEST_F(Misuse, IsIgnoredAndLoggedOncePerKindNamingTheClasses) {
    MisuseLog log;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's line, so the comparison below sees this case alone.
        log.lines.clear();
        c.misuse();
        // The repeat proves the once-per-kind rule: two calls must leave exactly one line, and the
        // state must be unchanged after both.
        c.misuse();
        EXPECT_TRUE(c.ignored());
        EXPECT_EQ(log.lines, std::vector<std::string>{c.message});
    }
}

TEST_F(Misuse, AbortsWithItsMessageInTheSanitizerMode) {
    // In this style the child process runs the test again from its start up to the death
    // statement, so the abort mode has to be set before the loop for the child to have it too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setMisuseMode(MisuseMode::Abort);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The message up to its first parenthesis, which the pattern would read as a group.
        const std::string m = c.message;
        // The text only has to occur somewhere in the error output, so a shortened message is
        // enough: the second runScene case is matched up to "scene Scene". Without a parenthesis
        // find() returns npos and substr() keeps the whole message.
        EXPECT_DEATH(c.misuse(), "engine: misuse: " + m.substr(0, m.find('(')));
    }
}

} // namespace
} // namespace core_test
