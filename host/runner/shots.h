// Shots of the running scene and the contact sheet of every shot taken.
#pragma once

#include "engine/frame.h"
#include "engine/image.h"

#include <functional>
#include <string>
#include <vector>

namespace runner {

// Thumbnails kept for the contact sheet: 50 rows of four, still a picture decoders accept.
constexpr size_t kMaxSheetShots = 200;

class Shots {
public:
    // Where window-size shots come from when the window's frames are drawn elsewhere (the GPU):
    // the frame at w x h, bottom row first, or null to compose it here.
    using WindowFrame = std::function<const engine::Texture*(int w, int h)>;
    void setWindowFrame(WindowFrame source) { windowFrame_ = std::move(source); }

    // Composes the frame at the design size, or at the window's when `windowSize`, and writes
    // it as a PNG; keeps a thumbnail for the sheet (of the first kMaxSheetShots shots).
    bool shot(const std::string& path, bool windowSize, std::string& error);
    // One PNG of the shots taken so far, in a grid, each labelled with its file name.
    bool sheet(const std::string& path, std::string& error) const;
    size_t count() const { return thumbs_.size(); }

private:
    // Kept deflated: a long script's thumbnails would otherwise hold megabytes of pixels until
    // the sheet.
    struct Thumb {
        std::string name;
        int width = 0, height = 0;
        std::vector<uint8_t> packed; // premultiplied RGBA, top row first, deflated
        bool deflated = true;        // false: kept as it is (deflate refused it)
    };
    std::vector<Thumb> thumbs_;
    // One frame buffer for every shot: shots within one frame must not each keep a frame
    // until the frame's autorelease pool drains.
    engine::FrameComposer composer_;
    bool sheetFullLogged_ = false;
    WindowFrame windowFrame_;
};

} // namespace runner
