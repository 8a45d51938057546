// Misuse the engine refuses: each names the classes involved and what to do, is ignored, is
// logged once per kind in the release mode and aborts in the sanitizer build's mode.
#include "fixture.h"

#include <functional>

namespace core_test {
namespace {

// Commits each kind of refused misuse on purpose and checks the engine's answer in both modes.
// SetUp builds the state that the mistakes need, and cases() pairs each mistake with a test that
// nothing changed and with the exact message. One test repeats each mistake in log-once mode and
// expects a single line; the other expects the process to die with the message.
struct Probe : Layer {};

class Misuse : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        child = Node::create();
        other = createNode<Counted>();
        layer = Layer::create();
        // The expected text for a second runScene names the running scene as Scene(Probe), so this
        // layer has to be in it.
        scene->addChild(createNode<Probe>());
        scene->addChild(child);
        // The action has to be running on `child` for the attempt to run it on `other` to count as
        // misuse.
        moving = child->runAction(MoveBy::create(1, {10, 0}));
    }

    struct Case {
        const char* name;
        std::function<void()> misuse;
        std::function<bool()> ignored;
        const char* message;
    };
    // The lambdas capture `this` and read the fields when called, so the list must not outlive the
    // fixture.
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
        };
    }

    Scene* scene = nullptr;
    Node* child = nullptr;
    Counted* other = nullptr;
    Layer* layer = nullptr;
    Action* moving = nullptr;
    RefList<Node> list;
};

TEST_F(Misuse, IsIgnoredAndLoggedOncePerKindNamingTheClasses) {
    MisuseLog log;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Clearing per case shows that one kind being logged does not silence the next.
        log.lines.clear();
        c.misuse();
        c.misuse();
        EXPECT_TRUE(c.ignored());
        EXPECT_EQ(log.lines, std::vector<std::string>{c.message});
    }
}

TEST_F(Misuse, AbortsWithItsMessageInTheSanitizerMode) {
    // In this style the child process starts the test program afresh and runs the test up to the
    // death statement, SetUp included.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setMisuseMode(MisuseMode::Abort);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The message up to its first parenthesis, which the pattern would read as a group.
        const std::string m = c.message;
        // Where a message has no parenthesis, find gives npos and substr keeps the whole text.
        EXPECT_DEATH(c.misuse(), "engine: misuse: " + m.substr(0, m.find('(')));
    }
}

} // namespace
} // namespace core_test
