// Frame driver: steps the director in fixed frames of 1/60 s of simulated time and injects
// input. Game tests, end-to-end tests and the runner (headless or in a window) drive the engine
// through it.
//
// Injected events are queued and delivered at the start of the next step (see director.h).
// Design-coordinate variants convert to view coordinates for the current window size.
#pragma once

#include "engine/director.h"

#include <cstdint>

namespace engine {

class FrameDriver {
public:
    // Sets the director's window size (pixels).
    explicit FrameDriver(Size windowPixels = kDefaultWindowSize);

    void step(); // one frame
    void steps(int frames);
    // Steps whole frames until at least `seconds` more of simulated time have passed.
    void advance(double seconds);
    // Simulated time in seconds (frames * kFrameSeconds).
    double time() const { return static_cast<double>(frames_) * kFrameSeconds; }
    uint64_t frames() const { return frames_; }

    // Touches in design coordinates.
    void touchDown(int id, Vec2 design);
    void touchMove(int id, Vec2 design);
    void touchUp(int id, Vec2 design);
    void touchCancel(int id, Vec2 design);
    // Touches in view coordinates (window pixels, origin top left).
    void touchDownView(int id, Vec2 view);
    void touchMoveView(int id, Vec2 view);
    void touchUpView(int id, Vec2 view);
    void touchCancelView(int id, Vec2 view);
    // Down, one frame, up, one frame.
    void tap(Vec2 design, int id = 0);

    void keyPress(int keyCode);
    void keyRelease(int keyCode);
    // Press and release, delivered in the next frame.
    void key(int keyCode);

    // Calls the application's handlers (no-op without an application).
    void enterBackground();
    void enterForeground();

private:
    uint64_t frames_ = 0;
};

} // namespace engine
