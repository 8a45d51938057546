/*
 * Drives the director from code: step() passes it one fixed frame time, and touches and keys go
 * into its queue for the next step. Touches in design coordinates are converted and forwarded to
 * the View variants. The director is shared by the whole process, while the frame count belongs to
 * the driver.
 */
#include "engine/frame_driver.h"

#include "engine/application.h"
#include "engine/director.h"
#include "engine/input.h"

#include <cmath>

namespace engine {

FrameDriver::FrameDriver(Size windowPixels) {
    Director::instance().setWindowSize(windowPixels);
}

void FrameDriver::step() {
    Director::instance().step(static_cast<float>(kFrameSeconds));
    ++frames_;
}

void FrameDriver::steps(int frames) {
    for (int i = 0; i < frames; ++i) step();
}

void FrameDriver::advance(double seconds) {
    // The negated test also turns away NaN, which is not greater than 0; infinity would have no
    // frame count.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    // Whole frames; a small tolerance keeps 0.5 s at exactly 30 frames.
    auto frames = static_cast<int64_t>(std::ceil(seconds / kFrameSeconds - 1e-6));
    // 0.51 s is 30.6 frames and so takes 31 steps.
    for (int64_t i = 0; i < frames; ++i) step();
}

static Vec2 toView(Vec2 design) {
    return Director::instance().designToView(design);
}

void FrameDriver::touchDown(int id, Vec2 d) {
    touchDownView(id, toView(d));
}
void FrameDriver::touchMove(int id, Vec2 d) {
    touchMoveView(id, toView(d));
}
void FrameDriver::touchUp(int id, Vec2 d) {
    touchUpView(id, toView(d));
}
void FrameDriver::touchCancel(int id, Vec2 d) {
    touchCancelView(id, toView(d));
}

void FrameDriver::touchDownView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Began, id, v);
}
void FrameDriver::touchMoveView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Moved, id, v);
}
void FrameDriver::touchUpView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Ended, id, v);
}
void FrameDriver::touchCancelView(int id, Vec2 v) {
    Director::instance().queueTouch(TouchPhase::Cancelled, id, v);
}

// The step in between puts down and up in separate frames, so the scene runs one frame with the
// finger down. Both steps count in time().
void FrameDriver::tap(Vec2 design, int id) {
    touchDown(id, design);
    step();
    touchUp(id, design);
    step();
}

void FrameDriver::keyPress(int code) {
    Director::instance().queueKey(code, true);
}
void FrameDriver::keyRelease(int code) {
    Director::instance().queueKey(code, false);
}
// Only queues; nothing arrives until the caller steps.
void FrameDriver::key(int code) {
    keyPress(code);
    keyRelease(code);
}

// Runs the handler at once, not through the queue.
void FrameDriver::enterBackground() {
    if (Application* app = Application::instance()) app->applicationDidEnterBackground();
}
void FrameDriver::enterForeground() {
    if (Application* app = Application::instance()) app->applicationWillEnterForeground();
}

} // namespace engine
