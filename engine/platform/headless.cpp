// Headless platform: no window, no events of its own, a simulated clock.
#include "engine/platform/platform.h"

#include "engine/director.h"

namespace engine::platform {
namespace {

// Time moves only when sleepUntil is called, so a run takes no real waiting, and presented frames
// are counted but not shown.
class Headless final : public Platform {
public:
    bool open(int width, int height, const std::string&, std::string& error) override {
        if (width <= 0 || height <= 0) {
            error = "the surface size must be positive";
            return false;
        }
        width_ = width;
        height_ = height;
        return true;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void poll(const EventSink&) override {}
    bool presents() const override { return false; }
    void present(const FrameView&) override { ++frames_; }
    uint64_t framesPresented() const override { return frames_; }
    double now() const override { return clock_; }
    // Jumps straight to the deadline; one already past leaves the clock alone, so it never runs
    // backwards.
    void sleepUntil(double seconds) override {
        if (seconds > clock_) clock_ = seconds;
    }

private:
    int width_ = 0, height_ = 0;
    uint64_t frames_ = 0;
    double clock_ = 0;
};

} // namespace

bool Platform::run(const Tick& tick) {
    double start = now();
    // Deadlines are counted from start, the third being start + 3 * kFrameSeconds, so rounding and
    // late ticks do not shift the later ones. A false tick ends the loop without another sleep.
    for (uint64_t frames = 1; tick(); ++frames) sleepUntil(start + double(frames) * kFrameSeconds);
    return true;
}

std::unique_ptr<Platform> createHeadless() {
    return std::make_unique<Headless>();
}

} // namespace engine::platform
