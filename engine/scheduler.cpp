/*
 * Advances node actions, per-frame updates and timers from a list of per-node clocks, each created
 * when first needed. A step runs actions, then updates, then timers; stepTimers() also advances
 * the step number, so when the halves are called separately stepActions() comes first. Callbacks
 * may start or stop work during a walk, so stopped entries are only marked, and compaction removes
 * them once nothing is walking the list. Step stamps on entries and clocks hold back work that
 * arrived during the current step.
 */
#include "engine/scheduler.h"

#include "engine/context.h"

#include "engine/action.h"
#include "engine/check.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

namespace detail {

struct Timer {
    std::string key;
    Node::TimerFn fn;
    double interval = 0, delay = 0;
    uint32_t repeat = 0;
    uint64_t fired = 0;
    double elapsed = 0, sinceLast = 0;
    uint64_t born = 0; // step in which it was scheduled (skipped in that step)
    bool dead = false;
};

struct ActionEntry {
    Action* action; // retained; nullptr once stopped
    uint64_t born;
};

struct NodeClock {
    Node* node = nullptr;
    // Index of this clock in Scheduler's clocks_, which lets forget() clear its place without a
    // search; compact() rewrites it whenever clocks move.
    size_t slot = 0;
    std::vector<ActionEntry> actions;
    // Held by pointer so that a Timer stays at its address when a callback schedules another and
    // the vector reallocates; stepTimers() keeps a raw Timer* across the call.
    std::vector<std::unique_ptr<Timer>> timers;
    bool update = false;
    uint64_t enteredStep = 0; // step in which the node entered (skipped in that step)
    int busy = 0;             // > 0 while its lists are being walked
    bool hasHoles = false;

    bool empty() const { return actions.empty() && timers.empty() && !update; }
    // Marks without erasing, because the timer being killed may be the one whose fn is running.
    void killTimers(const std::string& key) {
        for (auto& t : timers)
            if (!t->dead && t->key == key) {
                t->dead = true;
                hasHoles = true;
            }
    }
    void compactIfIdle() {
        if (busy || !hasHoles) return;
        std::erase_if(actions, [](const ActionEntry& e) { return !e.action; });
        std::erase_if(timers, [](const std::unique_ptr<Timer>& t) { return t->dead; });
        hasHoles = false;
    }
};

} // namespace detail

using detail::NodeClock;
using detail::Timer;

namespace {
// Retains a node for the span of its own callbacks.
struct NodeHold {
    Node* n;
    explicit NodeHold(Node* node) : n(node) { n->retain(); }
    ~NodeHold() { n->release(); }
};
} // namespace

namespace detail {
ENGINE_CONTEXT_PIECE(Scheduler)
} // namespace detail

Scheduler& Scheduler::instance() {
    return context().scheduler.get();
}

// New clocks go at the end, so a walk in progress, which fixed its count beforehand, does not
// reach them.
NodeClock* Scheduler::clockOf(Node* node) {
    if (node->clock_) return node->clock_;
    auto* c = new NodeClock;
    c->node = node;
    c->slot = clocks_.size();
    clocks_.push_back(c);
    node->clock_ = c;
    return c;
}

static void dropActions(NodeClock* c) {
    for (auto& e : c->actions)
        if (Action* a = std::exchange(e.action, nullptr)) {
            a->Action::stop(); // no side effects on a node that is going away
            a->release();
        }
}

void Scheduler::forget(Node* node) {
    NodeClock* c = node->clock_;
    if (!c) return;
    dropActions(c);
    // Leaves a hole instead of erasing, so the slots of other clocks and the index of a running
    // walk stay right until compact().
    clocks_[c->slot] = nullptr;
    dirty_ = true;
    node->clock_ = nullptr;
    delete c;
}

void Scheduler::clear() {
    for (NodeClock* c : clocks_) {
        if (!c) continue;
        dropActions(c);
        // The node outlives its clock here and must not keep a pointer to it.
        c->node->clock_ = nullptr;
        delete c;
    }
    clocks_.clear();
}

void Scheduler::reset() {
    clear();
    paused_ = dirty_ = false;
    // Starts at 1 because enteredStep defaults to 0, which must never match a real step.
    step_ = 1;
    inStep_ = false;
}

