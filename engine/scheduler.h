// Time: steps the actions, per-frame updates and timers of every node, once per frame.
//
// Each node keeps its own actions and timers (created on first use); the scheduler keeps the
// list of nodes that have any, in the order they first got one. One frame step is:
//   1. actions of every running node (a node's actions in the order they were started),
//   2. per-frame update(dt) of every running node that asked for it,
//   3. timers of every running node (a node's timers in the order they were scheduled).
// Nodes that are not running (not yet in the running scene, or removed without clean-up) are
// skipped, so their time does not count. Work added during a step (a new action, timer or
// node) first counts in the next frame. A node is retained while its own callbacks run.
#pragma once

#include "engine/node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Scheduler {
public:
    static Scheduler& instance();

    // One frame of dt seconds (negative or non-finite dt counts as 0).
    void step(float dt);
    void stepActions(float dt);
    void stepTimers(float dt);

    // Pausing stops all actions, updates and timers; resuming continues them where they were.
    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }

    // Drops every action and timer of every node (the director's reset and end).
    void clear();
    // clear(), unpaused, and the step count back to its start (engine::resetAll).
    void reset();
    // Nodes that have actions or timers.
    size_t nodeCount() const;

private:
    friend class Node;
    detail::NodeClock* clockOf(Node* node); // creates on demand
    void forget(Node* node);                // node destroyed
    void noteEntered(Node* node);           // node entered during a step
    void compact();

    // When an action or timer is born: the current step during one, else 0 (before any).
    uint64_t bornNow() const { return inStep_ ? step_ : 0; }

    std::vector<detail::NodeClock*> clocks_;
    uint64_t step_ = 1; // id of the current (or next) step
    bool inStep_ = false;
    int iterating_ = 0;
    bool paused_ = false;
    bool dirty_ = false;
};

// Tolerance of time comparisons: absorbs the rounding of float frame steps such as 1/60.
constexpr double kStepEpsilon = 1e-6;

// Seconds as given by callers: negative or non-finite values count as 0.
inline float sanitizeSeconds(float s) {
    return (s > 0 && s < 1e30f) ? s : 0.0f;
}

} // namespace engine
