// Input: touches and keys, one event dispatcher for the whole application.
//
// Platforms (or the frame driver) queue raw events with the director (Director::queueTouch,
// Director::queueKey); the director hands them to the dispatcher at the start of the next
// frame. Whether the dispatcher is on is checked at that moment: an event delivered while it is
// off (or while a fade transition runs) is dropped, never kept for later.
//
// Listeners are attached to a node (scene-graph priority) and are offered events front to back,
// i.e. in the reverse of the nodes' drawing order; several listeners of one node go in the order
// they were added. Only listeners of running nodes get events. Removing a node with clean-up, or
// destroying it, removes its listeners. Adding or removing listeners, or nodes, from inside a
// callback is safe; the node and the listener are retained while the callback runs.
//
// Touches: a listener that returns true from onBegan claims the touch and then gets its moves,
// end and cancel (in the claiming order). A swallowing listener that claims a touch hides it from
// the listeners behind it. An end or cancel that arrives while the dispatcher is off is not
// delivered, but the touch is over (Touch::isDown). Keys are never claimed: every key listener
// gets every key event.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"

#include <functional>
#include <vector>

namespace engine {

class Node;

constexpr int kKeyBack = 6; // the back key
// Letter keys have the code of their capital ('A' to 'Z'). A key pressed while Ctrl or Shift is
// held has these bits added to its code (Ctrl+Shift+Z is kKeyCtrl | kKeyShift | 'Z'), so a
// handler that compares codes with kKeyBack sees no back key in Ctrl+Back.
constexpr int kKeyCtrl = 1 << 16;
constexpr int kKeyShift = 1 << 17;
constexpr int kKeyModifiers = kKeyCtrl | kKeyShift;

// One finger. Locations are in view coordinates (window pixels, origin top left).
class Touch : public Ref {
public:
    int id() const { return id_; }
    Vec2 locationInView() const { return location_; }
    Vec2 previousLocationInView() const { return previous_; }
    Vec2 startLocationInView() const { return start_; }
    // The same, in design coordinates (origin bottom left).
    Vec2 location() const;
    Vec2 previousLocation() const;
    Vec2 startLocation() const;
    // True until the touch is over for the dispatcher: its end or cancel arrived (delivered, or
    // dropped while input was off), or it was forgotten (a scene change, a new touch with its
    // id). A listener that follows one touch across frames checks this: a touch that ended
    // while input was off never sends its end.
    bool isDown() const { return down_; }

private:
    friend class EventDispatcher;
    int id_ = 0;
    Vec2 location_, previous_, start_;
    bool down_ = true;
};

// Passed with every touch and key callback; the target is the node of the listener being
// called. (Not to be mixed up with platform::PlatformEvent, what a platform reports, nor with
// RecordingAudio::AudioEvent, a call the recording audio back end remembers.)
class InputEvent {
public:
    enum class Type { Touch, Key };
    Type type() const { return type_; }
    Node* currentTarget() const { return target_; }

private:
    friend class EventDispatcher;
    Type type_ = Type::Touch;
    Node* target_ = nullptr;
};

class EventListener : public Ref {
public:
    Node* node() const { return node_; }
    bool isRegistered() const { return registered_; }

protected:
    EventListener() = default;

private:
    friend class EventDispatcher;
    Node* node_ = nullptr; // non-owning; cleared when the node goes
    bool registered_ = false;
    uint64_t order_ = 0;
};

class TouchListener : public EventListener {
public:
    static TouchListener* create();
    std::function<bool(Touch*, InputEvent*)> onBegan;
    std::function<void(Touch*, InputEvent*)> onMoved;
    std::function<void(Touch*, InputEvent*)> onEnded;
    std::function<void(Touch*, InputEvent*)> onCancelled;
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool swallowsTouches() const { return swallow_; }

private:
    bool swallow_ = false;
};

class KeyListener : public EventListener {
public:
    static KeyListener* create();
    std::function<void(int keyCode, InputEvent*)> onPressed;
    std::function<void(int keyCode, InputEvent*)> onReleased;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Touch locations come from outside (a screen, a script). Farther than this from the view's
// origin, or not finite, a location is no place on any screen: such a touch never begins, such
// a move is dropped, and such an end or cancel is delivered at the touch's last location, with a
// log line for the first and the last of them. (Windows are at most 16384 pixels a side.)
constexpr float kMaxTouchCoordinate = 1 << 20;

class EventDispatcher {
public:
    static EventDispatcher& instance();

    // Attaches the listener to the node (retains the listener). Null arguments or a listener that
    // is already registered: nothing happens.
    void addListener(EventListener* listener, Node* node);
    void removeListener(EventListener* listener); // no-op when not registered
    void removeListenersFor(Node* node);
    void removeAllListeners();
    size_t listenerCount() const { return listeners_.size(); }

    // Off drops every touch and key event until switched on again.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // Delivery (the director calls these at the start of a frame). Locations in view coordinates.
    void dispatchTouch(TouchPhase phase, int id, Vec2 viewLocation);
    void dispatchKey(int keyCode, bool pressed);
    // Forgets every touch in progress (scene changes, reset).
    void clearTouches();
    // No listeners, no touches, on and unblocked, the arrival count at 0 (engine::resetAll).
    void reset();

    // The director blocks input during fades on top of the on/off switch.
    void setBlocked(bool blocked) { blocked_ = blocked; }
    bool accepts() const { return enabled_ && !blocked_; }

private:
    struct ActiveTouch {
        Ptr<Touch> touch;
        std::vector<Ptr<TouchListener>> claimers;
        bool offScreenLogged = false; // a location of this touch was dropped and logged
    };
    template <class L> std::vector<Ptr<L>> frontToBack();

    std::vector<Ptr<EventListener>> listeners_;
    std::vector<ActiveTouch> touches_;
    uint64_t nextOrder_ = 0;
    bool enabled_ = true;
    bool blocked_ = false;
};

} // namespace engine
