// Browser canvas platform: frames are drawn into the page's canvas by WebGL2 (the GPU renderer,
// when the runner asks for it and the browser gives a context), else put there by putImageData
// straight from the wasm heap. While a WebGL context is lost, the software frames go to a 2D
// canvas laid over the WebGL one, until the context comes back. Touches (each finger a touch
// id of its own), the mouse (touch 0), Escape and Backspace and the browser's back become
// platform events, the page's visibility background and foreground. A page cannot block, so
// run() hands the frame to the browser's animation frames and returns at once.
#include "engine/platform/platform.h"

#include "engine/director.h"
#include "engine/input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <string>

// The page's side. Events wait in a queue until poll() takes them; their kind is an index into
// kEventKinds below. Coordinates are canvas pixels of the window size, origin at the top left.
// The back gesture: one history entry is pushed; going back sends the back key and the entry
// is pushed again only after the next touch, so two backs in a row still leave the page.
// clang-format off
EM_JS(int, ns_canvas_open, (int width, int height, int backKey), {
    const canvas = Module['canvas'] || (typeof document !== 'undefined' &&
                                        document.getElementById('canvas'));
    if (!canvas || typeof window === 'undefined') return 0;
    const ns = Module.nsWindow = { queue: [], fingers: new Map(), last: new Map(), mouseDown: false,
                                   armed: false, canvas: canvas, ctx: null, overlay: null,
                                   gl: false, glLost: false, glGeneration: 0,
                                   held: Module['heldFrames'] };
    canvas.width = width;
    canvas.height = height;
    const push = (kind, id, x, y, key) => ns.queue.push([kind, id, x, y, key || 0]);
    // Positions on the canvas shown (the 2D one over a lost WebGL canvas, else the page's).
    const at = (e) => {
        const shown = ns.overlay && !ns.overlay.hidden ? ns.overlay : canvas;
        const r = shown.getBoundingClientRect();
        return [(e.clientX - r.left) * width / (r.width || 1),
                (e.clientY - r.top) * height / (r.height || 1)];
    };
    const arm = () => {
        if (ns.armed) return;
        ns.armed = true;
        history.pushState({ nailspa: 1 }, "");
    };
    // A finger gets the lowest id no finger down has; an end or a cancel frees it. A finger
    // that an end or a cancel leaves out of the touches still down ends with it too (browsers
    // that list no changed touches in a cancel).
    const touch = (kind) => (e) => {
        if (e.cancelable) e.preventDefault();
        for (const t of e.changedTouches) {
            let id = ns.fingers.get(t.identifier);
            if (kind === 0) {
                const used = new Set(ns.fingers.values());
                for (id = 1; used.has(id); ++id) {}
                ns.fingers.set(t.identifier, id);
            }
            if (id === undefined) continue;
            if (kind >= 2) ns.fingers.delete(t.identifier);
            push(kind, id, ...at(t));
        }
        if (kind >= 2) {
            const down = new Set(Array.from(e.touches, (t) => t.identifier));
            for (const [identifier, id] of ns.fingers) {
                if (down.has(identifier)) continue;
                ns.fingers.delete(identifier);
                push(kind, id, ...(ns.last.get(id) || [0, 0]));
            }
        }
        for (const t of e.touches) {
            const id = ns.fingers.get(t.identifier);
            if (id !== undefined) ns.last.set(id, at(t));
        }
        if (kind === 2) arm();
    };
    const opts = { passive: false };
    ns.listen = (el) => {
        el.addEventListener('touchstart', touch(0), opts);
        el.addEventListener('touchmove', touch(1), opts);
        el.addEventListener('touchend', touch(2), opts);
        el.addEventListener('touchcancel', touch(3), opts);
        el.addEventListener('mousedown', (e) => {
            if (e.button !== 0 || ns.mouseDown) return;
            ns.mouseDown = true;
            push(0, 0, ...at(e));
        });
    };
    ns.listen(canvas);
    window.addEventListener('mousemove', (e) => { if (ns.mouseDown) push(1, 0, ...at(e)); });
    window.addEventListener('mouseup', (e) => {
        if (e.button !== 0 || !ns.mouseDown) return;
        ns.mouseDown = false;
        push(2, 0, ...at(e));
        arm();
    });
    window.addEventListener('keydown', (e) => {
        if (e.key === 'Backspace' || e.key === 'Escape') e.preventDefault();
        // Undo and redo: Ctrl (or Cmd) with Z or Y, as the engine's codes with kKeyCtrl (1 << 16)
        // and kKeyShift (1 << 17); the browser's other shortcuts stay the browser's.
        const letter = e.key.length === 1 ? e.key.toUpperCase() : "";
        if ((e.ctrlKey || e.metaKey) && (letter === 'Z' || letter === 'Y')) {
            e.preventDefault();
            if (!e.repeat)
                push(4, 0, 0, 0, letter.charCodeAt(0) + 65536 + (e.shiftKey ? 131072 : 0));
        }
    });
    window.addEventListener('keyup', (e) => {
        if (e.key === 'Backspace' || e.key === 'Escape') push(4, 0, 0, 0, backKey);
    });
    window.addEventListener('popstate', () => {
        if (!ns.armed) return;
        ns.armed = false;
        push(4, 0, 0, 0, backKey);
    });
    document.addEventListener('visibilitychange', () => push(document.hidden ? 5 : 6, 0, 0, 0));
    arm();
    return 1;
});

