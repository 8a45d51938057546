#include "engine/node.h"

#include "engine/action.h"
#include "engine/check.h"
#include "engine/context.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/scheduler.h"

#include <algorithm>

namespace engine {

namespace detail {
struct NodeState {
    uint64_t orderOfArrival = 0; // of the last child added
};
ENGINE_CONTEXT_PIECE(NodeState)
} // namespace detail

namespace {

// Retained copy of a child list, so callbacks may change the tree while we walk it.
struct ChildSnapshot {
    std::vector<Node*> nodes;
    explicit ChildSnapshot(const std::vector<Node*>& children) : nodes(children) {
        for (Node* n : nodes) n->retain();
    }
    ~ChildSnapshot() {
        for (Node* n : nodes) n->release();
    }
};
} // namespace

Node* Node::create() {
    return createNode<Node>();
}

Node::Node() : anchor_(0, 0) {}

// A child that something else still retains outlives this node, so its parent pointer is cleared
// before the release. No exit handlers run here.
Node::~Node() {
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    if (clock_) Scheduler::instance().forget(this);
    if (hasListeners_) EventDispatcher::instance().removeListenersFor(this);
}

// --- hierarchy ------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // The null checks let a null child reach the three-argument form, which logs it.
    addChild(child, child ? child->zOrder_ : 0, child ? child->tag_ : kNoTag);
}
void Node::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->tag_ : kNoTag);
}

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child) {
        log("engine", "addChild: null child ignored");
        return;
    }
    if (ENGINE_MISUSE(child->parent_,
                      "cannot add child %s to %s: it already has parent %s; call "
                      "removeFromParent() on it first",
                      typeName(*child).c_str(), typeName(*this).c_str(),
                      typeName(*child->parent_).c_str()))
        return;
    if (ENGINE_MISUSE(child == this,
                      "cannot add %s as a child of itself: the tree would loop; add it to "
                      "another node",
                      typeName(*child).c_str()))
        return;
    if (ENGINE_MISUSE(isInSubtreeOf(child),
                      "cannot add child %s to %s: the child is an ancestor of %s, and the tree "
                      "would loop; add it to a node outside its own subtree",
                      typeName(*child).c_str(), typeName(*this).c_str(), typeName(*this).c_str()))
        return;
    child->retain();
    child->parent_ = this;
    child->zOrder_ = zOrder;
    child->tag_ = tag;
    child->orderOfArrival_ = ++context().nodes.get().orderOfArrival;
    children_.push_back(child);
    childrenDirty_ = true;
    if (auto& hook = observer().childAdded) hook(child, this, zOrder, tag);
    if (running_) child->onEnter();
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

void Node::removeChild(Node* child, bool cleanupChild) {
    if (!child || child->parent_ != this) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // Keep it alive through its exit handlers; the list's reference goes last.
    child->retain();
    // Exit and clean-up run while the child is still linked, so its handlers can still reach
    // parent().
    if (child->running_) child->onExit();
    if (cleanupChild) child->cleanup();
    // onExit may have removed it already.
    it = std::find(children_.begin(), children_.end(), child);
    // If a handler already removed the child, that nested call dropped the list's reference and
    // told the observer; only the reference taken above is left to release.
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
        if (auto& hook = observer().childRemoved) hook(child, this);
        child->release();
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanupChild) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanupChild);
}

void Node::removeAllChildren(bool cleanupChildren) {
    ChildSnapshot snap(children_);
    // Children that a handler removed meanwhile fail removeChild()'s parent check, and children
    // added meanwhile are not in the snapshot and stay.
    for (Node* child : snap.nodes) removeChild(child, cleanupChildren);
}

void Node::removeFromParent(bool cleanupSelf) {
    if (parent_) parent_->removeChild(this, cleanupSelf);
}

void Node::reorderChild(Node* child, int zOrder) {
    if (!child || child->parent_ != this) return;
    child->zOrder_ = zOrder;
    child->orderOfArrival_ = ++context().nodes.get().orderOfArrival;
    childrenDirty_ = true;
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    // Arrival numbers can repeat once resetOrderOfArrival() restarts the count; the stable sort
    // then leaves such ties in their present order.
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->zOrder_ != b->zOrder_) return a->zOrder_ < b->zOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

bool Node::isInSubtreeOf(const Node* root) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == root) return true;
    return false;
}

Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- geometry -------------------------------------------------------------------------------

