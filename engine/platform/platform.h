// Platform contract: the engine core is platform-neutral, and each platform (headless, an SDL2
// window, a browser canvas) is one file behind this small interface. The runner owns the frame,
// the platform the loop that calls it:
//
//   auto p = platform::createWindow();          // or createHeadless()
//   p->open(768, 1024, "Nail Spa", error);
//   p->run(tick): each frame tick() polls p->poll(sink), steps the director one frame, and
//                 if (p->presents()) p->present(frame) (a frame of pixelWidth() x pixelHeight())
//
// Coordinates in platform events are view coordinates: window pixels, origin top left, y down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine::platform {

enum class EventKind {
    TouchBegan,
    TouchMoved,
    TouchEnded,
    TouchCancelled,
    Key,        // a key was pressed and released; keyCode is the engine's code (kKeyBack)
    Background, // the application was minimised / hidden
    Foreground, // the application came back
    Quit,       // the user closed the window
};

struct PlatformEvent {
    EventKind kind = EventKind::Quit;
    int touchId = 0; // mouse: 0; each touch-screen finger has an id of its own
    float x = 0, y = 0;
    int keyCode = 0;
};

using EventSink = std::function<void(const PlatformEvent&)>;

// A borrowed RGBA8 image, top row first, `stride` bytes per row.
struct FrameView {
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int stride = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Creates the window or surface of width x height pixels; a window of 0 x 0 takes the
    // platform's default size (a window: the largest of the design's portrait shape within
    // about 90 % of the display's usable height). Returns false and fills `error` with a
    // sentence that says what went wrong when that is not possible.
    virtual bool open(int width, int height, const std::string& title, std::string& error) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Pixels of the surface frames are shown on: more than width() x height() on a HiDPI screen.
    // Frames composed at this size are shown 1:1, sharp.
    virtual int pixelWidth() const { return width(); }
    virtual int pixelHeight() const { return height(); }

    // Hands every event that arrived since the last call to `sink`, in order.
    virtual void poll(const EventSink& sink) = 0;

    // True when present() shows frames; the headless platform shows none, so the runner
    // composes a frame only when it needs one for itself.
    virtual bool presents() const = 0;
    // False for a frame that will not be shown: a browser catching up after a slow frame steps
    // several and shows the last, and composing the others would only slow it further.
    virtual bool showsFrame() const { return presents(); }
    // Shows a frame stretched over the whole window (exact fit): 1:1 when it has the pixel size.
    virtual void present(const FrameView& frame) = 0;
    // Number of frames shown so far.
    virtual uint64_t framesPresented() const = 0;

    // Drawing on the GPU (engine/gpu_renderer.h). Asked before open(): the window then makes an
    // OpenGL ES 3 (or GL 3.3 core) context that frames are drawn into; where it cannot,
    // hasGpu() is false, gpuError() says why, and frames come to present() as pixels.
    virtual void requestGpu(bool wanted) { (void)wanted; }
    // True when open() made the context; it is current on the calling thread.
    virtual bool hasGpu() const { return false; }
    virtual std::string gpuError() const { return "this platform draws no frames on the GPU"; }
    // Shows the frame drawn into the context's default framebuffer, of pixelWidth() x
    // pixelHeight(). present() still shows pixels in such a window (the software path).
    virtual void presentDrawn() {}
    // The context's state, asked before every frame is drawn: Lost while it is gone (frames
    // then come to present() as pixels), Restored once when a new one is current (the renderer
    // makes its objects again), else Ready.
    enum class GpuContext { Ready, Lost, Restored };
    virtual GpuContext gpuContext() { return GpuContext::Ready; }

    // Seconds on the platform's clock: real time for a window, simulated for headless (advanced
    // by sleepUntil, which returns at once there).
    virtual double now() const = 0;
    virtual void sleepUntil(double seconds) = 0;

    // Calls tick once a frame until it returns false. Returns true when that has happened; false
    // when the platform goes on calling tick after run returned (a browser's animation frames:
    // a page cannot block). The default loop paces frames to 60 a second of now().
    using Tick = std::function<bool()>;
    virtual bool run(const Tick& tick);
};

// No window: nothing shown, simulated clock. Always available.
std::unique_ptr<Platform> createHeadless();

// Defined by the platform library the build chose (engine_platform: SDL2, a browser, none).
// The window (an SDL2 window, the page's canvas), or nullptr when this build has none.
std::unique_ptr<Platform> createWindow();
// Installs the platform's sound as the audio back end; without one, or without a device, the
// recording back end, with one log line. True when sound really plays.
bool installAudio();

} // namespace engine::platform
