// The GPU renderer: executes the same DrawLists as the compositor, with OpenGL ES 3.0 / WebGL2
// (the subset both have), in whatever context is current when its functions are called.
//
// Pixels agree with the compositor's (compositor.h): a fragment is drawn when its centre maps
// inside the command's source rectangle through texelMapOf, exactly the compositor's coverage
// test; textured commands sample the texture with the compositor's arithmetic (nearest where
// every pixel centre falls on a texel centre, else bilinear with weights rounded to 1/128,
// clamped to the source rectangle, the weighted sum truncated), then modulate by the command's
// colour in the shader; the blend pair becomes glBlendFuncSeparate on premultiplied colours.
// Quads with the same texture and blend go out in one draw; what later opaque layers hide and
// what samples only clear texels is not drawn at all.
//
// Textures: each engine Texture gets one GL texture, uploaded on first use and again only when
// its generation changed (Texture::generation); GL textures of destroyed engine textures are
// freed at the next draw. A render target's texture is a framebuffer texture: lists run into
// it on the GPU, and its memory copy is only made when something reads it (Texture::data()
// through Texture::PixelSource), or by readBack().
//
// Usage, with a current GLES 3 / WebGL2 context (or a GL 3.3 core one):
//   std::string error;
//   auto gpu = GpuRenderer::create(error);   // null + error when the context cannot run it
//   gpu->install();                          // render targets drawn on the GPU from now on
//   each frame: buildFrameList(list); gpu->drawFrame(list, w, h); swap buffers
//   on context loss: gpu->contextLost();  (draw with the compositor meanwhile)
//   once a new context is current: gpu->contextRestored();
//   before the context goes: gpu.reset() (reads held render targets back into memory)
#pragma once

#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/texture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

struct GpuStats {
    uint64_t frames = 0;       // drawFrame calls
    uint64_t lists = 0;        // lists run (frames and render targets)
    uint64_t draws = 0;        // draw calls (one per batch of quads)
    uint64_t quads = 0;        // quads drawn (pieces of quads: hidden parts are cut away)
    uint64_t pixels = 0;       // pixels the quads are rasterised over, overdraw counted
    uint64_t uploads = 0;      // texture uploads
    uint64_t uploadBytes = 0;  // bytes uploaded
    uint64_t readbacks = 0;    // render targets or framebuffers read back into memory
    uint64_t liveTextures = 0; // GL textures held now
};

class GpuRenderer {
public:
    // Compiles the shaders and makes the buffers in the current context. Null, with `error`
    // saying why, when there is no usable context.
    static std::unique_ptr<GpuRenderer> create(std::string& error);
    // Reads every render target the GPU holds back into memory and frees the GL objects: the
    // context must still be current (unless it was lost).
    ~GpuRenderer();
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    // Runs a frame's list (buildFrameList) into `framebuffer` (0: the default one), width x
    // height pixels, row 0 at the bottom. Does not swap.
    void drawFrame(const DrawList& list, int width, int height, unsigned framebuffer = 0);
    // Runs a list into the texture on the GPU, as the compositor would into its pixels. False
    // when it cannot (context lost, a texture larger than the GPU takes): nothing was drawn.
    bool drawInto(const DrawList& list, Texture& target);
    // Copies the texture's GPU pixels into memory now (done by itself on the first read).
    void readBack(Texture& target);
    // width x height pixels of `framebuffer` (0: the default one), top row first.
    Image readFramebuffer(int width, int height, unsigned framebuffer = 0);

    // Render-target lists run here from now on (render_target.h's setRenderDevice), until
    // uninstall() or destruction. While the context is lost they go to the compositor.
    void install();
    void uninstall();

    // The context is gone: GL objects are forgotten without being deleted; render targets keep
    // the pixels memory last had (one log line names how many lost newer ones). Until
    // contextRestored() nothing is drawn and ready() is false.
    void contextLost();
    // A new context is current: shaders and buffers are made again; textures are uploaded
    // again as they are used. False (with `error`) when the new context cannot run them.
    bool contextRestored(std::string& error);
    bool ready() const;

    // GL_RENDERER and GL_VERSION of the context, for log lines.
    const std::string& description() const;
    const GpuStats& stats() const;

    struct State;

private:
    GpuRenderer();
    std::unique_ptr<State> s_;
};

} // namespace engine
