// The editor's undo and redo: the design as a value, steps taken when a change is complete, and
// the two buttons and keys that walk the history.
#include "game/zoom/zoom_view.h"

#include "engine/input.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/app/asset_catalog.h"
#include "game/app/globals.h"
#include "game/app/helpers.h"
#include "game/zoom/stiker_class.h"

#include <algorithm>

namespace {

constexpr int kUndoKey = 'Z' | engine::kKeyCtrl;
constexpr int kRedoKeys[] = {'Z' | engine::kKeyCtrl | engine::kKeyShift, 'Y' | engine::kKeyCtrl};

} // namespace

// --- the design as a value ---------------------------------------------------------------------

Design ZoomView::captureDesign() const {
    Design d;
    d.pattern = shownPattern;
    d.patternPicture = patternSprite->texture() ? patternSprite->texture()->path() : "";
    d.nextStikerTag = nextStikerTag;
    for (int tag = kFirstStikerTag; tag < nextStikerTag; ++tag) {
        auto* s = dynamic_cast<StikerClass*>(getChildByTag(tag));
        if (!s || !s->stikerSprite) continue;
        DesignStiker one;
        one.tag = tag;
        one.record = {s->getStikerName(), s->getStikerPosition(), s->getStikerScale(),
                      s->getStikerRotation(), s->isStikerLock()};
        one.pinTag = s->panelButtons[StikerClass::kPin]->tag();
        // A drag under way is no state to come back to.
        one.bodyTag = s->stikerSprite->tag() == StikerClass::kDraggingTag ? StikerClass::kRestingTag
                                                                          : s->stikerSprite->tag();
        if (s->getPanelStatus() && d.selectedTag < 0) d.selectedTag = tag;
        d.stikers.push_back(std::move(one));
    }
    return d;
}

void ZoomView::applyDesign(const Design& d) {
    showPattern(d.pattern, d.patternPicture);

    // Stickers: those not in `d` go; those in it are changed in place or made again. A sticker
    // made again is added last, so afterwards all are put back in tag order (drawing order and
    // the order in which touches reach them).
    bool made = false;
    auto wanted = [&](int tag) -> const DesignStiker* {
        for (const DesignStiker& s : d.stikers)
            if (s.tag == tag) return &s;
        return nullptr;
    };
    const int lastTag = std::max(nextStikerTag, d.nextStikerTag);
    for (int tag = kFirstStikerTag; tag < lastTag; ++tag) {
        auto* s = dynamic_cast<StikerClass*>(getChildByTag(tag));
        const DesignStiker* want = wanted(tag);
        if (s && (!want || s->getStikerName() != want->record.name)) {
            s->removeFromParent();
            s = nullptr;
        }
        if (!want) continue;
        if (!s) {
            s = StikerClass::create();
            addChild(s, kStikerZ, tag);
            const StikerManage& r = want->record;
            s->createStiker(r.name, r.position, r.scale, r.rotation, r.lock);
            made = true;
        }
        s->setStikerState(*want);
    }
    nextStikerTag = d.nextStikerTag;
    for (int tag = kFirstStikerTag; made && tag < nextStikerTag; ++tag)
        if (engine::Node* s = getChildByTag(tag)) reorderChild(s, kStikerZ);

    // The selection: the panel of the sticker chosen then, or none.
    StikerClass* selected = nullptr;
    for (const DesignStiker& one : d.stikers) {
        auto* s = dynamic_cast<StikerClass*>(getChildByTag(one.tag));
        if (!s) continue;
        s->hideStikerPanel();
        if (one.tag == d.selectedTag) selected = s;
    }
    if (selected) selected->showStikerPanel();
    _isStikerOnMove = false; // every drag ended with the change
}

