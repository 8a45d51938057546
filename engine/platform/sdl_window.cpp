// SDL2 window platform: shows frames stretched over the window (1:1 at its pixel size), turns the
// mouse, touch-screen fingers, the back keys and minimise/restore into platform events. Asked to,
// it makes an OpenGL ES 3 context (else GL 3.3 core) that frames are drawn into on the GPU;
// pixels given to present() are then shown through the same context.
#include "engine/platform/platform.h"

#include "engine/director.h"
#include "engine/input.h"

#include <SDL.h>
#if ENGINE_HAVE_GPU
#include <GLES3/gl3.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::platform {
namespace {

// Opens one SDL window and shows frames in it by one of two routes, chosen once in open(): an
// OpenGL context when the GPU was requested and one could be made, otherwise an SDL renderer with
// a streaming texture. present() takes the matching route for pixels, while presentDrawn() only
// swaps what was already drawn into the context. In the other direction poll() drains SDL's queue
// through translate(), which keeps enough state about the mouse button, finger slots and
// minimising to drop events that have no partner. requestGpu() has to come before open(), and
// frames, sizes and touch coordinates make sense only once open() has succeeded.
constexpr double kDisplayShare = 0.9;

// Owns every SDL and GL handle it holds. After a successful open() exactly one of context_ and
// renderer_ is set, and the other methods choose their path by testing them.
class SdlWindow final : public Platform {
public:
    // Tears down in reverse order of creation: GL objects need their context, the context and
    // renderer need the window, and the texture goes before the renderer that made it. Each step
    // tests its handle, so this also cleans up after an open() that failed halfway.
    ~SdlWindow() override {
        dropContext();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(int width, int height, const std::string& title, std::string& error) override {
        // Mouse and fingers stay apart: the mouse is touch 0, each finger a touch of its own.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // "1" asks for linear filtering when the frame is stretched. SDL reads the hint when a
        // texture is created, so it has to be set before present() makes one.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open a window (") + SDL_GetError() +
                    "): start it where a display is available, or run with --headless";
            return false;
        }
        // SDL counts subsystem initialisations, so the destructor gives back one only if this
        // object took one.
        initialised_ = true;
        // The automatic size applies only when both dimensions are zero.
        if (width == 0 && height == 0) fitDisplay(width, height);
        const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
        // On failure this leaves window_ null, and the plain window below is then made without the
        // OpenGL flag.
        if (gpuWanted_) openWithContext(title, width, height, flags);
        if (!window_)
            window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, flags);
        // No renderer is made beside a context, since both would draw to the same window.
        if (window_ && !context_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!window_ || (!renderer_ && !context_)) {
            error = std::string("cannot create the window (") + SDL_GetError() +
                    "): check the display, or run with --headless";
            return false;
        }
        // These stay the view size for the object's whole life, even if the window is later
        // resized; toView() scales events back to them.
        width_ = width;
        height_ = height;
        // now() counts from here, so the clock starts near zero when open() returns.
        epoch_ = SDL_GetPerformanceCounter();
        return true;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int pixelWidth() const override { return outputSize().first; }
    int pixelHeight() const override { return outputSize().second; }

    void poll(const EventSink& sink) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) translate(e, sink);
    }

    bool presents() const override { return true; }

    void requestGpu(bool wanted) override { gpuWanted_ = wanted; }
    bool hasGpu() const override { return context_ != nullptr; }
    std::string gpuError() const override { return gpuError_; }
    void presentDrawn() override {
        if (!context_) return;
        SDL_GL_SwapWindow(window_);
        ++frames_;
    }

    // A null or empty frame is ignored and not counted.
    void present(const FrameView& frame) override {
        if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;
        if (context_) return presentThroughContext(frame);
        // The texture is kept between frames and remade only when the frame size changes. If
        // creation fails it stays null, so the next frame tries again.
        if (!texture_ || frame.width != texW_ || frame.height != texH_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                         SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
            texW_ = frame.width;
            texH_ = frame.height;
            if (!texture_) return;
        }
        // The stride is passed on, so rows with padding upload correctly.
        SDL_UpdateTexture(texture_, nullptr, frame.pixels, frame.stride);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr); // exact fit
        SDL_RenderPresent(renderer_);
        ++frames_;
    }
    uint64_t framesPresented() const override { return frames_; }

    double now() const override {
        // The counters are subtracted as integers before the conversion, which keeps full
        // precision however large the raw counter is.
        return double(SDL_GetPerformanceCounter() - epoch_) / double(SDL_GetPerformanceFrequency());
    }
    void sleepUntil(double seconds) override {
        double left = seconds - now();
        // SDL_Delay takes whole milliseconds and the cast rounds down: 16.7 ms left asks for 16,
        // and 1 ms or less returns at once.
        if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000));
    }

