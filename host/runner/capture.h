// The `capture DIR` script command: the display lists of one frame as the game draws it (the
// render-target lists run during the last frame step, then the frame's own list), written with
// the textures they use to a folder that bench/ replays (engine/draw_capture.h).
#pragma once

#include "engine/draw_capture.h"

#include <string>

namespace runner {

class FrameCapture {
public:
    ~FrameCapture();
    // Starts watching the renderer; until then nothing is kept and frames cost nothing extra.
    void watch();
    // A frame step begins: the lists kept for the previous frame go.
    void frameBegins();
    // Writes the frame's list at design size after the render-target lists of the last step.
    bool write(const std::string& folder, std::string& error);

private:
    bool watching_ = false;
    engine::Capture kept_;
};

} // namespace runner