void Node::setPosition(Vec2 p) {
    position_ = p;
}
void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
}
void Node::setScale(float s) {
    scaleX_ = scaleY_ = s;
}
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}
void Node::setScaleX(float sx) {
    scaleX_ = sx;
}
void Node::setScaleY(float sy) {
    scaleY_ = sy;
}
void Node::setRotation(float degrees) {
    rotation_ = degrees;
}
void Node::setContentSize(Size s) {
    contentSize_ = s;
}

namespace {
// translate(t) * rotate(rot) * scale(sx, sy) * translate(-pivot), composed by hand.
Affine makeTransform(Vec2 t, float rot, float sx, float sy, Vec2 pivot) {
    float cs = 1, sn = 0;
    if (rot != 0) {
        float r = degToRad(rot);
        cs = std::cos(r);
        sn = std::sin(r);
    }
    // Linear part: R * S, clockwise R = [cs sn; -sn cs] in (a c; b d) layout.
    float a = cs * sx, b = -sn * sx, c = sn * sy, d = cs * sy;
    // The translation is chosen so that the pivot lands exactly on t. With t (100, 50), rot 90, sx
    // 2, sy 1 and pivot (10, 0), the linear part is a 0, b -2, c 1, d 0 and the translation (100,
    // 70), so the pivot maps to (100, 50).
    return {a, b, c, d, t.x - (a * pivot.x + c * pivot.y), t.y - (b * pivot.x + d * pivot.y)};
}
} // namespace

Affine Node::nodeToParentTransform() const {
    Vec2 pivot = anchor_.scaled(contentSize_.toVec2());
    return makeTransform(position_, rotation_, scaleX_, scaleY_, pivot);
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each ancestor multiplies from the left because the right-hand factor applies first. The call
    // is virtual, so layers on the way up use their own positioning rule.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertViewToNodeSpace(Vec2 viewPoint) const {
    return convertToNodeSpace(Director::instance().viewToDesign(viewPoint));
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().apply(Rect(Vec2{}, contentSize_));
}

// --- life cycle -----------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the walk, so a child added by a handler enters at once through addChild(); the
    // running_ test below then keeps anything from entering twice.
    running_ = true;
    if (clock_) Scheduler::instance().noteEntered(this);
    sortChildrenIfNeeded();
    ChildSnapshot snap(children_);
    for (Node* child : snap.nodes)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
    ChildSnapshot snap(children_);
    for (Node* child : snap.nodes)
        if (child->parent_ == this && child->running_) child->onExit();
    // Cleared only after the children have exited, so their handlers still see a running parent.
    running_ = false;
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    if (hasListeners_) EventDispatcher::instance().removeListenersFor(this);
    ChildSnapshot snap(children_);
    for (Node* child : snap.nodes)
        if (child->parent_ == this) child->cleanup();
}

// --- drawing --------------------------------------------------------------------------------

void Node::visit(DrawContext& ctx, const Affine& parentToTarget) {
    if (!visible_) return;
    Affine toTarget = parentToTarget * nodeToParentTransform();
    sortChildrenIfNeeded();
    size_t i = 0, n = children_.size();
    // Relies on the sorted list: i stops at the first child that is not negative, and the second
    // loop resumes there. Z-orders -1, 0, 3 draw as -1, this node, 0, 3.
    for (; i < n && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(ctx, toTarget);
    draw(ctx, toTarget);
    for (; i < n; ++i) children_[i]->visit(ctx, toTarget);
}

// --- layers ---------------------------------------------------------------------------------

Layer* Layer::create() {
    return createNode<Layer>();
}

Layer::Layer() {
    anchor_ = {0.5f, 0.5f};
    contentSize_ = Director::instance().viewDesignSize();
}

Affine Layer::nodeToParentTransform() const {
    Vec2 pivot = anchor_.scaled(contentSize_.toVec2());
    // Adding the pivot to the position cancels its subtraction at scale 1 without rotation,
    // leaving the corner at position_. For an 800 x 600 layer at scale 0.5, the corner moves in by
    // (200, 150) and the centre stays put.
    return makeTransform(position_ + pivot, rotation_, scaleX_, scaleY_, pivot);
}

Scene* Scene::create() {
    return createNode<Scene>();
}

} // namespace engine
