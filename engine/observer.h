// Trace hooks: the runner's trace listens here. Every hook is empty by default; an empty hook
// costs one test per event.
#pragma once

#include <functional>

namespace engine {

class Node;
class Scene;

struct EngineObserver {
    std::function<void(Scene*)> sceneRun;                        // first scene
    std::function<void(Scene*, float fadeSeconds)> sceneReplace; // on request
    std::function<void(Node* child, Node* parent, int zOrder, int tag)> childAdded;
    std::function<void(Node* child, Node* parent)> childRemoved;
    std::function<void(bool on)> dispatcherEnabled; // each switch of the event dispatcher
    std::function<void()> engineEnded;
};

// The one global set of hooks.
EngineObserver& observer();

} // namespace engine