static_assert(engine::kKeyCtrl == 1 << 16 && engine::kKeyShift == 1 << 17,
              "ns_canvas_open's key handler writes these bits");

EM_JS(int, ns_canvas_take, (float* out, int max), {
    const q = Module.nsWindow.queue;
    const n = Math.min(q.length, max);
    for (let i = 0; i < n; ++i) HEAPF32.set(q[i], (out >> 2) + i * 5);
    q.splice(0, n);
    return n;
});

// A WebGL context on the canvas: its loss and its return are watched (a lost context is given
// back only when its loss event is prevented).
EM_JS(void, ns_canvas_gl_watch, (), {
    const ns = Module.nsWindow;
    ns.gl = true;
    ns.canvas.addEventListener('webglcontextlost', (e) => {
        e.preventDefault();
        ns.glLost = true;
        console.warn('window: the WebGL context is lost: the software compositor draws until it is back');
    });
    ns.canvas.addEventListener('webglcontextrestored', () => {
        ns.glLost = false;
        ns.glGeneration++;
        console.info('window: the WebGL context is back: frames are drawn on the GPU again');
    });
});
// Frames the page asks for when it holds the game (held is a number then): taken, or -1.
EM_JS(int, ns_canvas_take_held, (), {
    const ns = Module.nsWindow;
    if (typeof ns.held !== 'number') return -1;
    const n = ns.held;
    ns.held = 0;
    return n;
});
EM_JS(int, ns_canvas_gl_live, (), { return Module.nsWindow.gl && !Module.nsWindow.glLost ? 1 : 0; });
EM_JS(double, ns_canvas_gl_generation, (), { return Module.nsWindow.glGeneration; });

// A frame the GPU drew is on the canvas: the 2D canvas of a lost context goes.
EM_JS(void, ns_canvas_drawn, (double frame), {
    const ns = Module.nsWindow;
    if (ns.overlay && !ns.overlay.hidden) ns.overlay.hidden = true;
    if (Module['onFramePresented']) Module['onFramePresented'](frame, 'gpu');
});

