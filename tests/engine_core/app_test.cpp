// Application start-up, the log sink and formatting, the random source.
#include "fixture.h"

#include "engine/application.h"
#include "engine/log.h"
#include "engine/random.h"

#include <string>
#include <vector>

namespace core_test {
namespace {

// Checks application start-up and two services, the log and the random source. TestApp records its
// callbacks in order: run() asks for context attributes, then launches, then loops until the
// director is ended. The launch callback starts a scene and schedules that end itself, so the test
// can return from run(). The log test swaps in its own sink, and the random test replays a seed.
struct TestApp : Application {
    std::vector<std::string> calls;
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        Director::instance().runScene(Scene::create());
        // Without this timer the loop in run() would have nothing to end it.
        Director::instance().runningScene()->scheduleOnce([](float) { Director::instance().end(); },
                                                          "end", 0.5f);
        return true;
    }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    void initContextAttributes() override {
        calls.push_back("attributes");
        setContextAttributes({8, 8, 8, 8, 24, 8});
    }
};

using App = EngineTest;

TEST_F(App, RunLaunchesThenLoopsUntilTheEngineEnds) {
    TestApp app;
    EXPECT_EQ(Application::instance(), &app);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attributes", "launch"}));
    EXPECT_EQ(Application::contextAttributes().depth, 24);
    EXPECT_EQ(Application::contextAttributes().stencil, 8);
    EXPECT_EQ(Director::instance().runningScene(), nullptr);
    // The application object still receives these events after run() has returned.
    driver.enterBackground();
    driver.enterForeground();
    EXPECT_EQ(app.calls.back(), "foreground");
}

TEST_F(App, LogSinkAndFormat) {
    std::vector<std::string> lines;
    setLogSink([&](std::string_view tag, std::string_view line) {
        // The views are copied into strings so that the text outlives the call.
        lines.push_back(std::string(tag) + "|" + std::string(line));
    });
    logf("main", "pos[%d]=Vec2(%0.2f,%0.2f);", 3, 1.5, 2.25);
    std::string longText(1000, 'x');
    log("t", format("%s%d", longText.c_str(), 7));
    // The sink refers to the local `lines`, so it is removed before that goes away.
    setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "main|pos[3]=Vec2(1.50,2.25);");
    EXPECT_EQ(lines[1], "t|" + longText + "7");
}

TEST_F(App, RandomIsSeedable) {
    seedRandom(42);
    std::vector<uint32_t> first;
    for (int i = 0; i < 8; ++i) first.push_back(engine::random());
    seedRandom(42);
    for (uint32_t v : first) EXPECT_EQ(engine::random(), v);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        float f = randomFloat01();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        sum += f;
    }
    // The mean of 10000 uniform values has a standard deviation of about 0.003, so 0.02 leaves
    // ample room.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

} // namespace
} // namespace core_test
