/*
 * Keeps the registered listeners and the touches in progress, and delivers each raw event to
 * listeners in the reverse of drawing order. For a new touch or a key, frontToBack ranks the
 * running scene's nodes and returns a retained, sorted snapshot; moves and ends skip that and go
 * to the listeners that claimed the touch. Callbacks may change listeners, nodes or touches, so
 * delivery works on copies and checks each listener again just before calling it.
 */
#include "engine/input.h"

#include "engine/context.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/observer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

// Only view coordinates are stored; the design position is worked out by the director on each
// call.
Vec2 Touch::location() const {
    return Director::instance().viewToDesign(location_);
}
Vec2 Touch::previousLocation() const {
    return Director::instance().viewToDesign(previous_);
}
Vec2 Touch::startLocation() const {
    return Director::instance().viewToDesign(start_);
}

TouchListener* TouchListener::create() {
    return autoreleased(new (std::nothrow) TouchListener);
}

KeyListener* KeyListener::create() {
    return autoreleased(new (std::nothrow) KeyListener);
}

namespace detail {
ENGINE_CONTEXT_PIECE(EventDispatcher)
} // namespace detail

EventDispatcher& EventDispatcher::instance() {
    return context().dispatcher.get();
}

void EventDispatcher::addListener(EventListener* listener, Node* node) {
    // A listener belongs to one node at a time, so it must be removed before it can be attached to
    // another.
    if (!listener || !node || listener->registered_) return;
    listener->node_ = node;
    listener->registered_ = true;
    listener->order_ = ++nextOrder_;
    node->hasListeners_ = true;
    listeners_.emplace_back(listener);
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    listener->registered_ = false;
    Node* node = std::exchange(listener->node_, nullptr);
    Ptr<EventListener> keep(listener); // the erase below may drop the last reference
    std::erase_if(listeners_, [&](const Ptr<EventListener>& l) { return l.get() == listener; });
    // hasListeners_ is shared by all listeners of a node, so it stays set while another one
    // remains.
    if (node) {
        bool any = std::any_of(listeners_.begin(), listeners_.end(),
                               [&](const Ptr<EventListener>& l) { return l->node_ == node; });
        node->hasListeners_ = any;
    }
}

void EventDispatcher::removeListenersFor(Node* node) {
    if (!node) return;
    // Holds the removed listeners until the function ends, so none is destroyed, along with
    // whatever its callbacks captured, while erase_if is still rearranging listeners_.
    std::vector<Ptr<EventListener>> gone;
    std::erase_if(listeners_, [&](const Ptr<EventListener>& l) {
        if (l->node_ != node) return false;
        l->registered_ = false;
        l->node_ = nullptr;
        gone.push_back(l);
        return true;
    });
    node->hasListeners_ = false;
    // Touches claimed by those listeners keep only a dead reference; skipped on delivery.
}

void EventDispatcher::removeAllListeners() {
    for (auto& l : listeners_) {
        if (l->node_) l->node_->hasListeners_ = false;
        l->registered_ = false;
        l->node_ = nullptr;
    }
    listeners_.clear();
    clearTouches();
}

void EventDispatcher::setEnabled(bool on) {
    enabled_ = on;
    // The hook runs on every call, even when the value does not change.
    if (auto& hook = observer().dispatcherEnabled) hook(on);
}

void EventDispatcher::clearTouches() {
    // Game code may still hold the Touch, and this flag is how it learns that the touch is over.
    for (ActiveTouch& t : touches_) t.touch->down_ = false;
    touches_.clear();
}

void EventDispatcher::reset() {
    removeAllListeners();
    // Set directly rather than through setEnabled, so the observer hook is not called.
    enabled_ = true;
    blocked_ = false;
    nextOrder_ = 0;
}

namespace {
// Drawing-order rank of every node with listeners in the running scene.
void rankNodes(Node* node, std::unordered_map<Node*, size_t>& rank, size_t& next) {
    // Children with negative z-order are numbered before their parent, the others after it; the
    // split relies on children() being sorted by z-order. A parent P with children A (-1), B (0)
    // and C (2) gives A 0, P 1, B 2, C 3, so events are offered to C, B, P, A.
    const auto& children = node->children();
    size_t i = 0;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        rankNodes(children[i], rank, next);
    rank[node] = next++;
    for (; i < children.size(); ++i) rankNodes(children[i], rank, next);
}

// Tested when the snapshot is taken and again before each callback, since an earlier callback may
// have removed the listener or stopped its node.
bool deliverable(const EventListener* l) {
    return l->isRegistered() && l->node() && l->node()->isRunning();
}
} // namespace