size_t Scheduler::nodeCount() const {
    size_t n = 0;
    for (NodeClock* c : clocks_)
        if (c && !c->empty()) ++n;
    return n;
}

// Closes gaps in place and deletes idle clocks. With [A, null, B] and A empty, A is deleted, B
// moves to slot 0 and the list shrinks to one. It does nothing during a walk, whose indexes would
// shift.
void Scheduler::compact() {
    if (iterating_) return;
    size_t out = 0;
    for (size_t i = 0; i < clocks_.size(); ++i) {
        NodeClock* c = clocks_[i];
        if (!c) continue;
        c->compactIfIdle();
        if (c->empty() && !c->busy) {
            c->node->clock_ = nullptr;
            delete c;
            continue;
        }
        c->slot = out;
        clocks_[out++] = c;
    }
    clocks_.resize(out);
    dirty_ = false;
}

void Scheduler::step(float dt) {
    if (paused_) return;
    stepActions(dt);
    stepTimers(dt);
}

void Scheduler::stepActions(float dtIn) {
    if (paused_) return;
    double dt = sanitizeSeconds(dtIn);
    inStep_ = true;
    ++iterating_;
    // Indexed with a count fixed up front, since callbacks may append clocks and reallocate the
    // vector.
    for (size_t i = 0, n = clocks_.size(); i < n; ++i) {
        NodeClock* c = clocks_[i];
        if (!c || c->actions.empty() || !c->node->running_ || c->enteredStep == step_) continue;
        // Released at the end of the iteration, after the last use of c: dropping the final
        // reference destroys the node.
        NodeHold hold(c->node);
        ++c->busy;
        for (size_t j = 0, m = c->actions.size(); j < m; ++j) {
            Action* a = c->actions[j].action;
            if (!a || c->actions[j].born == step_) continue;
            // The step may stop this action and drop the list's reference; this one keeps it alive
            // for the checks below.
            a->retain();
            a->step(dt);
            // If the slot no longer holds a, it was stopped during its own step and the list's
            // reference is already gone; releasing it again would be one too many.
            if (c->actions[j].action == a && a->isDone()) {
                c->actions[j].action = nullptr;
                c->hasHoles = true;
                a->stop();
                a->release();
            }
            a->release();
        }
        --c->busy;
        c->compactIfIdle();
    }
    --iterating_;
    inStep_ = false;
    compact();
}

void Scheduler::stepTimers(float dtIn) {
    if (paused_) return;
    double dt = sanitizeSeconds(dtIn);
    inStep_ = true;
    ++iterating_;
    // Per-frame updates first, then timers.
    for (size_t i = 0, n = clocks_.size(); i < n; ++i) {
        NodeClock* c = clocks_[i];
        if (!c || !c->update || !c->node->running_ || c->enteredStep == step_) continue;
        NodeHold hold(c->node);
        c->node->update(static_cast<float>(dt));
    }
    for (size_t i = 0, n = clocks_.size(); i < n; ++i) {
        NodeClock* c = clocks_[i];
        if (!c || c->timers.empty() || !c->node->running_ || c->enteredStep == step_) continue;
        NodeHold hold(c->node);
        ++c->busy;
        for (size_t j = 0, m = c->timers.size(); j < m; ++j) {
            Timer* t = c->timers[j].get();
            if (t->dead || t->born == step_) continue;
            t->elapsed += dt;
            t->sinceLast += dt;
            while (!t->dead) {
                // The delay replaces the interval for the first firing only: delay 2, interval 0.5
                // and repeat 2 fire at 2, 2.5 and 3 seconds.
                double threshold = (t->fired == 0 && t->delay > 0) ? t->delay : t->interval;
                if (t->elapsed + kStepEpsilon < threshold) break;
                // The remainder carries over, so a 0.5 s timer given a 1.2 s step fires twice and
                // keeps 0.2; the callbacks receive 1.2 and then 0. The clamp stops a firing let
                // through early by kStepEpsilon from leaving a negative remainder.
                t->elapsed = std::max(0.0, t->elapsed - threshold);
                ++t->fired;
                // repeat counts firings after the first, so 0 means once. The timer is marked dead
                // before its callback, which can therefore schedule the same key again.
                if (t->repeat != Node::kRepeatForever && t->fired > t->repeat) {
                    t->dead = true;
                    c->hasHoles = true;
                }
                float since = static_cast<float>(t->sinceLast);
                t->sinceLast = 0;
                // Safe even if the callback unschedules it: dead timers are erased only when
                // this clock is no longer busy.
                t->fn(since);
                // With a threshold of 0 the loop would otherwise never end.
                if (t->interval <= 0) break; // every-frame timers fire once per frame
            }
        }
        --c->busy;
        c->compactIfIdle();
    }
    --iterating_;
    inStep_ = false;
    // Advanced only after both halves, so a node that entered during stepActions() is still
    // skipped by stepTimers().
    ++step_;
    compact();
}

