// Timed actions: a node runs them, the scheduler steps them once per frame.
//
// An action maps its elapsed time to progress t in [0, 1] and sets node properties from t.
// Instant actions (place, call-back, remove-self) and actions of duration 0 finish on their
// first step. Start values (position, scale, ...) are taken when the action starts on its node:
// at runAction() for a top-level action, when reached for a part of a sequence. Durations that
// are negative or not finite count as 0. Factories return autoreleased actions, or nullptr when
// the allocation fails (ref.h); composites retain their parts and skip null ones. An action
// object runs on one node at a time and is not reusable after it finished (create a new one).
#pragma once

#include "engine/math.h"
#include "engine/ref.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace engine {

class Node;

class Action : public Ref {
public:
    double duration() const { return duration_; }
    Node* target() const { return target_; }

    // Binds to the node and takes start values; restarts elapsed time.
    virtual void start(Node* target);
    // Unbinds; a stopped action no longer touches its node.
    virtual void stop();
    // Sets the node's properties for progress t (easing may pass values outside [0, 1]).
    virtual void update(double t) = 0;
    // Top-level stepping: advances elapsed time by dt and calls update().
    virtual void step(double dt);
    virtual bool isDone() const;
    // Elapsed time beyond the duration after the step that finished it.
    double overshoot() const { return elapsed_ > duration_ ? elapsed_ - duration_ : 0; }

protected:
    explicit Action(double duration);
    double progress() const;

    Node* target_ = nullptr; // non-owning: the node holds its actions
    double duration_ = 0;
    double elapsed_ = 0;
    bool stepped_ = false;
};

// --- timing -------------------------------------------------------------------------------

// Does nothing for its duration.
class Delay : public Action {
public:
    static Delay* create(float seconds);
    void update(double) override {}

protected:
    using Action::Action;
};

// Runs its actions one after another; duration = the sum. Null entries are skipped. Under an
// easing, progress below 0 stays in the first timed part and progress past 1 in the last one.
class Sequence : public Action {
public:
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

protected:
    explicit Sequence(const std::vector<Action*>& actions);
    std::vector<Ptr<Action>> actions_;
    std::vector<double> ends_; // cumulative end time of each part
    size_t next_ = 0;          // first part not yet finished
    bool currentStarted_ = false;
};

// Starts its actions at once; duration = the longest. Null entries are skipped.
class Parallel : public Action {
public:
    static Parallel* create(std::initializer_list<Action*> actions);
    static Parallel* create(const std::vector<Action*>& actions);
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

protected:
    explicit Parallel(const std::vector<Action*>& actions);
    std::vector<Ptr<Action>> actions_;
    std::vector<bool> finished_;
};

// Runs an action `times` times in a row (times up to 4294967295); duration = times * inner.
class Repeat : public Action {
public:
    static Repeat* create(Action* action, uint32_t times);
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

protected:
    Repeat(Action* action, uint32_t times);
    Ptr<Action> inner_;
    uint32_t times_;
    uint64_t done_ = 0; // finished runs
};

// Runs an action again and again; never done. An inner action of duration 0 runs once a frame.
// Only meaningful as a top-level action (inside a sequence it counts as instant and does nothing).
class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* action);
    void start(Node* target) override;
    void stop() override;
    void step(double dt) override;
    void update(double t) override;
    bool isDone() const override { return false; }

protected:
    explicit RepeatForever(Action* action);
    Ptr<Action> inner_;
};

// Easing wrappers: progress f(t) with s = 1.70158.
//   back in:  f(t) = t*t*((s+1)*t - s)
//   back out: f(t) = u*u*((s+1)*u + s) + 1, u = t - 1
class EaseBackIn : public Action {
public:
    static EaseBackIn* create(Action* action);
    static double ease(double t);
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

protected:
    explicit EaseBackIn(Action* action);
    Ptr<Action> inner_;
};

class EaseBackOut : public EaseBackIn {
public:
    static EaseBackOut* create(Action* action);
    static double ease(double t);
    void update(double t) override;

protected:
    using EaseBackIn::EaseBackIn;
};

