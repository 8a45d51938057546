/*
 * Simulates time and input for the director without waiting on a clock: time passes only through
 * step(), one fixed frame at a call. Touch and key calls just queue events, so callers queue first
 * and then step. Touches in design units are mapped to the view and then take the same path as
 * view ones, while the background and foreground calls go straight to the application.
 */
#include "engine/headless_driver.h"

#include "engine/application.h"
#include "engine/director.h"
#include "engine/input.h"

#include <cmath>

namespace engine {

HeadlessDriver::HeadlessDriver(Size windowPixels) {
    Director::instance().setWindowSize(windowPixels);
}

void HeadlessDriver::step() {
    Director::instance().step(static_cast<float>(kFrameSeconds));
    // Counted after the director returns, so during a frame frames_ holds the number of finished
    // ones.
    ++frames_;
}

void HeadlessDriver::steps(int frames) {
    for (int i = 0; i < frames; ++i) step();
}

void HeadlessDriver::advance(double seconds) {
    // Zero, negative, NaN and infinite times do nothing; casting infinity to an integer below
    // would be undefined.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    // Whole frames; a small tolerance keeps 0.5 s at exactly 30 frames.
    auto frames = static_cast<int64_t>(std::ceil(seconds / kFrameSeconds - 1e-6));
    // 0.02 s is 1.2 frames and gives two steps.
    for (int64_t i = 0; i < frames; ++i) step();
}

static Vec2 toView(Vec2 design) {
    return Director::instance().designToView(design);
}

void HeadlessDriver::touchDown(int id, Vec2 d) {
    touchDownView(id, toView(d));
}
void HeadlessDriver::touchMove(int id, Vec2 d) {
    touchMoveView(id, toView(d));
}
void HeadlessDriver::touchUp(int id, Vec2 d) {
    touchUpView(id, toView(d));
}
void HeadlessDriver::touchCancel(int id, Vec2 d) {
    touchCancelView(id, toView(d));
}

void HeadlessDriver::touchDownView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Began, id, v);
}
void HeadlessDriver::touchMoveView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Moved, id, v);
}
void HeadlessDriver::touchUpView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Ended, id, v);
}
void HeadlessDriver::touchCancelView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Cancelled, id, v);
}

// Takes two frames, so the release is never queued together with its press.
void HeadlessDriver::tap(Vec2 design, int id) {
    touchDown(id, design);
    step();
    touchUp(id, design);
    step();
}

void HeadlessDriver::keyPress(int code) {
    Director::instance().queueKey(code, true);
}
void HeadlessDriver::keyRelease(int code) {
    Director::instance().queueKey(code, false);
}
// Press goes in before release, and no step is taken here.
void HeadlessDriver::key(int code) {
    keyPress(code);
    keyRelease(code);
}

void HeadlessDriver::enterBackground() {
    if (Application* app = Application::instance()) app->applicationDidEnterBackground();
}
void HeadlessDriver::enterForeground() {
    if (Application* app = Application::instance()) app->applicationWillEnterForeground();
}

} // namespace engine