// --- the node's side ------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return action;
    if (ENGINE_MISUSE(action->target(),
                      "cannot run action %s on %s: it is already running on %s; create a new "
                      "action for each run",
                      typeName(*action).c_str(), typeName(*this).c_str(),
                      typeName(*action->target()).c_str()))
        return action;
    NodeClock* c = Scheduler::instance().clockOf(this);
    action->retain();
    // Listed before start(), so a stopAction() made from within start() finds the entry. The
    // retain above is the list's own reference.
    c->actions.push_back({action, Scheduler::instance().bornNow()});
    action->start(this);
    return action;
}

void Node::stopAction(Action* action) {
    if (!clock_ || !action) return;
    for (auto& e : clock_->actions)
        if (e.action == action) {
            // Emptied, not erased: stepActions() may be walking this list, and its index must keep
            // pointing at the same entry.
            e.action = nullptr;
            clock_->hasHoles = true;
            action->stop();
            action->release();
            break;
        }
    clock_->compactIfIdle();
}

void Node::stopAllActions() {
    if (!clock_) return;
    // All slots are emptied before the first stop() runs, so no stop() sees a half-cleared list.
    std::vector<Action*> stopped;
    for (auto& e : clock_->actions)
        if (e.action) stopped.push_back(std::exchange(e.action, nullptr));
    clock_->hasHoles = true;
    NodeClock* c = clock_;
    for (Action* a : stopped) {
        a->stop();
        a->release();
    }
    // stop() of a frame animation may touch the node, never its clock.
    c->compactIfIdle();
}

size_t Node::numberOfRunningActions() const {
    if (!clock_) return 0;
    size_t n = 0;
    for (auto& e : clock_->actions)
        if (e.action) ++n;
    return n;
}

void Node::schedule(TimerFn fn, const std::string& key, float interval, uint32_t repeat,
                    float delay) {
    if (!fn) return;
    NodeClock* c = Scheduler::instance().clockOf(this);
    // A key names at most one live timer per node: scheduling it again replaces the old timer and
    // starts counting from zero.
    c->killTimers(key);
    auto t = std::make_unique<Timer>();
    t->key = key;
    t->fn = std::move(fn);
    t->interval = sanitizeSeconds(interval);
    t->delay = sanitizeSeconds(delay);
    t->repeat = repeat;
    t->born = Scheduler::instance().bornNow();
    c->timers.push_back(std::move(t));
    c->compactIfIdle();
}

// With a delay of 1.5 the timer fires once at 1.5 seconds; repeat 0 then marks it dead.
void Node::scheduleOnce(TimerFn fn, const std::string& key, float delay) {
    // A delay of 0 means "next frame": the threshold is the (zero) interval then.
    schedule(std::move(fn), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
    if (!clock_) return;
    clock_->killTimers(key);
    clock_->compactIfIdle();
}

bool Node::isScheduled(const std::string& key) const {
    if (!clock_) return false;
    for (auto& t : clock_->timers)
        if (!t->dead && t->key == key) return true;
    return false;
}

// Covers timers and the per-frame update; running actions are left alone.
void Node::unscheduleAll() {
    if (!clock_) return;
    for (auto& t : clock_->timers) t->dead = true;
    clock_->hasHoles = true;
    clock_->update = false;
    clock_->compactIfIdle();
}

void Node::scheduleUpdate() {
    Scheduler::instance().clockOf(this)->update = true;
}

void Node::unscheduleUpdate() {
    if (clock_) clock_->update = false;
}

void Scheduler::noteEntered(Node* node) {
    // Stamped only inside a step, so the rest of that step skips the node. One that enters between
    // steps takes part in the next.
    if (inStep_ && node->clock_) node->clock_->enteredStep = step_;
}

} // namespace engine
