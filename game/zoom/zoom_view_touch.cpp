// The editor's touches in their fixed order (popup guard, apply-all, close, panels), painting
// with the brush and the fine brush, closing, and the back key.
#include "game/zoom/zoom_view.h"

#include "engine/input.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/app/asset_catalog.h"
#include "game/app/globals.h"
#include "game/app/helpers.h"
#include "game/decoration/main_view.h"
#include "game/overlays/all_nail_confirm_popup.h"
#include "game/zoom/stiker_class.h"

#include <algorithm>
#include <cmath>

using engine::Sprite;
using engine::Vec2;

namespace {
constexpr float kDabSpacing = 1;   // points between dabs
constexpr float kMinPaintMove = 1; // a move of this or less paints nothing
} // namespace

bool ZoomView::onTouchBegan(engine::Touch*, engine::InputEvent*) {
    // The popup, or a back key's close under way.
    if (applyAllButton->numberOfRunningActions() > 0 || getChildByTag(kConfirmPopupTag))
        return true;
    if (hitTest(applyAllButton)) {
        TapButton();
        addChild(AllNailConfirmPopup::create(), kPopupZ, kConfirmPopupTag);
        return true;
    }
    if (hitTest(legButton)) {
        TapButton();
        closeEditor(false);
        return true;
    }
    if (touchHistoryButtons()) return true;
    if (touchCategoryArrows(*this) || touchCategoryButtons(*this)) return true;
    const bool panelOpen = currentCategory >= 0 && currentCategory < kCategories;
    if (panelOpen && !touchItemArrows(*this, currentCategory, kItemPages))
        touchItems(currentCategory);
    // Painting starts with the first move.
    return true;
}

void ZoomView::onTouchMoved(engine::Touch* touch, engine::InputEvent*) {
    if (currentCategory != kBrush && currentCategory != kFineBrush) return;
    notePaintingTouch(touch);
    paintStroke(touchPoint, toEditor(touch->previousLocationInView()));
}

void ZoomView::paintStroke(Vec2 from, Vec2 to) {
    if (currentCategory != kBrush && currentCategory != kFineBrush) return;
    const float d = from.distance(to);
    if (!(d > kMinPaintMove)) return;
    if (!brushDab) brushDab = Sprite::create();
    Sprite* dab = brushDab.get();
    const bool fine = currentCategory == kFineBrush;
    dab->setBlendFunc(engine::kBlendNormal);
    tintBrush(colours[size_t(fine ? fineBrushColourIndex : brushColourIndex)]);
    dab->setScale(fine ? kFineBrushScale : 1);
    // What the dabs may cover, kept for undo before they do (one pixel more for filtering).
    const engine::Size half{dab->contentSize().width * dab->scaleX() / 2 + 1,
                            dab->contentSize().height * dab->scaleY() / 2 + 1};
    const Vec2 low{std::min(from.x, to.x) - half.width, std::min(from.y, to.y) - half.height};
    const Vec2 high{std::max(from.x, to.x) + half.width, std::max(from.y, to.y) + half.height};
    pendingPaint.keep(*paintTexture->texture(),
                      {low, engine::Size{high.x - low.x, high.y - low.y}});
    // Each drawNode queues the dab where it stands then, so one sprite serves the whole stroke.
    paintTexture->begin();
    const int n = int(d / kDabSpacing);
    for (int i = 0; i < n; ++i) {
        const float t = float(i) * kDabSpacing / d;
        dab->setPosition(from + (to - from) * t);
        paintTexture->drawNode(dab);
    }
    paintTexture->end();
    engine::flushRenderer();
}

// The dab shows the brush picture tinted with `colour`. The tint is baked into a copy of the
// picture, made again only when the colour changes: a stroke is hundreds of dabs, and the
// renderer then blends each without modulating it first.
void ZoomView::tintBrush(engine::Color3 colour) {
    if (brushTint && brushTintColour == colour) return;
    if (!brushPicture)
        brushPicture = engine::TextureCache::instance().addImage(assets::spa::kBrush);
    const engine::Texture* picture = brushPicture.get();
    std::vector<uint8_t> texels(picture->data(), picture->data() + picture->byteSize());
    const uint8_t channel[3] = {colour.r, colour.g, colour.b};
    for (size_t i = 0; i < texels.size(); ++i)
        if (i % 4 != 3) texels[i] = uint8_t((texels[i] * unsigned(channel[i % 4]) + 127) / 255);
    brushTint =
        engine::Texture::createWithPixels(picture->width(), picture->height(), std::move(texels));
    brushTintColour = colour;
    brushDab->setTexture(brushTint.get());
    brushDab->setColor({255, 255, 255});
}

// The debug line follows from the screen pattern.
void ZoomView::onTouchEnded(engine::Touch* touch, engine::InputEvent*) {
    // Deleting the only sticker sets the flag and takes away the one sticker that would have
    // cleared it at this touch's end; the editor sees every touch end, after the stickers.
    _isStikerOnMove = StikerClass::anyDragging(this);
    // The stickers have had this end: a move, turn or deletion is complete; a stroke is when no
    // other painting touch is still down.
    std::erase_if(paintingTouches, [&](const engine::Ptr<engine::Touch>& t) {
        return t.get() == touch || !t->isDown();
    });
    // A sticker another finger still drags makes its step when that drag ends.
    if (!_isStikerOnMove)
        commitStep(paintingTouches.empty());
    else if (paintingTouches.empty())
        commitPaint();
}

void ZoomView::onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) {
    onTouchEnded(touch, event);
}

// The back key closes an open popup first, without the guard (kConfig); otherwise the 10 s
// guard on applyAllButton starts and the editor closes at once.
engine::Node* ZoomView::backKeyGuard() {
    return applyAllButton;
}

void ZoomView::onBackKey() {
    closeEditor(false);
}

void ZoomView::ApplyAllNails() {
    closeEditor(true);
}

void ZoomView::closeEditor(bool allNails) {
    // The removal below drops the last reference while a handler of this editor (or of its
    // popup) is still running.
    engine::Ptr<ZoomView> keep(this);
    SavePhoto(allNails);
    if (MainView* view = parentAs<MainView>()) view->setChangeOnNail(allNails);
    removeFromParent();
    // A sticker over the close button may have started a drag with this touch; it is gone now,
    // and so is the editor that would have cleared the flag at the touch's end.
    _isStikerOnMove = false;
}
