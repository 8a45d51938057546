// Touches in their fixed order (nails, category strip, open item panel, the area above the
// panels, free decorations), dragging decorations, and the back key.
#include "game/decoration/main_view.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/sprite.h"
#include "game/app/globals.h"
#include "game/app/helpers.h"
#include "game/overlays/home_confirm_popup.h"
#include "game/overlays/setting_panel.h"
#include "game/zoom/zoom_view.h"

using engine::Sprite;
using engine::Vec2;

namespace {
constexpr float kCloseAboveY = 333; // a tap above the panels closes the open item panel
// A selected item of these comes off again.
constexpr int kRemovableCategories[] = {MainView::kOverlay, MainView::kNailArt};
} // namespace

int MainView::nailAt(Vec2 point) const {
    const Vec2 world = convertToWorldSpace(point);
    for (int i = 0; i < kNails; ++i)
        if (kNailHitRect.containsPoint(nailBackParts[size_t(i)]->convertToNodeSpace(world)))
            return i;
    return -1;
}

void MainView::openZoomEditor(int nail) {
    TapButton();
    editedNail = nail;
    ZoomView* editor = ZoomView::create(editedNail, nailShape);
    addChild(editor, kZoomViewZ, kZoomViewTag);
    editor->setNailView(editedNail, nailShape);
}

bool MainView::onTouchBegan(engine::Touch*, engine::InputEvent*) {
    if (_isZoomViewOpen || getChildByTag(kConfirmPopupTag)) return false;

    if (int nail = nailAt(touchPoint); nail >= 0) {
        openZoomEditor(nail);
        return true;
    }

    // A turned strip page lets the touch go on to the steps below.
    if (!touchCategoryArrows(*this) && touchCategoryButtons(*this)) return true;

    if (currentCategory >= 0 && currentCategory < kCategories && touchItems(currentCategory))
        return true;

    if (touchPoint.y > kCloseAboveY) closeSubPanels();

    // Of overlapping decorations the one added last is dragged.
    draggedDecoration = nullptr;
    for (int tag = kFirstDecorationTag; tag < nextDecorationTag; ++tag) {
        engine::Node* decoration = getChildByTag(tag);
        if (decoration && hitTest(decoration)) {
            TapButton();
            draggedDecoration = decoration;
        }
    }
    return true;
}

bool MainView::touchItems(int c) {
    const size_t ci = size_t(c);
    // A turned item page, too, lets the touch go on.
    if (touchItemArrows(*this, c, kLastPages[ci])) return false;
    const engine::RefList<Sprite>& items = itemButtons[ci];
    for (size_t j = 0; j < items.size(); ++j) {
        if (!hitTestThroughParent(items[j])) continue;
        if (items[j]->color().r == kPlainTint.r) {
            TapItem();
            HoldTouchOFF(kTapHoldSeconds);
            for (Sprite* item : items) item->setColor(kPlainTint);
            TapEffect(items[j]);
            items[j]->setColor(kChosenTint);
            subPanelAction(int(j));
        } else if (std::find(std::begin(kRemovableCategories), std::end(kRemovableCategories), c) !=
                   std::end(kRemovableCategories)) {
            TapItem();
            HoldTouchOFF(kTapHoldSeconds);
            takeOffItem(c, int(j));
        }
        return true;
    }
    return false;
}

void MainView::onTouchMoved(engine::Touch*, engine::InputEvent*) {
    if (draggedDecoration) draggedDecoration->setPosition(touchPoint);
}

// The debug line follows from the screen pattern (uncounted: this view's lines all carry 0).
void MainView::onTouchEnded(engine::Touch*, engine::InputEvent*) {
    draggedDecoration = nullptr;
}

void MainView::onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) {
    onTouchEnded(touch, event);
}

// The editor sees every key before this view: a back key that closed one of its popups, or that
// its guard swallowed, must not open the home confirmation behind it.
void MainView::onKeyReleased(int keyCode, engine::InputEvent* event) {
    if (_isZoomViewOpen) return;
    Screen::onKeyReleased(keyCode, event);
}

engine::Node* MainView::backKeyGuard() {
    return background;
}

void MainView::onBackKey() {
    addChild(HomeConfirmPopup::create(), kHomePopupZ, kConfirmPopupTag);
}
