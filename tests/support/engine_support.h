// Test support on the engine alone (the engine tests use it too): a fixture base that starts and
// ends every test on a fresh engine, the view the runner makes, touches given in a node's own
// coordinates, and comparisons of points.
#pragma once

#include "engine/director.h"
#include "engine/engine_state.h"
#include "engine/frame_driver.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

inline void expectNear(engine::Vec2 got, engine::Vec2 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

// Every test starts on the engine as a fresh process has it and leaves it so, whatever it set
// (engine::resetAll, engine/engine_state.h): fixtures set up only what they need, and
// LeakSanitizer sees each test on its own.
class FreshEngine : public ::testing::Test {
protected:
    void SetUp() override { engine::resetAll(); }
    void TearDown() override { engine::resetAll(); }
};

// A fresh engine on a window of `window` pixels.
inline void startEngine(engine::Size window) {
    engine::resetAll();
    engine::Director::instance().setWindowSize(window);
}

// The runner's view: `design` units stretched over the whole window.
inline void setDesignView(engine::Size design) {
    engine::View* view = engine::View::create("gameView");
    view->setDesignResolution(design.width, design.height, engine::ResolutionPolicy::ExactFit);
    engine::Director::instance().setView(view);
}

// The picture file a sprite shows ("" for none or for a node that is no sprite).
inline std::string pictureOf(const engine::Node* node) {
    auto* s = dynamic_cast<const engine::Sprite*>(node);
    if (!s || !s->texture()) return "";
    return std::filesystem::path(s->texture()->path()).filename().string();
}

// A point of node n in the coordinates of `space` (the design space when it is null), `offset`
// from n's centre: a button scaled to 0 still owns the single point where its anchor lands, so
// a point a little off it shows that it is gone.
inline engine::Vec2 pointOn(const engine::Node* space, const engine::Node* n,
                            engine::Vec2 offset = {7, 5}) {
    const engine::Size s = n->contentSize();
    const engine::Vec2 w = n->convertToWorldSpace(engine::Vec2{s.width / 2, s.height / 2} + offset);
    return space ? space->convertToNodeSpace(w) : w;
}

// Finger 0 at points of `space`'s own coordinates (the design space when it is null), as that
// node's handlers see them; each call is delivered in a frame of its own.
struct Touches {
    engine::FrameDriver& driver;
    const engine::Node* space = nullptr;

    engine::Vec2 world(engine::Vec2 p) const { return space ? space->convertToWorldSpace(p) : p; }
    void down(engine::Vec2 p) const {
        driver.touchDown(0, world(p));
        driver.step();
    }
    void move(engine::Vec2 p) const {
        driver.touchMove(0, world(p));
        driver.step();
    }
    // Several moves delivered in one frame.
    void moves(const std::vector<engine::Vec2>& ps) const {
        for (engine::Vec2 p : ps) driver.touchMove(0, world(p));
        driver.step();
    }
    void up(engine::Vec2 p) const {
        driver.touchUp(0, world(p));
        driver.step();
    }
    // Down and up at the point p marks when the finger comes down (the tap may take `space`
    // away), then `after` seconds more.
    void tap(engine::Vec2 p, double after = 0) const {
        const engine::Vec2 w = world(p);
        driver.touchDown(0, w);
        driver.step();
        driver.touchUp(0, w);
        driver.step();
        driver.advance(after);
    }
};

} // namespace test_support