// --- properties ---------------------------------------------------------------------------

// From the position at start to `to`.
class MoveTo : public Action {
public:
    static MoveTo* create(float seconds, Vec2 to);
    void start(Node* target) override;
    void update(double t) override;

protected:
    MoveTo(float seconds, Vec2 to);
    Vec2 from_, to_;
};

// Adds `delta` over its duration. Moves made by others meanwhile (other move-bys) are kept, so
// several move-bys on one node add up.
class MoveBy : public Action {
public:
    static MoveBy* create(float seconds, Vec2 delta);
    void start(Node* target) override;
    void update(double t) override;

protected:
    MoveBy(float seconds, Vec2 delta);
    Vec2 delta_, start_, previous_;
};

// Moves to `to` along `jumps` arcs of `height`; height 0 with one jump is a straight move.
class JumpTo : public Action {
public:
    static JumpTo* create(float seconds, Vec2 to, float height, int jumps);
    void start(Node* target) override;
    void update(double t) override;

protected:
    JumpTo(float seconds, Vec2 to, float height, int jumps);
    Vec2 from_, to_;
    float height_;
    int jumps_;
};

// One value sets both axes.
class ScaleTo : public Action {
public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    void start(Node* target) override;
    void update(double t) override;

protected:
    ScaleTo(float seconds, float sx, float sy);
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

// Turns the shorter way to `degrees`: the turn is the difference brought into (-180, 180],
// from the start rotation taken modulo 360.
class RotateTo : public Action {
public:
    static RotateTo* create(float seconds, float degrees);
    void start(Node* target) override;
    void update(double t) override;

protected:
    RotateTo(float seconds, float degrees);
    float to_, from_ = 0, diff_ = 0;
};

class FadeTo : public Action {
public:
    static FadeTo* create(float seconds, uint8_t opacity);
    void start(Node* target) override;
    void update(double t) override;

protected:
    FadeTo(float seconds, uint8_t opacity);
    uint8_t from_ = 255, to_;
};

class TintTo : public Action {
public:
    static TintTo* create(float seconds, Color3 color);
    static TintTo* create(float seconds, uint8_t r, uint8_t g, uint8_t b) {
        return create(seconds, Color3{r, g, b});
    }
    void start(Node* target) override;
    void update(double t) override;

protected:
    TintTo(float seconds, Color3 color);
    Color3 from_, to_;
};

// Shows each frame for `delayPerFrame` seconds (duration = frames * delay). At the end it stays
// on the last frame, or, with restoreOriginalFrame, goes back to the frame shown at start (also
// when stopped early). Frames are what the node's setDisplayedFrame() takes (textures).
class FrameAnimation : public Action {
public:
    static FrameAnimation* create(const std::vector<Ref*>& frames, float delayPerFrame,
                                  bool restoreOriginalFrame = false);
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

protected:
    FrameAnimation(const std::vector<Ref*>& frames, float delayPerFrame, bool restore);
    RefList<Ref> frames_;
    Ptr<Ref> original_;
    bool restore_;
    int shown_ = -1;
};

// --- instant ------------------------------------------------------------------------------

class Place : public Action {
public:
    static Place* create(Vec2 position);
    void update(double t) override;

protected:
    explicit Place(Vec2 p) : Action(0), position_(p) {}
    Vec2 position_;
};

// Calls a function (optionally given the node) once.
class CallBack : public Action {
public:
    static CallBack* create(std::function<void()> fn);
    static CallBack* createWithNode(std::function<void(Node*)> fn);
    void start(Node* target) override;
    void update(double t) override;

protected:
    CallBack() : Action(0) {}
    std::function<void()> fn_;
    std::function<void(Node*)> fnNode_;
    bool called_ = false;
};

// Removes the node from its parent (with clean-up by default).
class RemoveSelf : public Action {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(double t) override;

protected:
    explicit RemoveSelf(bool cleanup) : Action(0), cleanup_(cleanup) {}
    bool cleanup_;
};

} // namespace engine