// The result owns references, so listeners removed by a callback stay alive until the event is
// done. Listeners added during the event are not in the snapshot and wait for the next one.
template <class L> std::vector<Ptr<L>> EventDispatcher::frontToBack() {
    std::vector<Ptr<L>> out;
    Scene* scene = Director::instance().runningScene();
    if (!scene || listeners_.empty()) return out;
    std::unordered_map<Node*, size_t> rank;
    size_t next = 0;
    rankNodes(scene, rank, next);
    std::vector<std::pair<size_t, L*>> found;
    for (auto& l : listeners_) {
        auto* typed = dynamic_cast<L*>(l.get());
        if (!typed || !deliverable(typed)) continue;
        auto it = rank.find(typed->node_);
        // A node outside the running scene's tree has no rank, and its listeners are left out.
        if (it != rank.end()) found.emplace_back(it->second, typed);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first; // front (drawn last) first
        return a.second->order_ < b.second->order_;
    });
    out.reserve(found.size());
    for (auto& f : found) out.emplace_back(f.second);
    return out;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 viewLocation) {
    auto active = std::find_if(touches_.begin(), touches_.end(),
                               [&](const ActiveTouch& t) { return t.touch->id() == id; });
    if (!accepts()) { // dropped, not queued; an end still ends the touch
        // Only an end or cancel has an effect here. A touch whose begin was dropped never enters
        // touches_, so its later moves and end find nothing even if input is back on by then.
        if (active != touches_.end() && phase != TouchPhase::Began && phase != TouchPhase::Moved) {
            active->touch->down_ = false;
            touches_.erase(active);
        }
        return;
    }
    auto onScreen = [](float v) { return std::fabs(v) <= kMaxTouchCoordinate; }; // false for NaN
    if (!onScreen(viewLocation.x) || !onScreen(viewLocation.y)) {
        bool ends = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
        bool tracked = active != touches_.end();
        // One line when a touch begins off screen, at its first move off screen and at its end.
        if (phase == TouchPhase::Began || (tracked && (ends || !active->offScreenLogged)))
            logf("input", "touch %d at (%g, %g) is off any screen: %s", id,
                 static_cast<double>(viewLocation.x), static_cast<double>(viewLocation.y),
                 ends ? "ended at its last location" : "dropped");
        if (tracked) active->offScreenLogged = true;
        if (!ends || !tracked) return;
        // The end goes on with the last known location, so the claimers still learn that the touch
        // is over, with previous and current location equal.
        viewLocation = active->touch->location_;
    }
    InputEvent event;
    event.type_ = InputEvent::Type::Touch;

    if (phase == TouchPhase::Began) {
        // A stale touch with the same id (its end was dropped) is forgotten silently.
        if (active != touches_.end()) {
            active->touch->down_ = false;
            touches_.erase(active);
        }
        Ptr<Touch> touch = Ptr<Touch>::adopt(new Touch);
        touch->id_ = id;
        touch->location_ = touch->previous_ = touch->start_ = viewLocation;
        std::vector<Ptr<TouchListener>> claimers;
        for (auto& l : frontToBack<TouchListener>()) {
            // A callback earlier in this loop may have detached this listener or stopped its node,
            // so the snapshot alone is not enough.
            if (!deliverable(l.get()) || !l->onBegan) continue;
            // Keeps the target node alive even if the callback removes it from the scene.
            Ptr<Node> hold(l->node_);
            event.target_ = hold.get();
            auto began = l->onBegan; // the callback may reassign its own function
            if (began(touch.get(), &event)) {
                claimers.push_back(l);
                // Swallowing counts only together with a claim: a swallowing listener that returns
                // false leaves the touch to those behind it.
                if (l->swallowsTouches()) break;
            }
        }
        // A touch nobody claimed is not tracked, so its moves and end stop at the lookup below.
        if (!claimers.empty()) touches_.push_back({touch, std::move(claimers)});
        return;
    }

    if (active == touches_.end()) return;
    // Copied before any callback runs, as a callback may change touches_ and leave the iterator
    // and its claimers invalid.
    Ptr<Touch> touch = active->touch;
    std::vector<Ptr<TouchListener>> claimers = active->claimers;
    touch->previous_ = touch->location_;
    touch->location_ = viewLocation;
    // An ended or cancelled touch is taken off the list before the callbacks, so isDown() is
    // already false inside onEnded and onCancelled.
    if (phase != TouchPhase::Moved) {
        touch->down_ = false;
        touches_.erase(active);
    }
    for (auto& l : claimers) {
        if (!deliverable(l.get())) continue;
        // Called through a copy, so the callback can reassign the listener's function while it
        // runs.
        auto fn = phase == TouchPhase::Moved   ? l->onMoved
                  : phase == TouchPhase::Ended ? l->onEnded
                                               : l->onCancelled;
        if (!fn) continue;
        Ptr<Node> hold(l->node_);
        event.target_ = hold.get();
        fn(touch.get(), &event);
    }
}

void EventDispatcher::dispatchKey(int keyCode, bool pressed) {
    // Checked once per key event: switching input off inside a callback does not stop the
    // listeners still to come.
    if (!accepts()) return;
    InputEvent event;
    event.type_ = InputEvent::Type::Key;
    for (auto& l : frontToBack<KeyListener>()) {
        if (!deliverable(l.get())) continue;
        auto fn = pressed ? l->onPressed : l->onReleased;
        if (!fn) continue;
        Ptr<Node> hold(l->node_);
        event.target_ = hold.get();
        fn(keyCode, &event);
    }
}

} // namespace engine