// Software frames: on the page's canvas, or, where it has a WebGL context, on a 2D canvas in
// its place (made on first use, with the same box and the same input).
EM_JS(void, ns_canvas_present, (const uint8_t* pixels, int width, int height, int stride, double frame), {
    const ns = Module.nsWindow;
    if (!ns.ctx && ns.gl) {
        ns.overlay = document.createElement('canvas');
        ns.overlay.id = 'canvas-software';
        ns.canvas.after(ns.overlay);
        ns.listen(ns.overlay);
        ns.ctx = ns.overlay.getContext('2d', { alpha: false });
    } else if (!ns.ctx) {
        ns.ctx = ns.canvas.getContext('2d', { alpha: false });
    }
    if (ns.overlay) {
        ns.overlay.style.cssText = ns.canvas.style.cssText;
        ns.overlay.hidden = false;
    }
    const canvas = ns.ctx.canvas;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    if (!ns.image || ns.image.width !== width || ns.image.height !== height)
        ns.image = new ImageData(width, height);
    const row = width * 4;
    if (stride === row) {
        ns.image.data.set(HEAPU8.subarray(pixels, pixels + row * height));
    } else {
        for (let y = 0; y < height; ++y)
            ns.image.data.set(HEAPU8.subarray(pixels + y * stride, pixels + y * stride + row), y * row);
    }
    ns.ctx.putImageData(ns.image, 0, 0);
    if (Module['onFramePresented']) Module['onFramePresented'](frame, 'software');
});

// Time the page spent in one animation frame's work, the game frames it played, the number of
// the last one, and the size of the wasm heap then (it only grows: the most the game needed),
// for the page's own counters.
EM_JS(void, ns_canvas_frame_work, (double ms, int played, double frame), {
    if (Module['onFrameWork']) Module['onFrameWork'](ms, played, frame, HEAPU8.buffer.byteLength);
});
// The game ended itself: the page may offer to start again.
EM_JS(void, ns_canvas_ended, (), {
    if (Module['onGameEnded']) Module['onGameEnded']();
});
// clang-format on

namespace engine::platform {
namespace {

// Event kinds in the order the page numbers them.
constexpr EventKind kEventKinds[] = {
    EventKind::TouchBegan, EventKind::TouchMoved, EventKind::TouchEnded, EventKind::TouchCancelled,
    EventKind::Key,        EventKind::Background, EventKind::Foreground};
constexpr int kEventFields = 5;
constexpr int kEventsPerTake = 64;
// After a stall (a hidden tab, a slow frame) at most this many frames are caught up; the rest
// of the gap is dropped instead of fast-forwarding the game.
constexpr int kMaxCatchUpFrames = 4;

class WebCanvas final : public Platform {
public:
    bool open(int width, int height, const std::string&, std::string& error) override {
        if (width <= 0 || height <= 0) {
            error = "the canvas size must be positive";
            return false;
        }
        if (!ns_canvas_open(width, height, kKeyBack)) {
            error = "no page canvas here (this is not a browser): run with --headless";
            return false;
        }
        width_ = width;
        height_ = height;
        if (gpuWanted_) openGl();
        return true;
    }

    void requestGpu(bool wanted) override { gpuWanted_ = wanted; }
    bool hasGpu() const override { return gl_ > 0 && ns_canvas_gl_live(); }
    std::string gpuError() const override { return gpuError_; }
    // Lost while the page's context is gone; Restored once when it is back. A context lost and
    // back between two frames is told as both, one frame apart, so the renderer's old objects
    // are never used in the new context.
    GpuContext gpuContext() override {
        if (gl_ <= 0) return GpuContext::Ready;
        const auto generation = uint64_t(ns_canvas_gl_generation());
        if (!ns_canvas_gl_live() || (generation != glGeneration_ && !toldLost_)) {
            toldLost_ = true;
            return GpuContext::Lost;
        }
        if (generation == glGeneration_) return GpuContext::Ready;
        glGeneration_ = generation;
        toldLost_ = false;
        return GpuContext::Restored;
    }
    void presentDrawn() override {
        ns_canvas_drawn(double(ticks_));
        ++frames_;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }

    void poll(const EventSink& sink) override {
        float raw[kEventsPerTake * kEventFields];
        int n;
        do {
            n = ns_canvas_take(raw, kEventsPerTake);
            for (int i = 0; i < n; ++i) {
                const float* f = raw + i * kEventFields;
                PlatformEvent e;
                e.kind = kEventKinds[int(f[0])];
                e.touchId = int(f[1]);
                e.x = f[2];
                e.y = f[3];
                e.keyCode = int(f[4]);
                sink(e);
            }
        } while (n == kEventsPerTake);
    }

