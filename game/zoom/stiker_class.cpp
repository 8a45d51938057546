/*
 * Builds a sticker from a picture and a control panel, and turns touches into dragging, turning,
 * scaling, pinning and deletion. A touch start can tag the picture as dragged and remember the
 * touch; the same call can also press panel entries. Moves follow that remembered touch alone, and
 * a touch end or cancel works out _isStikerOnMove again from the drags still live. Selection and
 * pin have no fields of their own: a visible panel means selected, the tag of panelButtons[kPin]
 * means pinned. Stickers find one another through the editor's child tags.
 */
#include "game/zoom/stiker_class.h"

#include "engine/action.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/globals.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/zoom/edit_history.h"
#include "game/zoom/zoom_view.h"

#include <algorithm>
#include <array>

using engine::Sprite;
using engine::Vec2;

namespace {

constexpr Vec2 kStartPoint{380, 665};
constexpr Vec2 kPanelPoint{670, 630}; // the panel stays here whatever the sticker does
namespace editor = assets::editor;

// Entries 0-6: picture and height above the panel's centre.
struct EntryLook {
    const char* picture;
    float offset;
};
// The rows must stay in Entry order, kPin to kDelete: createStiker fills panelButtons from them,
// and the touch code indexes that list by Entry.
constexpr std::array<EntryLook, 7> kEntryLooks{{
    {editor::kStickerUnpinned, 190},
    {editor::kStickerRotateRight, 130},
    {editor::kStickerGrow, 70},
    {editor::kStickerThumbnail, 0},
    {editor::kStickerShrink, -70},
    {editor::kStickerRotateLeft, -130},
    {editor::kStickerDelete, -190},
}};
constexpr int kThumbnailZ = 1;
constexpr float kThumbnailScale = 0.2f, kThumbnailPulseScale = 0.3f, kPulseStepSeconds = 0.05f;
constexpr float kPanelGuardSeconds = 0.1f; // the panel ignores taps while it runs

// The stickers of `editor`, in tag order; missing tags (deleted stickers) are skipped.
template <class Fn> void forEachStiker(ZoomView* editor, Fn fn) {
    for (int tag = ZoomView::kFirstStikerTag; tag < editor->nextStikerTag; ++tag)
        if (auto* s = dynamic_cast<StikerClass*>(editor->getChildByTag(tag))) fn(s);
}

} // namespace

void StikerClass::createStiker(const std::string& name) {
    stikerSprite = addSprite(this, name, kStartPoint, 0);
    stikerName = name;
    stikerPanel = addSprite(this, editor::kStickerPanel, kPanelPoint, 0);
    const engine::Size p = stikerPanel->contentSize();
    const Vec2 centre{p.width / 2, p.height / 2};
    for (const EntryLook& e : kEntryLooks)
        panelButtons.pushBack(addSprite(stikerPanel, e.picture, centre + Vec2{0, e.offset}, 0));
    // Added after the seven table entries so that its index is 7, kThumbnail.
    Sprite* thumbnail = addSprite(stikerPanel, name, centre, kThumbnailZ);
    thumbnail->setScale(kThumbnailScale);
    panelButtons.pushBack(thumbnail);
    showStikerPanel();
}

void StikerClass::createStiker(const std::string& name, Vec2 position, Vec2 scale, float rotation,
                               bool lock) {
    createStiker(name);
    stikerSprite->setPosition(position);
    stikerSprite->setScale(scale.x, scale.y);
    stikerSprite->setRotation(rotation);
    // Without a lock the tag stays untouched; isStikerLock reads any tag but kPinnedTag as
    // unpinned.
    if (lock) {
        panelButtons[kPin]->setTag(kPinnedTag);
        panelButtons[kPin]->setTexture(editor::kStickerPinned);
    }
}

void StikerClass::setStikerState(const DesignStiker& s) {
    stikerSprite->setPosition(s.record.position);
    stikerSprite->setScale(s.record.scale.x, s.record.scale.y);
    stikerSprite->setRotation(s.record.rotation);
    Sprite* pin = panelButtons[kPin];
    // Must run before the tag changes: isStikerLock reads that tag, so setting it first would hide
    // the difference and leave the old picture on the button.
    if (s.record.lock != isStikerLock())
        pin->setTexture(s.record.lock ? editor::kStickerPinned : editor::kStickerUnpinned);
    pin->setTag(s.pinTag);
    dragTouch.reset();
    stikerSprite->setTag(s.bodyTag);
}

