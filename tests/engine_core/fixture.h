// Shared set-up: a fresh engine with a 768 x 1024 design on a window of the same size, and a
// running scene; everything is released between tests so LeakSanitizer sees each one.
#pragma once

#include "tests/support/engine_support.h"

#include "engine/action.h"
#include "engine/check.h"
#include "engine/director.h"
#include "engine/frame_driver.h"
#include "engine/input.h"
#include "engine/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core_test {

using namespace engine;
using test_support::expectNear;

class EngineTest : public test_support::FreshEngine {
protected:
    void SetUp() override {
        test_support::startEngine({768, 1024});
        test_support::setDesignView({768, 1024});
    }

    // Runs a new empty scene and returns it.
    Scene* runScene() {
        Scene* s = Scene::create();
        Director::instance().runScene(s);
        return s;
    }
    FrameDriver driver{{768, 1024}};
};

// For its lifetime misuse is logged once per kind, as in the release build, into `lines`
// instead of aborting; then the build's mode is back (as after any test: FreshEngine).
struct MisuseLog {
    MisuseLog() {
        setMisuseMode(MisuseMode::LogOnce);
        setLogSink([this](std::string_view tag, std::string_view line) {
            if (tag == "engine") lines.emplace_back(line);
        });
    }
    ~MisuseLog() {
        setLogSink({});
        resetMisuseChecks();
    }
    MisuseLog(const MisuseLog&) = delete;
    MisuseLog& operator=(const MisuseLog&) = delete;
    std::vector<std::string> lines;
};

// Counts live instances, to see that scenes and nodes are released.
struct Counted : Node {
    static inline int live = 0;
    Counted() { ++live; }
    ~Counted() override { --live; }
};

} // namespace core_test
