// The nail design store: the editor writes a nail's three pictures and its sticker records
// (ZoomView::SavePhoto), the decoration view shows the pictures (MainView::setChangeOnNail) and
// keeps the records and pattern indexes until the editor takes them again.
#include "game/decoration/nail_store.h"

#include "engine/action.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/decoration/main_view.h"
#include "game/zoom/stiker_class.h"
#include "game/zoom/zoom_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kHandOverSeconds = 3.0f; // the view's back key rests after the editor closed
constexpr float kTouchesBackSeconds = 1.0f;
constexpr const char* kTouchesBackTimer = "setIsZoomViewOpen";
// The source where the destination is opaque, nothing elsewhere.
constexpr engine::BlendFunc kKeepWhereDrawn{engine::BlendFactor::DstAlpha,
                                            engine::BlendFactor::Zero};

std::string nailPath(const char* file, int n) {
    return engine::writableDirectory() + engine::format(file, n);
}

// Writes one encoded picture under several nails' names, each synced to the disk (a power cut
// leaves the old file or the new one, never an empty one), and notes each file written. The
// first failure is logged and ends the save: a directory that cannot be written loses the design
// with one line, and what is not noted is not shown.
class DesignWriter {
public:
    void write(const engine::RenderTarget& picture, NailLayer layer,
               const std::vector<int>& nails) {
        if (failed_) return;
        const char* file = kNailLayerFiles[layer];
        std::vector<uint8_t> png;
        std::string error;
        // Encoded once: the files of one kind are the same picture.
        if (!engine::encodePng(engine::bottomFirstRows(*picture.texture()), true, png, error)) {
            fail(engine::format(file, nails.front()), error);
            return;
        }
        for (int n : nails) {
            const std::string path = nailPath(file, n);
            std::string failedFile, reason;
            if (!engine::replaceFile(path, path + ".tmp", png.data(), png.size(), true, failedFile,
                                     reason)) {
                fail(failedFile, reason);
                return;
            }
            written_[size_t(n)][size_t(layer)] = true;
        }
    }
    const MainView::NailLayersWritten& written() const { return written_; }

private:
    void fail(const std::string& what, const std::string& why) {
        failed_ = true;
        engine::logf("game", "nail design not saved: %s: %s", what.c_str(), why.c_str());
    }
    bool failed_ = false;
    MainView::NailLayersWritten written_{};
};

// A sprite, on the canvas's pixel grid, opaque on every pixel the unscaled, unturned `nail`
// touches and clear elsewhere. Keeping the paint under it whole (not faded by the outline's soft
// edge, nor by the filtering of a nail that stands half a pixel off the grid) lets a nail go
// through the store any number of times unchanged; the editor's mask covers that edge as before.
engine::Sprite* footprintOf(const engine::Sprite& nail) {
    const engine::Texture& picture = *nail.texture();
    const engine::Size size = nail.contentSize();
    const engine::Vec2 origin = nail.position() - nail.anchorPoint().scaled(size.toVec2());
    const int x0 = int(std::floor(origin.x)), y0 = int(std::floor(origin.y));
    const int w = int(std::ceil(origin.x + size.width)) - x0;
    const int h = int(std::ceil(origin.y + size.height)) - y0;
    // Texels [t0, t1) of a row or column of n that pixel p overlaps, the picture starting at
    // `from` pixels.
    auto overlap = [](int p, float from, int n, int& t0, int& t1) {
        t0 = std::max(0, int(std::floor(float(p) - from)));
        t1 = std::min(n, int(std::ceil(float(p) + 1 - from)));
    };
    // Texel (c, r), r counted from the bottom (pictures store their top row first).
    auto shows = [&](int c, int r) {
        const size_t texel = size_t(picture.height() - 1 - r) * size_t(picture.width()) + size_t(c);
        return picture.data()[texel * 4 + 3] != 0;
    };
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y) {
        int r0, r1;
        overlap(y, origin.y - float(y0), picture.height(), r0, r1);
        for (int x = 0; x < w; ++x) {
            int c0, c1;
            overlap(x, origin.x - float(x0), picture.width(), c0, c1);
            bool covered = false;
            for (int r = r0; r < r1 && !covered; ++r)
                for (int c = c0; c < c1 && !covered; ++c) covered = shows(c, r);
            const size_t at = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
            if (covered) std::fill_n(pixels.begin() + long(at), 4, uint8_t(255));
        }
    }
    engine::Sprite* footprint = engine::Sprite::createWithTexture(
        engine::Texture::createWithPixels(w, h, std::move(pixels)));
    footprint->setAnchorPoint({0, 0});
    footprint->setPosition(float(x0), float(y0));
    return footprint;
}

// A new transparent W x H target holding `draw`'s nodes, rendered.
template <class Draw> engine::Ptr<engine::RenderTarget> renderDesign(Draw draw) {
    const engine::Size d = windowDesignSize();
    engine::Ptr<engine::RenderTarget> target =
        engine::RenderTarget::create(int(d.width), int(d.height));
    target->begin();
    draw(*target);
    target->end();
    engine::flushRenderer();
    return target;
}

// Step 2's picture: the paint, only where the nail is, as the editor's mask shows it. Shrunk
// onto the hand, paint beside the nail would show through the neighbouring nail's hole.
void drawBackPart(engine::RenderTarget& t, ZoomView& editor) {
    t.drawNode(footprintOf(*editor.nailBase));
    const engine::BlendFunc own = editor.paintTexture->blendFunc();
    editor.paintTexture->setBlendFunc(kKeepWhereDrawn);
    t.drawNode(editor.paintTexture);
    editor.paintTexture->setBlendFunc(own);
}

