/*
 * Collects a copy of each draw list the renderer reports, with its target's pixels from before the
 * drawing, and saves them with the frame's own list last. frameBegins has to run at each frame
 * step, or lists of earlier frames stay in the capture.
 */
#include "host/runner/capture.h"

#include "engine/director.h"
#include "engine/frame.h"
#include "engine/render_target.h"

#include <cmath>

namespace runner {

FrameCapture::~FrameCapture() {
    // The observer holds this object's address, so it must not outlive it.
    if (watching_) engine::setRenderObserver(nullptr);
}

void FrameCapture::watch() {
    if (watching_) return;
    watching_ = true;
    engine::setRenderObserver([this](const engine::DrawList& list, const engine::Texture& target) {
        engine::CapturedList l;
        // Numbering restarts with each frame: the first list after frameBegins is target-1.
        l.name = "target-";
        l.name += std::to_string(kept_.lists.size() + 1);
        l.width = target.width();
        l.height = target.height();
        // The pixels the list starts from, so that a replay draws onto what the game drew onto.
        std::vector<uint8_t> before(target.data(), target.data() + target.byteSize());
        l.initial =
            engine::Texture::createWithPixels(target.width(), target.height(), std::move(before));
        l.list = list;
        kept_.lists.push_back(std::move(l));
    });
}

void FrameCapture::frameBegins() {
    kept_.lists.clear();
}

bool FrameCapture::write(const std::string& folder, std::string& error) {
    // Watching starts before the flush so that lists run by it can still be kept.
    watch();
    engine::flushRenderer(); // anything still queued is part of this frame
    // Works on a copy, so the frame list never enters kept_ and a second write does not contain it
    // twice.
    engine::Capture capture = kept_;
    engine::CapturedList frame;
    frame.name = "frame";
    engine::buildFrameList(frame.list);
    const engine::Size design = engine::Director::instance().viewDesignSize();
    frame.width = int(std::lround(design.width));
    frame.height = int(std::lround(design.height));
    capture.lists.push_back(std::move(frame));
    if (engine::saveCapture(folder, capture, error)) return true;
    error = "cannot write the capture " + folder + ": " + error;
    return false;
}

} // namespace runner