void ZoomView::showPattern(int index, const std::string& picture) {
    shownPattern = index;
    storePatternIndex(index);
    if (!picture.empty()) patternSprite->setTexture(picture);
    patternSprite->setOpacity(index < 0 ? 0 : 255);
    const engine::RefList<engine::Sprite>& items = itemButtons[kPattern];
    for (size_t j = 0; j < items.size(); ++j)
        items[j]->setColor(int(j) == index ? kChosenTint : kPlainTint);
}

// --- steps -------------------------------------------------------------------------------------

void ZoomView::commitPaint() {
    if (pendingPaint.empty()) return;
    history.push({committedDesign, committedDesign, std::exchange(pendingPaint, {})});
    updateHistoryButtons();
}

void ZoomView::commitStep(bool withPaint) {
    Design now = captureDesign();
    const bool painted = withPaint && !pendingPaint.empty();
    if (!painted && now.sameDesignAs(committedDesign)) {
        committedDesign = std::move(now); // a new selection, or tags a touch left
        return;
    }
    EditStep step{std::move(committedDesign), now, {}};
    if (painted) step.paint = std::exchange(pendingPaint, {});
    history.push(std::move(step));
    committedDesign = std::move(now);
    updateHistoryButtons();
}

void ZoomView::notePaintingTouch(engine::Touch* touch) {
    for (const engine::Ptr<engine::Touch>& t : paintingTouches)
        if (t.get() == touch) return;
    const bool othersDown =
        std::any_of(paintingTouches.begin(), paintingTouches.end(),
                    [](const engine::Ptr<engine::Touch>& t) { return t->isDown(); });
    if (!othersDown) {
        paintingTouches.clear();
        commitPaint();
    }
    paintingTouches.emplace_back(touch);
}

void ZoomView::undo() {
    commitStep(true); // a stroke under way is a step of its own
    if (!history.canUndo()) return;
    EditStep& step = history.undo();
    if (engine::pendingRenderCommands() > 0) engine::flushRenderer();
    step.paint.swapWith(*paintTexture->texture());
    applyDesign(step.before);
    committedDesign = captureDesign();
    updateHistoryButtons();
}

void ZoomView::redo() {
    commitStep(true);
    if (!history.canRedo()) return;
    EditStep& step = history.redo();
    if (engine::pendingRenderCommands() > 0) engine::flushRenderer();
    step.paint.swapWith(*paintTexture->texture());
    applyDesign(step.after);
    committedDesign = captureDesign();
    updateHistoryButtons();
}

// --- buttons and keys --------------------------------------------------------------------------

void ZoomView::updateHistoryButtons() {
    if (undoButton) undoButton->setOpacity(history.canUndo() ? kArrowEnabled : kArrowDisabled);
    if (redoButton) redoButton->setOpacity(history.canRedo() ? kArrowEnabled : kArrowDisabled);
}

// The popup, the photo frame and a back key's close under way hold these as the other buttons.
bool ZoomView::historyHeld() const {
    return applyAllButton->numberOfRunningActions() > 0 || getChildByTag(kConfirmPopupTag);
}

// A dimmed button does not answer, like a disabled arrow.
void ZoomView::pressUndo() {
    if (!history.canUndo()) return;
    TapButton();
    TapEffect(undoButton);
    undo();
}

void ZoomView::pressRedo() {
    if (!history.canRedo()) return;
    TapButton();
    TapEffect(redoButton);
    redo();
}

bool ZoomView::touchHistoryButtons() {
    if (hitTest(undoButton)) {
        pressUndo();
        return true;
    }
    if (hitTest(redoButton)) {
        pressRedo();
        return true;
    }
    return false;
}

void ZoomView::onKeyReleased(int keyCode, engine::InputEvent* event) {
    const bool isUndo = keyCode == kUndoKey;
    const bool isRedo =
        std::find(std::begin(kRedoKeys), std::end(kRedoKeys), keyCode) != std::end(kRedoKeys);
    if (!isUndo && !isRedo) return Screen::onKeyReleased(keyCode, event);
    if (historyHeld()) return;
    if (isUndo)
        pressUndo();
    else
        pressRedo();
}