// Step 4's picture: the stickers without their control panels; an open panel shows again
// right after its sticker was drawn.
void drawStikers(engine::RenderTarget& t, const std::vector<StikerClass*>& stikers) {
    for (StikerClass* s : stikers) {
        const bool shown = s->getPanelStatus();
        s->hideStikerPanel();
        t.drawNode(s);
        if (shown) s->showStikerPanel();
    }
}

// The stickers present, in tag order (deleted ones leave gaps in the tags).
std::vector<StikerClass*> stikersOf(const ZoomView& editor) {
    std::vector<StikerClass*> stikers;
    for (int tag = ZoomView::kFirstStikerTag; tag < editor.nextStikerTag; ++tag)
        if (auto* s = dynamic_cast<StikerClass*>(editor.getChildByTag(tag))) stikers.push_back(s);
    return stikers;
}

} // namespace

std::string nailBackPartPath(int n) {
    return nailPath(kNailBackPartFile, n);
}
std::string nailPatternPath(int n) {
    return nailPath(kNailPatternFile, n);
}
std::string nailUpPartPath(int n) {
    return nailPath(kNailUpPartFile, n);
}

// --- the editor's side -----------------------------------------------------------------------

void ZoomView::SavePhoto(bool allNails) {
    // Pictures loaded after this read the new files, never a texture cached under their name.
    engine::TextureCache& cache = engine::TextureCache::instance();
    cache.removeAllTextures();
    cache.removeUnusedTextures();

    std::vector<int> nails;
    if (allNails)
        for (int n = 0; n < MainView::kNails; ++n) nails.push_back(n);
    else
        nails.push_back(nailIndex);
    const std::vector<StikerClass*> stikers = stikersOf(*this);

    DesignWriter writer;
    using engine::RenderTarget;
    writer.write(*renderDesign([&](RenderTarget& t) { drawBackPart(t, *this); }), kNailBackPart,
                 nails);
    writer.write(*renderDesign([&](RenderTarget& t) { t.drawNode(patternSprite); }), kNailPattern,
                 nails);
    writer.write(*renderDesign([&](RenderTarget& t) { drawStikers(t, stikers); }), kNailUpPart,
                 nails);

    MainView* view = parentAs<MainView>();
    if (!view) return;
    // The other nails' entries still tell what their own latest saves wrote.
    for (int n : nails) view->savedLayers[size_t(n)] = writer.written()[size_t(n)];
    if (allNails) {
        for (auto& records : view->stikerRecords) records.clear();
        // Every nail now shows this pattern, so every nail's editor must know it too.
        view->patternIndex.fill(view->patternIndex[size_t(nailIndex)]);
    }
    // The edited nail's list was emptied when the editor took the records over.
    for (StikerClass* s : stikers)
        for (int n : nails)
            view->setStikerData(n, s->getStikerName(), s->getStikerPosition(), s->getStikerScale(),
                                s->getStikerRotation(), s->isStikerLock());
}

// --- the decoration view's side --------------------------------------------------------------

void MainView::setStikerData(int nail, std::string name, engine::Vec2 position, engine::Vec2 scale,
                             float rotation, bool lock) {
    stikerRecords[size_t(nail)].push_back({std::move(name), position, scale, rotation, lock});
}

void MainView::setIsZoomViewOpen() {
    _isZoomViewOpen = false;
}

void MainView::setChangeOnNail(bool allNails) {
    background->runAction(engine::Delay::create(kHandOverSeconds));
    if (editedNail >= 0 && editedNail < kNails) {
        const engine::Size d = windowDesignSize();
        for (int n = allNails ? 0 : editedNail; n <= (allNails ? kNails - 1 : editedNail); ++n) {
            engine::RefList<engine::Sprite>* layers[kNailLayers] = {&nailBackParts, &nailPatterns,
                                                                    &nailUpParts};
            for (int k = 0; k < kNailLayers; ++k) {
                engine::Sprite* s = (*layers[k])[size_t(n)];
                // A picture this save did not write (it logged why) is not asked for: the file
                // under its name, if any, is older. The nail keeps the W x H space its hit test
                // works in.
                const bool shown = savedLayers[size_t(n)][size_t(k)] &&
                                   s->setTexture(nailPath(kNailLayerFiles[k], n));
                if (!shown) s->setContentSize(d);
                s->setVisible(shown);
            }
        }
    }
    editedNail = kNoNail;
    scheduleOnce([this](float) { setIsZoomViewOpen(); }, kTouchesBackTimer, kTouchesBackSeconds);
}

// A nail counts as designed when its back part exists; the other two are written with it, so
// they are removed without a check. Pattern indexes and sprites are the caller's to reset.
void MainView::removeOldNail() {
    int deleted = 0;
    for (int n = 0; n < kNails; ++n) {
        stikerRecords[size_t(n)].clear();
        savedLayers[size_t(n)] = {}; // a file left behind is no design of this visit
        const std::string back = nailBackPartPath(n);
        if (!engine::fileExists(back)) continue;
        engine::removeFile(back);
        engine::removeFile(nailPatternPath(n));
        engine::removeFile(nailUpPartPath(n));
        ++deleted;
        // The line "FILE Deleted : %d" is part of the game's design and must stay as it is.
        engine::debugLogf("game", "FILE Deleted : %d", deleted);
    }
}
