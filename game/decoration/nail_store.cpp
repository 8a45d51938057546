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

// Writes one encoded picture under several nails' names. The first failure is logged and ends
// the save: a directory that cannot be written loses the design with one line.
class DesignWriter {
public:
    void write(const engine::RenderTarget& picture, const char* file,
               const std::vector<int>& nails) {
        if (failed_) return;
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
            if (!engine::replaceFile(path, path + ".tmp", png.data(), png.size(), false, failedFile,
                                     reason)) {
                fail(failedFile, reason);
                return;
            }
        }
    }

private:
    void fail(const std::string& what, const std::string& why) {
        failed_ = true;
        engine::logf("game", "nail design not saved: %s: %s", what.c_str(), why.c_str());
    }
    bool failed_ = false;
};

// A new transparent W x H target holding `draw`'s nodes, rendered.
template <class Draw> engine::Ptr<engine::RenderTarget> renderDesign(Draw draw) {
    const engine::Size d = designSize();
    engine::Ptr<engine::RenderTarget> target =
        engine::RenderTarget::create(int(d.width), int(d.height));
    target->begin();
    draw(*target);
    target->end();
    engine::flushRenderer();
    return target;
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

    std::vector<StikerClass*> stikers;
    for (int tag = kFirstStikerTag; tag < nextStikerTag; ++tag)
        if (auto* s = dynamic_cast<StikerClass*>(getChildByTag(tag))) stikers.push_back(s);

    DesignWriter writer;
    // The paint only where the nail is, as the editor's mask shows it: shrunk onto the hand,
    // paint beside the nail would show through the neighbouring nail's hole.
    writer.write(*renderDesign([&](engine::RenderTarget& t) {
        engine::Sprite* nail = engine::Sprite::createWithTexture(nailBase->texture());
        nail->setPosition(nailBase->position());
        nail->setAnchorPoint(nailBase->anchorPoint());
        t.drawNode(nail);
        const engine::BlendFunc own = paintTexture->blendFunc();
        paintTexture->setBlendFunc(kKeepWhereDrawn);
        t.drawNode(paintTexture);
        paintTexture->setBlendFunc(own);
    }),
                 kNailBackPartFile, nails);
    writer.write(*renderDesign([&](engine::RenderTarget& t) { t.drawNode(patternSprite); }),
                 kNailPatternFile, nails);
    // Stickers without their control panels; an open panel shows again right after.
    writer.write(*renderDesign([&](engine::RenderTarget& t) {
        for (StikerClass* s : stikers) {
            const bool shown = s->getPanelStatus();
            s->hideStikerPanel();
            t.drawNode(s);
            if (shown) s->showStikerPanel();
        }
    }),
                 kNailUpPartFile, nails);

    MainView* view = parentAs<MainView>();
    if (!view) return;
    if (allNails) {
        for (auto& records : view->stikerRecords) records.clear();
        // Every nail now shows this pattern, so every nail's editor must know it too.
        const int pattern = view->patternIndex[size_t(nailIndex)];
        view->patternIndex.fill(pattern);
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
        const engine::Size d = designSize();
        for (int n = allNails ? 0 : editedNail; n <= (allNails ? kNails - 1 : editedNail); ++n) {
            const std::string paths[] = {nailBackPartPath(n), nailPatternPath(n),
                                         nailUpPartPath(n)};
            engine::RefList<engine::Sprite>* layers[] = {&nailBackParts, &nailPatterns,
                                                         &nailUpParts};
            for (size_t k = 0; k < 3; ++k) {
                engine::Sprite* s = (*layers[k])[size_t(n)];
                // A picture that was not written (the save logged why) is not asked for, and
                // the nail keeps the W x H space its hit test works in.
                const bool shown = engine::fileExists(paths[k]) && s->setTexture(paths[k]);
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
        const std::string back = nailBackPartPath(n);
        if (!engine::fileExists(back)) continue;
        engine::removeFile(back);
        engine::removeFile(nailPatternPath(n));
        engine::removeFile(nailUpPartPath(n));
        ++deleted;
        // The line "FILE Deleted : %d" is part of the game's design and must stay as it is.
        engine::logf("game", "FILE Deleted : %d", deleted);
    }
}