    bool presents() const override { return true; }
    bool showsFrame() const override { return showing_; }
    void present(const FrameView& frame) override {
        if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;
        ns_canvas_present(frame.pixels, frame.width, frame.height, frame.stride, double(ticks_));
        ++frames_;
    }
    uint64_t framesPresented() const override { return frames_; }

    double now() const override { return emscripten_get_now() / 1000.0; }
    void sleepUntil(double) override {} // the browser paces the frames

    bool run(const Tick& tick) override {
        tick_ = tick;
        emscripten_request_animation_frame_loop(animationFrame, this);
        return false;
    }

private:
    // A WebGL2 context on the page's canvas, current from now on. Opaque, no depth, stencil or
    // multisampling (the renderer needs none), and its drawing buffer not kept after the
    // browser shows it: readbacks happen right after drawing, so the fast path stays fast.
    void openGl() {
        EmscriptenWebGLContextAttributes a;
        emscripten_webgl_init_context_attributes(&a);
        a.majorVersion = 2;
        a.minorVersion = 0;
        a.alpha = EM_FALSE;
        a.depth = EM_FALSE;
        a.stencil = EM_FALSE;
        a.antialias = EM_FALSE;
        a.premultipliedAlpha = EM_TRUE;
        a.preserveDrawingBuffer = EM_FALSE;
        a.failIfMajorPerformanceCaveat = EM_FALSE;
        gl_ = emscripten_webgl_create_context("#canvas", &a);
        if (gl_ <= 0 || emscripten_webgl_make_context_current(gl_) != EMSCRIPTEN_RESULT_SUCCESS) {
            gl_ = 0;
            gpuError_ = "no WebGL2 context in this browser";
            return;
        }
        ns_canvas_gl_watch();
    }

    // The game steps 60 frames a second whatever the display's rate: each animation frame plays
    // the frames that are due by its timestamp (the display's frame time, free of the jitter of
    // when the callback runs), rounded, so that a 60 Hz display's jitter plays one. Only the
    // last frame played is drawn.
    static EM_BOOL animationFrame(double timestamp, void* self) {
        return static_cast<WebCanvas*>(self)->animate(timestamp / 1000.0) ? EM_TRUE : EM_FALSE;
    }
    bool animate(double t) {
        double began = emscripten_get_now();
        if (ticks_ == 0) start_ = t - kFrameSeconds;
        auto due = int64_t(std::floor((t - start_) / kFrameSeconds + 0.5)) - ticks_;
        if (int held = ns_canvas_take_held(); held >= 0) {
            due = held; // a held game plays what it is asked for, at once
            start_ = t - double(ticks_ + due) * kFrameSeconds;
        } else if (due > kMaxCatchUpFrames) {
            start_ = t - double(ticks_ + kMaxCatchUpFrames) * kFrameSeconds;
            due = kMaxCatchUpFrames;
        }
        bool going = true;
        int64_t played = 0;
        while (played < due && going) {
            ++ticks_;
            showing_ = ++played == due;
            going = tick_();
        }
        showing_ = true;
        if (played > 0)
            ns_canvas_frame_work(emscripten_get_now() - began, int(played), double(ticks_));
        if (!going) ns_canvas_ended();
        return going;
    }

    int width_ = 0, height_ = 0;
    bool gpuWanted_ = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
    uint64_t glGeneration_ = 0; // of the context the renderer was last told of
    bool toldLost_ = false;
    std::string gpuError_ = "the GPU was not asked for";
    uint64_t frames_ = 0;
    Tick tick_;
    double start_ = 0;
    int64_t ticks_ = 0;
    bool showing_ = true;
};

} // namespace

std::unique_ptr<Platform> createWindow() {
    return std::make_unique<WebCanvas>();
}

} // namespace engine::platform