// --- selection -------------------------------------------------------------------------------

void StikerClass::showStikerPanel() {
    // The loop hides this sticker's own panel too, so showing it has to come afterwards.
    if (auto* editor = parentAs<ZoomView>())
        forEachStiker(editor, [](StikerClass* s) { s->hideStikerPanel(); });
    if (stikerPanel) stikerPanel->setVisible(true);
}

void StikerClass::hideStikerPanel() {
    if (stikerPanel) stikerPanel->setVisible(false);
}

bool StikerClass::getPanelStatus() const {
    return stikerPanel && stikerPanel->isVisible();
}

void StikerClass::deleteManage() {
    if (auto* editor = parentAs<ZoomView>()) {
        StikerClass* next = nullptr;
        // Walks down from the highest tag, so the first other sticker found is the one added last.
        // The start value, nextStikerTag, is the next tag to give out.
        for (int tag = editor->nextStikerTag; tag >= ZoomView::kFirstStikerTag; --tag) {
            auto* s = dynamic_cast<StikerClass*>(editor->getChildByTag(tag));
            if (!s || s == this) continue;
            s->hideStikerPanel();
            if (!next) next = s;
        }
        if (next) next->showStikerPanel();
    }
    // The sticker may be destroyed here, so callers must not touch its members afterwards;
    // onTouchBegan returns at once.
    removeFromParent();
}

// --- getters ---------------------------------------------------------------------------------

Vec2 StikerClass::getStikerPosition() const {
    return stikerSprite->position();
}

Vec2 StikerClass::getStikerScale() const {
    return {stikerSprite->scaleX(), stikerSprite->scaleY()};
}

float StikerClass::getStikerRotation() const {
    return stikerSprite->rotation();
}

bool StikerClass::isStikerLock() const {
    // The size test covers a sticker whose panel has not been built yet.
    return panelButtons.size() > kPin && panelButtons[kPin]->tag() == kPinnedTag;
}

// --- touches ---------------------------------------------------------------------------------

bool StikerClass::isDragging() const {
    // The tag alone does not prove a drag: when a touch ends unseen the tag stays, but isDown
    // turns false. releaseLostDrags looks for exactly that mismatch.
    return stikerSprite && stikerSprite->tag() == kDraggingTag && dragTouch && dragTouch->isDown();
}

bool StikerClass::anyDragging(ZoomView* editor) {
    bool any = false;
    forEachStiker(editor, [&](StikerClass* s) { any = any || s->isDragging(); });
    return any;
}

void StikerClass::endDrag() {
    stikerSprite->setTag(kRestingTag);
    dragTouch.reset();
}

void StikerClass::releaseLostDrags() {
    bool released = false;
    auto release = [&](StikerClass* s) {
        if (!s->stikerSprite || s->stikerSprite->tag() != kDraggingTag || s->isDragging()) return;
        s->endDrag();
        released = true;
    };
    auto* editor = parentAs<ZoomView>();
    if (editor)
        forEachStiker(editor, release);
    else
        release(this);
    // Recomputed only after a release. A deletion sets the flag with no drag behind it, and
    // clearing it here would let the same touch act on the stickers behind the deleted one.
    if (released) _isStikerOnMove = editor ? anyDragging(editor) : isDragging();
}

bool StikerClass::onTouchBegan(engine::Touch* touch, engine::InputEvent*) {
    releaseLostDrags();
    if (_isStikerOnMove || !stikerSprite) return true;
    // Read before any entry acts, so a pin toggled by this touch does not change which other
    // entries answer it.
    const bool pinned = isStikerLock();
    if (hitTest(stikerSprite)) {
        TapButton();
        showStikerPanel();
        if (!pinned) {
            _isStikerOnMove = true;
            dragOffset = stikerSprite->position() - touchPoint;
            stikerSprite->setTag(kDraggingTag);
            dragTouch = touch;
        }
    }
    // The guard delay runs on the panel itself, so a running action there means an entry was
    // pressed less than kPanelGuardSeconds ago. Testing it once, before the loop, lets several
    // entries answer one touch although the first of them starts the delay.
    if (!stikerPanel->isVisible() || stikerPanel->numberOfRunningActions() > 0) return true;
    // Every entry under the touch answers: the middle and the thumbnail above it both do.
    for (int e = 0; e < kEntries; ++e) {
        if (!hitTestThroughParent(panelButtons[size_t(e)])) continue;
        TapButton();
        if (e != kPin && pinned) continue; // pinned: only the sound
        stikerPanel->runAction(engine::Delay::create(kPanelGuardSeconds));
        if (e == kDelete) {
            // Keeps the stickers that see this touch later from reacting to it; the next touch end
            // they receive recomputes the flag.
            _isStikerOnMove = true;
            deleteManage();
            return true; // gone: nothing of this sticker answers any more
        }
        pressEntry(e);
    }
    return true;
}

