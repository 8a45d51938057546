// Scene-graph node: transform, children ordered by local z-order, tags, the enter/exit life
// cycle, and the node's own actions and timers.
//
// Transform (node to parent): translate(position) * rotate(rotation, clockwise) *
// scale(scaleX, scaleY) * translate(-anchor * contentSize). Layers and scenes override
// nodeToParentTransform so that position is their bottom-left corner while they still scale and
// rotate about their anchor (see Layer).
//
// Drawing: visit() draws children of negative z-order, then the node itself (draw()), then the
// remaining children; equal z-orders keep the order of addition. Invisible nodes skip their
// subtree. Opacity and tint belong to the node alone.
//
// Life cycle: a node added under a running node enters (onEnter, running() becomes true, its
// actions and timers start counting); removal makes it exit (onExit). Removing with clean-up also
// stops its actions and timers.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {

class Action;
class DrawContext; // defined by the renderer
class InputEvent;
class Scene;
namespace detail {
struct NodeClock; // actions and timers of one node (scheduler.cpp)
}

constexpr int kNoTag = -1;

class Node : public Ref {
public:
    static Node* create();
    Node();
    ~Node() override;
    // Initialisation hook run by createNode(); derived nodes call the base first.
    virtual bool init() { return true; }

    // --- hierarchy --------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int zOrder);
    void addChild(Node* child, int zOrder, int tag);
    Node* getChildByTag(int tag) const; // first child with the tag, or nullptr
    // Adding a null child does nothing (one log line); adding one that already has a parent, or
    // this node itself or one of its ancestors (a loop), is a misuse (engine/check.h) and does
    // nothing.
    // Removal of a node that is not a child does nothing. cleanup stops actions, timers and
    // input listeners of the whole subtree.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    // New z-order; the child then draws after the others of equal z-order.
    void reorderChild(Node* child, int zOrder);
    // In drawing order (z-order, then order of addition).
    const std::vector<Node*>& children() const {
        sortChildrenIfNeeded();
        return children_;
    }
    Node* parent() const { return parent_; }
    // Parent with a run-time type check: nullptr when absent or of another type.
    template <class T> T* parentAs() const { return dynamic_cast<T*>(parent_); }
    Scene* scene() const; // the scene this node is in, or nullptr

    int zOrder() const { return zOrder_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- geometry ---------------------------------------------------------------------------
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // The single scale; meaningful when both axes agree (returns scaleX).
    float scale() const { return scaleX_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    float rotation() const { return rotation_; } // degrees, clockwise
    void setRotation(float degrees);
    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size s);

    virtual Affine nodeToParentTransform() const;
    Affine parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    // World space = design coordinates (origin bottom left), the space the scene lives in.
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // A point in view coordinates (window pixels, origin top left) into this node's space.
    Vec2 convertViewToNodeSpace(Vec2 viewPoint) const;
    // Axis-aligned box of (0,0)-(contentSize) under nodeToParentTransform, in parent space.
    Rect boundingBox() const;

    // --- look -------------------------------------------------------------------------------
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    uint8_t opacity() const { return opacity_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    Color3 color() const { return color_; }
    virtual void setColor(Color3 c) { color_ = c; }

    // Frame shown by frame animations. Nodes with pictures (sprites) override both; the frame
    // object is whatever such a node shows (a texture). Plain nodes ignore frames.
    virtual Ref* displayedFrame() const { return nullptr; }
    virtual void setDisplayedFrame(Ref* frame) { (void)frame; }

    // --- life cycle -------------------------------------------------------------------------
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions, timers and input listeners of this node and (recursively) its children.
    void cleanup();

    // --- actions ----------------------------------------------------------------------------
    // Starts the action on this node (it takes its start values now) and returns it. The node
    // holds the action until it finishes or is stopped. An action object runs on one node at a
    // time; running one that already runs is a misuse (engine/check.h) and does nothing.
    // Actions step only while the node is running and the director is not paused.
    Action* runAction(Action* action);
    void stopAllActions(); // no-op when there are none
    void stopAction(Action* action);
    // Unfinished actions of this node.
    size_t numberOfRunningActions() const;

    // --- timers -----------------------------------------------------------------------------
    using TimerFn = std::function<void(float dt)>;
    // Calls fn every `interval` seconds (0: every frame), `repeat` extra times after the first
    // (kRepeatForever: for ever). The first call comes `delay` seconds after scheduling when
    // delay > 0, else `interval` seconds after. fn gets the time since its previous call.
    // Scheduling a key that is scheduled replaces that timer. Time counts only while the node
    // is running and the director is not paused; negative or non-finite times count as 0.
    static constexpr uint32_t kRepeatForever = 0xffffffffu;
    void schedule(TimerFn fn, const std::string& key, float interval = 0,
                  uint32_t repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(TimerFn fn, const std::string& key, float delay); // one call after delay
    void unschedule(const std::string& key);                            // no-op when not scheduled
    bool isScheduled(const std::string& key) const;
    void unscheduleAll();
    // Per-frame update(dt) while running.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }

    // --- drawing ----------------------------------------------------------------------------
    // Draws the subtree with `parentToTarget` as the transform of the parent's space.
    virtual void visit(DrawContext& ctx, const Affine& parentToTarget);
    // Draws this node alone; `toTarget` maps node space to the target. Plain nodes draw nothing.
    virtual void draw(DrawContext& ctx, const Affine& toTarget) {
        (void)ctx;
        (void)toTarget;
    }

protected:
    void sortChildrenIfNeeded() const;

    Vec2 position_;
    Vec2 anchor_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    Size contentSize_;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3 color_;

private:
    friend class Director;
    friend class EventDispatcher;
    friend class Scheduler;
    bool isInSubtreeOf(const Node* root) const; // root itself, or one of its descendants
    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_; // retained
    mutable bool childrenDirty_ = false;
    int zOrder_ = 0;
    uint64_t orderOfArrival_ = 0;
    int tag_ = kNoTag;
    std::string name_;
    bool running_ = false;
    bool hasListeners_ = false;          // set by the event dispatcher
    detail::NodeClock* clock_ = nullptr; // created on first action or timer
};

// A layer: content size = design size (at construction), position = bottom-left corner,
// anchor (0.5, 0.5) about which it scales and rotates:
// node to parent = translate(position + anchor * size) * rotate * scale * translate(-anchor *
// size).
class Layer : public Node {
public:
    static Layer* create();
    Layer();
    Affine nodeToParentTransform() const override;
    // Key-released handler for screens; a key listener is bound to it by the screen itself.
    virtual void onKeyReleased(int keyCode, InputEvent* event) {
        (void)keyCode;
        (void)event;
    }
};

// The root of a running screen; behaves like a layer.
class Scene : public Layer {
public:
    static Scene* create();
    Scene() = default;
};

// The last step of every node factory: `t` comes from `new (std::nothrow)`; runs init() and
// autoreleases it, or deletes it and gives nullptr when the allocation or init() failed.
template <class T> T* initialised(T* t) {
    if (t && t->init()) return autoreleased(t);
    delete t;
    return nullptr;
}

// Creates T from args with `new (std::nothrow)`, runs init(), autoreleases; nullptr on failure.
template <class T, class... Args> T* createNode(Args&&... args) {
    return initialised(new (std::nothrow) T(std::forward<Args>(args)...));
}

} // namespace engine
