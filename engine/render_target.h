// Render targets: nodes of w x h pixels that other nodes are drawn into.
//
// Drawing into a target:
//   target->begin() or target->beginWithClear(r, g, b, a);
//   target->drawNode(node);      // node and subtree, with the node's OWN transform only
//   target->end();
//   flushRenderer();             // "let the renderer draw": now everything is in the pixels
// Between begin and end the node's nodeToParentTransform maps straight into target pixels
// (1 design unit = 1 pixel, (0, 0) = bottom left); the node's ancestors are not applied.
// end() hands the queued commands to the renderer; they run, in order with those of other
// targets, at the next flushRenderer() (also done before a frame is composed and before the
// target's pixels are read by clear, image or save).
//
// Orientation: the texture stores the BOTTOM row first (see texture.h). The target node shows
// its content upright, centred on its position like a sprite; a sprite made from texture()
// shows it upside down unless flipped vertically.
#pragma once

#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/node.h"
#include "engine/texture.h"

#include <functional>
#include <string>

namespace engine {

class RenderTarget : public Node {
public:
    // Transparent black; nullptr when the size is not positive.
    static RenderTarget* create(int width, int height);

    void begin();
    // Colour channels in [0, 1], straight alpha.
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(Color4 color);
    // Queues the node and its subtree (visible ones) into the target.
    void drawNode(Node* node);
    void end();
    bool isDrawing() const { return drawing_; }

    // Sets every pixel to the colour at once (after running anything still queued); between
    // begin and end it clears what was drawn so far in this pass.
    void clear(float r, float g, float b, float a);
    void clear(Color4 color);

    // Upright copy of the content (top row first, premultiplied).
    Image image();
    // PNG into `path`: with alpha straight colour (RGBA), without RGB. Failure logs one line
    // and returns false.
    bool saveToFile(const std::string& path, bool withAlpha);

    Texture* texture() const { return texture_.get(); }
    int pixelWidth() const { return texture_->width(); }
    int pixelHeight() const { return texture_->height(); }

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc blendFunc() const { return blend_; }

    void draw(DrawContext& ctx, const Affine& toTarget) override;
    ~RenderTarget() override;

protected:
    RenderTarget() { anchor_ = {0.5f, 0.5f}; }

private:
    Ptr<Texture> texture_;
    DrawList list_;
    bool drawing_ = false;
    BlendFunc blend_ = kBlendNormal;
};

// Runs every command handed over by RenderTarget::end(), in order. Call it to "let the
// renderer draw"; the frame loop should call it once per frame even when no frame is composed.
void flushRenderer();
// Commands waiting for flushRenderer().
size_t pendingRenderCommands();

// Sees every list run into a render target, just before it runs, with the target's texture:
// how the render-target work of a real frame is captured. Empty: none.
using RenderObserver = std::function<void(const DrawList&, const Texture& target)>;
void setRenderObserver(RenderObserver observer);

// Runs render-target lists in place of the compositor (a GPU renderer, gpu_renderer.h); returns
// false to leave a list to the compositor. Empty: the compositor runs every list.
using RenderDevice = std::function<bool(const DrawList&, Texture& target)>;
void setRenderDevice(RenderDevice device);

// Brings into memory the pixels of every texture `list` reads that a renderer holds elsewhere
// (Texture::PixelSource), on this thread: the compositor reads them from several threads.
void fetchHeldPixels(const DrawList& list);

} // namespace engine
