/*
 * Records draw commands per target and runs them later against the target's texture. A pass
 * collects commands in list_; end() moves them to a queue shared through the engine context, and
 * flushRenderer() runs that queue oldest first. Each list is shown to the observer, then offered
 * to the device, and falls to the compositor if the device is unset or declines it. Reading or
 * clearing pixels outside a pass flushes first.
 */
#include "engine/render_target.h"

#include "engine/compositor.h"
#include "engine/context.h"
#include "engine/log.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {
namespace {

// Exceeded at the 257th list, when end() runs all 257 itself.
constexpr size_t kMaxPendingLists = 256;

struct PendingList {
    // Owning reference: the RenderTarget may be destroyed between end() and the flush, and its
    // texture must still be there to draw into.
    Ptr<Texture> target;
    DrawList list;
};

} // namespace

namespace detail {
struct RendererState {
    std::vector<PendingList> pending; // draw lists not yet run, oldest first
    RenderObserver observer;
};
ENGINE_CONTEXT_PIECE(RendererState)
} // namespace detail

namespace {

std::vector<PendingList>& pending() {
    return context().renderer.get().pending;
}

RenderObserver& observer() {
    return context().renderer.get().observer;
}

RenderDevice& device() {
    // A function-local static is shared by the whole process, while the observer belongs to the
    // current context.
    static RenderDevice d;
    return d;
}

void run(const DrawList& list, Texture& target) {
    if (observer()) observer()(list, target);
    if (device() && device()(list, target)) return;
    fetchHeldPixels(list);
    executeDrawList(list, target);
}

Color4 colorFromUnit(float r, float g, float b, float a) {
    return {unitToByte(r), unitToByte(g), unitToByte(b), unitToByte(a)};
}

} // namespace

void flushRenderer() {
    // Lists queued while flushing (none today) wait for the next flush.
    std::vector<PendingList> lists;
    // Taking the queue out first keeps the loop below valid if an observer or device queues
    // another list.
    std::swap(lists, pending());
    for (PendingList& p : lists) run(p.list, *p.target);
}

void setRenderDevice(RenderDevice d) {
    device() = std::move(d);
}

void fetchHeldPixels(const DrawList& list) {
    for (const DrawCommand& c : list.commands)
        if (c.texture && c.texture->pixelSource()) c.texture->data();
}

void setRenderObserver(RenderObserver o) {
    observer() = std::move(o);
}

size_t pendingRenderCommands() {
    size_t n = 0;
    for (const PendingList& p : pending()) n += p.list.commands.size();
    return n;
}

RenderTarget* RenderTarget::create(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        log("render", format("render target of %d x %d refused", width, height));
        return nullptr;
    }
    RenderTarget* t = initialised(new (std::nothrow) RenderTarget());
    if (!t) return nullptr;
    t->texture_ = Texture::create(width, height);
    if (!t->texture_) return nullptr; // the pool still deletes t
    t->texture_->setNeverOpaque();
    t->setContentSize({float(width), float(height)});
    return t;
}

RenderTarget::~RenderTarget() = default;

void RenderTarget::begin() {
    // Commands of a pass that was begun but not ended are dropped here.
    list_.clear();
    drawing_ = true;
}

void RenderTarget::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(colorFromUnit(r, g, b, a));
}

void RenderTarget::beginWithClear(Color4 color) {
    begin();
    DrawContext(list_).clear(color);
}

void RenderTarget::drawNode(Node* node) {
    if (!node) return;
    if (!drawing_) {
        log("render", "drawNode outside begin/end ignored");
        return;
    }
    DrawContext ctx(list_);
    node->visit(ctx, Affine::identity());
}

void RenderTarget::end() {
    if (!drawing_) return;
    drawing_ = false;
    if (list_.empty()) return;
    pending().push_back({texture_, std::move(list_)});
    list_ = DrawList{};
    // A frame loop that never flushes must not let queued work grow without bound.
    if (pending().size() > kMaxPendingLists) flushRenderer();
}

void RenderTarget::clear(float r, float g, float b, float a) {
    clear(colorFromUnit(r, g, b, a));
}

void RenderTarget::clear(Color4 color) {
    if (drawing_) { // between begin and end: in order with what is being drawn
        DrawContext(list_).clear(color);
        return;
    }
    // Older queued lists must run first; left in the queue, they would paint over the cleared
    // pixels at the next flush.
    flushRenderer();
    DrawList list;
    DrawContext(list).clear(color);
    run(list, *texture_);
}

// The flush covers lists already ended; commands of a pass still open sit in list_ and do not
// appear in the copy.
Image RenderTarget::image() {
    flushRenderer();
    return imageFromRows(bottomFirstRows(*texture_));
}

bool RenderTarget::saveToFile(const std::string& path, bool withAlpha) {
    flushRenderer();
    return savePng(path, bottomFirstRows(*texture_), withAlpha);
}

// The destination is the node's contentSize_, so changing that scales the picture while the
// texture keeps its pixel size.
void RenderTarget::draw(DrawContext& ctx, const Affine& toTarget) {
    // Stored bottom row first; flipping once more shows it upright.
    ctx.drawTexture(texture_.get(), Rect{Vec2{}, texture_->size()}, Rect{Vec2{}, contentSize_},
                    toTarget, modulateColor(color_, opacity_), blend_, false, true);
}

} // namespace engine
