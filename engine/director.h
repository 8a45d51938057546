// Director: the running scene, scene changes, the frame step, and the window/design mapping.
//
// Frame order (Director::step), always the same:
//   1. input: queued touch and key events go to the event dispatcher (dropped if it is off),
//   2. actions of running nodes,           } skipped while paused
//   3. per-frame updates, then timers,     }
//   4. scene switch: a pending replace is applied (the new scene enters here, so its timers
//      count from the next frame); a running fade advances and, when over, ends,
//   5. the draw hook (the runner composes the frame; the director never draws),
//   6. the autorelease pool drains; when a replaced scene was released in this frame, the
//      textures nothing holds any more leave the texture and text caches.
//
// Scene changes: runScene() enters the first scene at once. replaceScene() is applied at step 4
// of the current frame (or of the next one when called outside a frame). Without a fade the old
// scene exits, is cleaned up and released at once. With a fade of d seconds the new scene enters
// when the fade begins, the old one is drawn fading to black over d/2, then the new one fading
// in over d/2; the old scene exits and is released at the end, and input is off throughout (the
// dispatcher is switched off at the start and on at the end). A second request before the first
// is applied replaces it; a request during a fade ends that fade at once and starts the new one.
//
// Coordinates: view = window pixels, origin top left; design = origin bottom left, scaled onto
// the window with exact fit: x_d = x_v * W / windowWidth, y_d = H - y_v * H / windowHeight.
#pragma once

#include "engine/context.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

// The frame rate the game's timings are written for: the headless step and the default interval.
constexpr int kFramesPerSecond = 60;
constexpr double kFrameSeconds = 1.0 / kFramesPerSecond;
// Window size in pixels until the platform sets one.
constexpr Size kDefaultWindowSize{768, 1024};

enum class ResolutionPolicy { ExactFit };
enum class Projection { TwoD, ThreeD };

// The drawing surface seen by the game: a name and the design resolution on the window.
class View : public Ref {
public:
    static View* create(const std::string& name);
    const std::string& name() const { return name_; }
    // Window size in pixels (the director's).
    Size frameSize() const;
    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    Size designResolution() const { return design_; }
    ResolutionPolicy policy() const { return policy_; }

private:
    std::string name_;
    Size design_;
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
};

// What to draw this frame: one scene, under a black overlay of `blackness` in [0, 1].
struct TransitionState {
    Scene* scene = nullptr;
    float blackness = 0;
    bool fading = false;
};

class Director {
public:
    static Director& instance();

    // --- scenes -------------------------------------------------------------------------------
    // Runs the first scene. A second one, or nullptr, is a misuse (engine/check.h): use
    // replaceScene.
    void runScene(Scene* scene);
    // fadeSeconds <= 0 (or not finite) replaces without a transition. nullptr is a misuse.
    void replaceScene(Scene* scene, float fadeSeconds = 0);
    // The scene that runs now; during a fade, the incoming one (it has entered already).
    Scene* runningScene() const { return running_.get(); }
    // The scene being faded out, or nullptr.
    Scene* outgoingScene() const { return outgoing_.get(); }
    bool isFading() const { return fadeDuration_ > 0; }
    TransitionState transition() const;

    // --- frame --------------------------------------------------------------------------------
    void step(float dt);
    void setDrawHook(std::function<void()> hook) { drawHook_ = std::move(hook); }
    uint64_t frameCount() const { return frames_; }
    // True while step() delivers input, runs the scheduler and switches scenes.
    bool isStepping() const { return inStep_; }
    // Pausing stops actions, timers and updates (input and drawing go on).
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double animationInterval() const { return interval_; }

    // Ends the engine: scenes exit and are released at the next step; the main loop stops.
    void end();
    bool hasEnded() const { return ended_; }
    // The director as a fresh process has it: its scenes exit and are released, listeners,
    // actions and timers are dropped, the pool drains. A test may call it to make room for
    // another first scene; engine::resetAll (engine/engine_state.h) resets the rest too. During
    // step() it is a misuse (engine/check.h) and does nothing.
    void reset();

    // --- settings that are only stored ---------------------------------------------------------
    void setProjection(Projection p) { projection_ = p; }
    Projection projection() const { return projection_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool displayStats() const { return displayStats_; }

    // --- window and design size ------------------------------------------------------------------
    View* view() const { return view_.get(); }
    void setView(View* view) { view_ = view; }
    // Set by the platform before launch.
    void setWindowSize(Size pixels) { window_ = pixels; }
    Size windowSize() const { return window_; }
    // The view's design resolution, or the window size when there is no view or none was set.
    Size viewDesignSize() const;
    Vec2 viewToDesign(Vec2 viewPoint) const;
    Vec2 designToView(Vec2 designPoint) const;

    // --- input queue -------------------------------------------------------------------------
    void queueTouch(TouchPhase phase, int id, Vec2 viewLocation);
    void queueKey(int keyCode, bool pressed);
    size_t queuedEvents() const { return queue_.size(); }

private:
    friend Director* detail::makePiece(Director*); // the engine context makes it
    Director() = default;
    struct QueuedEvent {
        bool isKey;
        TouchPhase phase;
        int idOrCode;
        bool pressed;
        Vec2 location;
    };
    void deliverInput();
    void switchScenes(float dt);
    void applyPending();
    void finishFade();
    void dropScene(Ptr<Scene>& scene);
    void dropUnusedTextures();
    void purge();

    Ptr<Scene> running_, outgoing_, pending_;
    float pendingFade_ = 0;
    bool hasPending_ = false;
    double fadeDuration_ = 0, fadeElapsed_ = 0;
    std::function<void()> drawHook_;
    std::vector<QueuedEvent> queue_;
    Ptr<View> view_;
    Size window_ = kDefaultWindowSize;
    double interval_ = kFrameSeconds;
    uint64_t frames_ = 0;
    bool paused_ = false, ended_ = false, inStep_ = false;
    bool sceneLeft_ = false; // a replaced scene was released this frame
    Projection projection_ = Projection::TwoD;
    bool displayStats_ = false;
};

} // namespace engine