private:
    // A window with an OpenGL ES 3.0 context, else one with a GL 3.3 core context; neither:
    // no window (the caller makes a plain one) and gpuError_ says why.
    void openWithContext(const std::string& title, int width, int height, Uint32 flags) {
#if ENGINE_HAVE_GPU
        struct Attempt {
            int profile, major, minor;
            const char* name;
        };
        const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"},
                                    { SDL_GL_CONTEXT_PROFILE_CORE,
                                      3,
                                      3,
                                      "OpenGL 3.3 core" }};
        std::string errors;
        for (const Attempt& a : attempts) {
            // Clears what the previous attempt set, so each one starts from SDL's defaults.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            // The GL attributes must be set before the window exists because they can decide its
            // pixel format, so each attempt makes a window of its own.
            window_ =
                SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 width, height, flags | SDL_WINDOW_OPENGL);
            if (window_) context_ = SDL_GL_CreateContext(window_);
            // A context that cannot be made current counts as a failure too, and is dropped below
            // like a missing one.
            if (context_ && SDL_GL_MakeCurrent(window_, context_) == 0) {
                SDL_GL_SetSwapInterval(0); // the frame loop paces itself
                return;
            }
            // The message is read before the clean-up, whose own SDL calls could replace it.
            errors += std::string(errors.empty() ? "" : "; ") + a.name + ": " + SDL_GetError();
            dropContext();
            if (window_) SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        gpuError_ = "no OpenGL context (" + errors + ")";
#else
        (void)title, (void)width, (void)height, (void)flags;
        gpuError_ = "this build has no GPU renderer";
