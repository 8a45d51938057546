// Browser canvas platform: frames go to the page's canvas by putImageData straight from the
// wasm heap; touches (each finger a touch id of its own), the mouse (touch 0), Escape and
// Backspace and the browser's back become platform events, the page's visibility background
// and foreground. A page cannot block, so run() hands the frame to the browser's animation
// frames and returns at once.
#include "engine/platform/platform.h"

#include "engine/director.h"
#include "engine/input.h"

#include <emscripten.h>

#include <cmath>

// The page's side. Events wait in a queue until poll() takes them; their kind is an index into
// kEventKinds below. Coordinates are canvas pixels of the window size, origin at the top left.
// The back gesture: one history entry is pushed; going back sends the back key and the entry
// is pushed again only after the next touch, so two backs in a row still leave the page.
// clang-format off
EM_JS(int, ns_canvas_open, (int width, int height, int backKey), {
    const canvas = Module['canvas'] || (typeof document !== 'undefined' &&
                                        document.getElementById('canvas'));
    if (!canvas || typeof window === 'undefined') return 0;
    const ns = Module.nsWindow = { queue: [], fingers: new Map(), mouseDown: false, armed: false };
    canvas.width = width;
    canvas.height = height;
    ns.ctx = canvas.getContext('2d', { alpha: false });
    const push = (kind, id, x, y, key) => ns.queue.push([kind, id, x, y, key || 0]);
    const at = (e) => {
        const r = canvas.getBoundingClientRect();
        return [(e.clientX - r.left) * width / (r.width || 1),
                (e.clientY - r.top) * height / (r.height || 1)];
    };
    const arm = () => {
        if (ns.armed) return;
        ns.armed = true;
        history.pushState({ nailspa: 1 }, "");
    };
    const touch = (kind) => (e) => {
        e.preventDefault();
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
        if (kind === 2) arm();
    };
    const opts = { passive: false };
    canvas.addEventListener('touchstart', touch(0), opts);
    canvas.addEventListener('touchmove', touch(1), opts);
    canvas.addEventListener('touchend', touch(2), opts);
    canvas.addEventListener('touchcancel', touch(3), opts);
    canvas.addEventListener('mousedown', (e) => {
        if (e.button !== 0 || ns.mouseDown) return;
        ns.mouseDown = true;
        push(0, 0, ...at(e));
    });
    window.addEventListener('mousemove', (e) => { if (ns.mouseDown) push(1, 0, ...at(e)); });
    window.addEventListener('mouseup', (e) => {
        if (e.button !== 0 || !ns.mouseDown) return;
        ns.mouseDown = false;
        push(2, 0, ...at(e));
        arm();
    });
    window.addEventListener('keydown', (e) => {
        if (e.key === 'Backspace' || e.key === 'Escape') e.preventDefault();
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

EM_JS(int, ns_canvas_take, (float* out, int max), {
    const q = Module.nsWindow.queue;
    const n = Math.min(q.length, max);
    for (let i = 0; i < n; ++i) HEAPF32.set(q[i], (out >> 2) + i * 5);
    q.splice(0, n);
    return n;
});

EM_JS(void, ns_canvas_present, (const uint8_t* pixels, int width, int height, int stride), {
    const ns = Module.nsWindow;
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
    if (Module['onFramePresented']) Module['onFramePresented']();
});

// Time the page spent in one animation frame's work, for its own counter, and the size of the
// wasm heap then (it only grows: the largest the game has needed).
EM_JS(void, ns_canvas_frame_work, (double ms), {
    if (Module['onFrameWork']) Module['onFrameWork'](ms, HEAPU8.buffer.byteLength);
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
        return true;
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
        ns_canvas_present(frame.pixels, frame.width, frame.height, frame.stride);
        ++frames_;
    }
    uint64_t framesPresented() const override { return frames_; }

    double now() const override { return emscripten_get_now() / 1000.0; }
    void sleepUntil(double) override {} // the browser paces the frames

    bool run(const Tick& tick) override {
        tick_ = tick;
        emscripten_set_main_loop_arg(animationFrame, this, 0, 0);
        return false;
    }

private:
    // The game steps 60 frames a second whatever the display's rate: each animation frame plays
    // the frames that are due by then (rounded, so that a 60 Hz display's jitter plays one).
    static void animationFrame(void* self) { static_cast<WebCanvas*>(self)->animate(); }
    void animate() {
        double t = now();
        if (ticks_ == 0) start_ = t - kFrameSeconds;
        auto due = int64_t(std::floor((t - start_) / kFrameSeconds + 0.5)) - ticks_;
        if (due > kMaxCatchUpFrames) {
            start_ = t - double(ticks_ + 1) * kFrameSeconds;
            due = 1;
        }
        for (int64_t i = 0; i < due; ++i) {
            ++ticks_;
            showing_ = i == due - 1;
            if (!tick_()) {
                emscripten_cancel_main_loop();
                ns_canvas_ended();
                break;
            }
        }
        if (due > 0) ns_canvas_frame_work(emscripten_get_now() - t * 1000.0);
    }

    int width_ = 0, height_ = 0;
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