// Expects an entry already allowed by the pin check. kDelete never arrives, as onTouchBegan
// handles it and returns.
void StikerClass::pressEntry(int entry) {
    Sprite* button = panelButtons[size_t(entry)];
    switch (entry) {
    case kPin:
        togglePin();
        TapEffect(button);
        break;
    case kRotateRight:
    case kRotateLeft:
        TapEffect(button);
        stikerSprite->setRotation(stikerSprite->rotation() +
                                  (entry == kRotateRight ? kRotationStep : -kRotationStep));
        break;
    case kBigger:
    case kSmaller:
        TapEffect(button);
        scaleBy(entry == kBigger ? kScaleStep : -kScaleStep);
        break;
    case kMiddle:
    case kThumbnail:
        pulseThumbnail();
        break;
    default:
        break;
    }
}

void StikerClass::togglePin() {
    Sprite* pin = panelButtons[kPin];
    const bool pinned = pin->tag() == kPinnedTag;
    pin->setTag(pinned ? kUnpinnedTag : kPinnedTag);
    pin->setTexture(pinned ? editor::kStickerUnpinned : editor::kStickerPinned);
}

// A step past a limit lands on it.
void StikerClass::scaleBy(float step) {
    stikerSprite->setScale(stikerSprite->scaleX() + step, stikerSprite->scaleY() + step);
    // Both axes take the same step, so equal axes stay equal and testing x is enough. From 1.45 a
    // growing step gives 1.55, above kMaxScale, and both become 1.5.
    const float sx = stikerSprite->scaleX();
    if (sx > kMaxScale) stikerSprite->setScale(kMaxScale);
    if (sx < kMinScale) stikerSprite->setScale(kMinScale);
}

void StikerClass::pulseThumbnail() {
    // Both targets are absolute scales, so a pulse started during another still ends at
    // kThumbnailScale.
    panelButtons[kThumbnail]->runAction(
        engine::Sequence::create({engine::ScaleTo::create(kPulseStepSeconds, kThumbnailPulseScale),
                                  engine::ScaleTo::create(kPulseStepSeconds, kThumbnailScale)}));
}

void StikerClass::onTouchMoved(engine::Touch* touch, engine::InputEvent*) {
    if (touch != dragTouch.get() || !isDragging()) return;
    const engine::Size d = windowDesignSize();
    // The offset keeps the grabbed spot under the finger. A sticker at (380, 665) touched at (400,
    // 700) has offset (-20, -35); moving the finger to (410, 700) puts it at (390, 665).
    const Vec2 p = dragOffset + touchPoint;
    // Limits the sticker's position, not its edges, so part of the picture can pass the border.
    // std::clamp needs d.height to be at least kMinY.
    stikerSprite->setPosition(std::clamp(p.x, 0.0f, d.width), std::clamp(p.y, kMinY, d.height));
}

// The debug line follows from the screen pattern.
void StikerClass::onTouchEnded(engine::Touch* touch, engine::InputEvent*) {
    if (!stikerSprite) return;
    // Another finger's end leaves a live drag alone. With no drag the call still sets kRestingTag,
    // even on a sticker that was never touched.
    if (touch == dragTouch.get() || !isDragging()) endDrag();
    auto* editor = parentAs<ZoomView>();
    _isStikerOnMove = editor ? anyDragging(editor) : isDragging();
}

void StikerClass::onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) {
    // The sticker stays where the drag left it; a cancel does not put it back.
    onTouchEnded(touch, event);
}