#endif
    }

    // Does nothing without a context, so it can be called from a failed attempt and again from the
    // destructor. The GL names are deleted first, while the context that owns them still exists.
    void dropContext() {
#if ENGINE_HAVE_GPU
        if (!context_) return;
        if (blitTexture_) glDeleteTextures(1, &blitTexture_);
        if (blitFramebuffer_) glDeleteFramebuffers(1, &blitFramebuffer_);
        blitTexture_ = blitFramebuffer_ = 0;
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
#endif
    }

    // Pixels (top row first) into a texture, blitted over the default framebuffer upside down
    // (its row 0 is the bottom), stretched to fit.
    void presentThroughContext(const FrameView& frame) {
#if ENGINE_HAVE_GPU
        if (!blitTexture_) {
            glGenTextures(1, &blitTexture_);
            glGenFramebuffers(1, &blitFramebuffer_);
        }
        glBindTexture(GL_TEXTURE_2D, blitTexture_);
        if (frame.width != texW_ || frame.height != texH_) {
            // Allocates storage only; the pixels follow through glTexSubImage2D, so frames of an
            // unchanged size reuse it.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            texW_ = frame.width, texH_ = frame.height;
        }
        // GL wants the row length in pixels, not bytes: a frame 100 wide with a stride of 512
        // gives 128. Zero means rows are tightly packed.
        const bool packed = frame.stride == frame.width * 4;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, packed ? 0 : frame.stride / 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, frame.pixels);
        // Unpack state belongs to the context, so a leftover row length would skew later texture
        // uploads by other code.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, blitFramebuffer_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               blitTexture_, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const auto [w, h] = outputSize();
        const bool same = w == frame.width && h == frame.height;
        // The destination runs from h down to 0, which does the flip: the frame's row 0 lands at
        // the top of the window.
        glBlitFramebuffer(0, 0, frame.width, frame.height, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                          same ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        SDL_GL_SwapWindow(window_);
        ++frames_;
#else
        (void)frame;
#endif
    }

    // The largest window of the default design's shape within a share of the usable display
    // height (the title bar and the task bar take the rest); the design size without a display.
    static void fitDisplay(int& width, int& height) {
        width = int(kDefaultWindowSize.width);
        height = int(kDefaultWindowSize.height);
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return;
        double h = std::floor(usable.h * kDisplayShare);
        double w = std::floor(h * kDefaultWindowSize.width / kDefaultWindowSize.height);
        if (w > usable.w * kDisplayShare) {
            w = std::floor(usable.w * kDisplayShare);
            h = std::floor(w * kDefaultWindowSize.height / kDefaultWindowSize.width);
        }
        width = std::max(1, int(w));
        height = std::max(1, int(h));
    }

    // Size in real pixels, which can exceed the window size on a HiDPI screen. If the renderer
    // cannot tell, the view size stands in.
    std::pair<int, int> outputSize() const {
        int w = width_, h = height_;
        if (context_) {
            SDL_GL_GetDrawableSize(window_, &w, &h);
            return {w, h};
        }
        if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) w = width_, h = height_;
        return {w, h};
    }

    // Window coordinates to view coordinates, in case the window manager resized the window.
    void toView(int x, int y, PlatformEvent& ev) const {
        int w = width_, h = height_;
        SDL_GetWindowSize(window_, &w, &h);
        // For a view 768 wide in a window now 1536 wide, x = 1000 becomes 500.
        ev.x = w > 0 ? float(x) * float(width_) / float(w) : float(x);
        ev.y = h > 0 ? float(y) * float(height_) / float(h) : float(y);
    }

    // Maps SDL's finger ids to small touch ids from 1 up, leaving 0 to the mouse. Freed slots are
    // reused: with fingers A and B as 1 and 2, lifting A lets a new finger take 1 while B keeps 2.
    // Without `allocate`, an unknown finger gives -1.
    int fingerId(SDL_FingerID finger, bool allocate) {
        for (size_t i = 0; i < fingers_.size(); ++i)
            if (fingers_[i].second && fingers_[i].first == finger) return int(i) + 1;
        if (!allocate) return -1;
        for (size_t i = 0; i < fingers_.size(); ++i)
            if (!fingers_[i].second) {
                fingers_[i] = {finger, true};
                return int(i) + 1;
            }
        fingers_.push_back({finger, true});
        return int(fingers_.size());
    }

    // Each case either fills `ev` and breaks to the single sink call at the end, or returns and so
    // drops the event.
    void translate(const SDL_Event& e, const EventSink& sink) {
        PlatformEvent ev;
        switch (e.type) {
        case SDL_QUIT:
            ev.kind = EventKind::Quit;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            ev.kind = EventKind::Background;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            ev.kind = EventKind::Foreground;
            break;
        case SDL_WINDOWEVENT:
            // minimised_ pairs the two events: the "shown" event of a window that was never
            // minimised sends no Foreground, and repeats are dropped.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimised_) {
                minimised_ = true;
                ev.kind = EventKind::Background;
            } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                        e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                       minimised_) {
                minimised_ = false;
                ev.kind = EventKind::Foreground;
            } else {
                return;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            // Drops a press while already down and a release without a press, so began and ended
            // strictly alternate for touch 0.
            if ((e.type == SDL_MOUSEBUTTONDOWN) == mouseDown_) return;
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            ev.kind = mouseDown_ ? EventKind::TouchBegan : EventKind::TouchEnded;
            toView(e.button.x, e.button.y, ev);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
            ev.kind = EventKind::TouchMoved;
            toView(e.motion.x, e.motion.y, ev);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            // A move or release of a finger whose press was not seen is dropped.
            if (id < 0) return;
            ev.kind = e.type == SDL_FINGERDOWN ? EventKind::TouchBegan
                      : e.type == SDL_FINGERUP ? EventKind::TouchEnded
                                               : EventKind::TouchMoved;
            ev.touchId = id;
            // SDL gives finger positions as fractions of the window, so they scale straight to the
            // view size without toView().
            ev.x = std::clamp(e.tfinger.x, 0.0f, 1.0f) * float(width_);
            ev.y = std::clamp(e.tfinger.y, 0.0f, 1.0f) * float(height_);
            // The slot is marked free but not erased, as erasing would shift the ids of fingers
            // still down.
            if (e.type == SDL_FINGERUP) fingers_[size_t(id) - 1].second = false;
            break;
        }
        // Reacting to the release gives one event per press, since a held key repeats only its
        // key-down event.
        case SDL_KEYUP:
            switch (e.key.keysym.sym) {
            case SDLK_ESCAPE:
            case SDLK_BACKSPACE:
            case SDLK_AC_BACK:
                ev.kind = EventKind::Key;
                ev.keyCode = kKeyBack;
                break;
            default:
                return;
            }
            break;
        default:
            return;
        }
        sink(ev);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_GLContext context_ = nullptr;
    unsigned blitTexture_ = 0, blitFramebuffer_ = 0; // pixels shown through the context
    bool gpuWanted_ = false;
    std::string gpuError_;
    // Size of the texture last allocated, for whichever of texture_ and blitTexture_ is in use;
    // the two never coexist.
    int texW_ = 0, texH_ = 0;
    int width_ = 0, height_ = 0;
    bool initialised_ = false, minimised_ = false, mouseDown_ = false;
    Uint64 epoch_ = 0;
    uint64_t frames_ = 0;
    std::vector<std::pair<SDL_FingerID, bool>> fingers_; // slot i is touch id i + 1
};

} // namespace

// Only constructs the object; SDL is not touched until open(), so failures are reported there and
// the result is never null.
std::unique_ptr<Platform> createWindow() {
    return std::make_unique<SdlWindow>();
}

} // namespace engine::platform
