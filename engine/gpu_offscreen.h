// A GLES 3 context without a window or a display, for drawing with the GPU renderer where
// nothing is shown: the tests' and benchmarks' comparisons with the compositor. EGL on Mesa's
// surfaceless platform (llvmpipe, its software driver, when there is no GPU), else EGL's
// default display.
#pragma once

#include <memory>
#include <string>

namespace engine {

class OffscreenGl {
public:
    // A context made current on this thread; null with `error` naming what is missing.
    static std::unique_ptr<OffscreenGl> create(std::string& error);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
    // Makes it current again (after another context was).
    bool makeCurrent();

private:
    OffscreenGl() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

} // namespace engine
