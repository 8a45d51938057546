/*
 * Runs scenes frame by frame: step() delivers queued input, advances the scheduler, applies scene
 * changes and fades, then calls the draw hook and drains the autorelease pool. replaceScene()
 * normally just records a request, which applyPending() carries out late in the step, after input
 * and timers are done with the old scene. During a fade the outgoing and the new scene are both
 * held, and event dispatch is off until finishFade(). Ending inside a step puts off the purge
 * until that step's work is over.
 */
#include "engine/director.h"

#include "engine/check.h"
#include "engine/context.h"
#include "engine/input.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/scheduler.h"
#include "engine/texture.h"

#include <cmath>
#include <utility>

namespace engine {

// --- view -------------------------------------------------------------------------------------

View* View::create(const std::string& name) {
    View* v = autoreleased(new (std::nothrow) View);
    if (v) v->name_ = name;
    return v;
}

Size View::frameSize() const {
    return Director::instance().windowSize();
}

void View::setDesignResolution(float width, float height, ResolutionPolicy policy) {
    design_ = {width, height};
    policy_ = policy;
}

// --- director ---------------------------------------------------------------------------------

namespace detail {
ENGINE_CONTEXT_PIECE(Director)
} // namespace detail

// The director belongs to the current context, so a reference to it must not be kept across
// destroyContext().
Director& Director::instance() {
    return context().director.get();
}

// Falls back to the window size when there is no view, or when either side of its design
// resolution is zero or less.
Size Director::viewDesignSize() const {
    if (view_) {
        Size d = view_->designResolution();
        if (d.width > 0 && d.height > 0) return d;
    }
    return window_;
}

// Scales each axis on its own and flips y, which runs down in the view and up in the design. With
// a 960x640 window and a 480x320 design, view (240, 160) becomes (120, 320 - 80) = (120, 240). A
// window side of zero counts as 1 to avoid dividing by it.
Vec2 Director::viewToDesign(Vec2 v) const {
    Size d = viewDesignSize();
    float ww = window_.width > 0 ? window_.width : 1, wh = window_.height > 0 ? window_.height : 1;
    return {v.x * d.width / ww, d.height - v.y * d.height / wh};
}

Vec2 Director::designToView(Vec2 p) const {
    Size d = viewDesignSize();
    float dw = d.width > 0 ? d.width : 1, dh = d.height > 0 ? d.height : 1;
    return {p.x * window_.width / dw, (d.height - p.y) * window_.height / dh};
}

namespace {
// A scene by its class and that of its first child, the screen it holds: "Scene(HandSpa)".
std::string sceneName(const Scene& scene) {
    const auto& children = scene.children();
    if (children.empty()) return typeName(scene);
    return typeName(scene) + "(" + typeName(*children.front()) + ")";
}
} // namespace

void Director::runScene(Scene* scene) {
    if (ENGINE_MISUSE(!scene,
                      "cannot run scene nullptr: runScene() needs a scene; check the result of "
                      "the scene's factory before running it"))
        return;
    if (ended_) return;
    if (ENGINE_MISUSE(running_,
                      "cannot run scene %s: scene %s is already running; use replaceScene() "
                      "to change scenes",
                      sceneName(*scene).c_str(), sceneName(*running_).c_str()))
        return;
    // Set before onEnter(), so a replaceScene() made while the scene enters finds a running scene
    // and is queued.
    running_ = scene;
    if (auto& hook = observer().sceneRun) hook(scene);
    scene->onEnter();
}

void Director::replaceScene(Scene* scene, float fadeSeconds) {
    if (ENGINE_MISUSE(!scene,
                      "cannot replace scene %s with nullptr: replaceScene() needs a scene; check "
                      "the result of the scene's factory before replacing",
                      running_ ? sceneName(*running_).c_str() : "(none)"))
        return;
    if (ended_) return;
    if (!running_ && !outgoing_) {
        runScene(scene); // nothing to replace yet
        return;
    }
    float fade = sanitizeSeconds(fadeSeconds);
    if (auto& hook = observer().sceneReplace) hook(scene, fade);
    pending_ = scene; // a later request replaces an earlier one not yet applied
    pendingFade_ = fade;
    hasPending_ = true;
}

TransitionState Director::transition() const {
    TransitionState s;
    if (!isFading() || !outgoing_) {
        s.scene = running_.get();
        return s;
    }
    s.fading = true;
    double half = fadeDuration_ / 2;
    if (fadeElapsed_ < half) {
        s.scene = outgoing_.get();
        s.blackness = static_cast<float>(fadeElapsed_ / half);
    } else {
        s.scene = running_.get();
        s.blackness = static_cast<float>(std::max(0.0, 1.0 - (fadeElapsed_ - half) / half));
    }
    return s;
}

void Director::pause() {
    paused_ = true;
    Scheduler::instance().setPaused(true);
}

void Director::resume() {
    paused_ = false;
    Scheduler::instance().setPaused(false);
}

void Director::end() {
    if (ended_) return;
    ended_ = true;
    if (auto& hook = observer().engineEnded) hook();
    // Inside a step the caller may be code of the very scene to be dropped, so step() purges once
    // that work has returned.
    if (!inStep_) purge();
}

void Director::dropScene(Ptr<Scene>& scene) {
    // The local reference keeps the scene alive through onExit() and cleanup(), while the
    // director's own pointer is already empty for code they call.
    Ptr<Scene> s = std::move(scene);
    scene.reset();
    if (!s) return;
    if (s->isRunning()) s->onExit();
    s->cleanup();
}

void Director::purge() {
    pending_.reset();
    hasPending_ = false;
    dropScene(outgoing_);
    dropScene(running_);
    fadeDuration_ = fadeElapsed_ = 0;
    queue_.clear();
    EventDispatcher::instance().clearTouches();
    EventDispatcher::instance().setBlocked(false);
}

void Director::reset() {
    if (ENGINE_MISUSE(inStep_,
                      "cannot reset the director during its frame step: scene %s is in use; "
                      "call reset() between frames, after step() returns",
                      running_ ? sceneName(*running_).c_str() : "(none)"))
        return;
    purge();
    EventDispatcher::instance().removeAllListeners();
    EventDispatcher& d = EventDispatcher::instance();
    // purge() lifts the block but not the disabled state, so a reset in mid-fade has to enable
    // dispatch here.
    if (!d.isEnabled()) d.setEnabled(true);
    Scheduler::instance().clear();
    resume();
    AutoreleasePool::current().drain();
    view_.reset();
    drawHook_ = nullptr;
    window_ = kDefaultWindowSize;
    interval_ = kFrameSeconds;
    frames_ = 0;
    ended_ = false;
    sceneLeft_ = false;
    projection_ = Projection::TwoD;
    displayStats_ = false;
    resetMisuseChecks();
}

void Director::queueTouch(TouchPhase phase, int id, Vec2 viewLocation) {
    queue_.push_back({false, phase, id, false, viewLocation});
}

void Director::queueKey(int keyCode, bool pressed) {
    // A key event uses only the code and the pressed flag; phase and location are fillers.
    queue_.push_back({true, TouchPhase::Began, keyCode, pressed, {}});
}

void Director::deliverInput() {
    std::vector<QueuedEvent> events;
    // Handlers may queue more input while this loop runs; it lands in the emptied queue and waits
    // for the next step.
    std::swap(events, queue_);
    EventDispatcher& d = EventDispatcher::instance();
    for (const QueuedEvent& e : events) {
        if (e.isKey)
            d.dispatchKey(e.idOrCode, e.pressed);
        else
            d.dispatchTouch(e.phase, e.idOrCode, e.location);
    }
}

void Director::finishFade() {
    fadeDuration_ = fadeElapsed_ = 0;
    dropScene(outgoing_);
    // Tells step() to drop unused textures once the pool has drained.
    sceneLeft_ = true;
    EventDispatcher& d = EventDispatcher::instance();
    d.setBlocked(false);
    d.setEnabled(true);
}

void Director::applyPending() {
    if (!hasPending_) return;
    // The request is taken out before any scene code runs, so a replaceScene() from the onExit()
    // or onEnter() called below is kept as a new request for the next step.
    hasPending_ = false;
    Ptr<Scene> next = std::move(pending_);
    pending_.reset();
    float fade = pendingFade_;
    if (isFading()) finishFade(); // a request during a fade ends it first
    EventDispatcher::instance().clearTouches();
    if (fade <= 0) {
        // Without a fade the old scene exits before the new one enters; with one, the new scene
        // enters first and the old one exits in finishFade().
        dropScene(running_);
        sceneLeft_ = true;
        running_ = next;
        next->onEnter();
        return;
    }
    outgoing_ = std::move(running_);
    running_ = next;
    fadeDuration_ = fade;
    fadeElapsed_ = 0;
    EventDispatcher& d = EventDispatcher::instance();
    d.setEnabled(false);
    d.setBlocked(true);
    next->onEnter();
}

void Director::switchScenes(float dt) {
    // Pausing freezes a fade, yet a pending request is still applied and cuts it short.
    if (isFading() && !paused_) {
        fadeElapsed_ += sanitizeSeconds(dt);
        // The tolerance ends the fade on the expected step even if the summed frame times fall
        // just short of its length.
        if (fadeElapsed_ + kStepEpsilon >= fadeDuration_) finishFade();
    }
    applyPending();
}

void Director::step(float dt) {
    if (ended_) {
        purge();
        AutoreleasePool::current().drain();
        return;
    }
    inStep_ = true;
    ++frames_;
    deliverInput();
    if (!paused_) Scheduler::instance().step(dt);
    // Input or a timer may have called end() in this step; no new scene is entered then.
    if (!ended_) switchScenes(dt);
    inStep_ = false;
    if (ended_) purge();
    // Runs with inStep_ already false, so an end() called from the hook purges at once.
    if (drawHook_ && !ended_) drawHook_();
    AutoreleasePool::current().drain();
    if (std::exchange(sceneLeft_, false)) dropUnusedTextures();
}

void Director::dropUnusedTextures() {
    // Once the pool has let go of what the left scene made this frame, whatever it alone showed
    // is held by the caches alone; a later screen asking for it reads the file again.
    TextureCache::instance().removeUnusedTextures();
    removeUnusedTextTextures();
}

} // namespace engine
