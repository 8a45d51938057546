// StikerClass: one sticker on the nail in the zoom editor, a layer over the whole editor (its
// coordinates are the editor's) holding the sticker picture and its control panel. A child of
// the editor at z ZoomView::kStikerZ with a tag from ZoomView::kFirstStikerTag up.
//
// Only the selected sticker shows its panel: the one last touched or created, or the one chosen
// when another is deleted. The panel's eight entries, top to bottom: pin, turn right, bigger,
// (middle), smaller, turn left, delete; the thumbnail sits over the middle. A pinned sticker
// (entry 0 tagged kPinnedTag) neither moves nor answers any entry but the pin.
//
// Input: every sticker and the editor see every touch (nothing is swallowed); stickers in front
// see it first. The first unpinned sticker whose body is hit sets _isStikerOnMove and drags;
// while the flag is set the others ignore the touch. The drag belongs to that one touch: other
// fingers neither move it nor end it, and a touch that ended while input was off (its end never
// arrives) lets go of the sticker at the next touch. At every touch end the flag is left set
// only while a drag is still under way.
//
// Use (the caller adds the sticker first, so it can reach the other stickers):
//     StikerClass* s = StikerClass::create();
//     editor->addChild(s, ZoomView::kStikerZ, editor->nextStikerTag++);
//     s->createStiker(engine::format(assets::editor::kItemPictures.format, 4, 1));
#pragma once

#include "engine/input.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "game/app/screen.h"

#include <string>

namespace engine {
class Sprite;
class Touch;
} // namespace engine
class ZoomView;
struct DesignStiker;

// The name, spelling included, is part of the game's design and must stay as it is.
class StikerClass : public Screen<StikerClass> {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::None,
                                          .registerWhen = Register::AtOnce,
                                          .keyListener = false,
                                          .touchEndLog = TouchEndLog::Counted,
                                          .backKey = BackKey::None};

    // Panel entries in panelButtons order.
    enum Entry : int {
        kPin,
        kRotateRight,
        kBigger,
        kMiddle,
        kSmaller,
        kRotateLeft,
        kDelete,
        kThumbnail,
        kEntries
    };
    static constexpr int kPinnedTag = 10;   // entry 0 while pinned
    static constexpr int kUnpinnedTag = 1;  // entry 0 after an unpin
    static constexpr int kDraggingTag = 10; // stikerSprite while dragged
    static constexpr int kRestingTag = 1;   // stikerSprite after every touch end
    static constexpr float kMinScale = 0.5f, kMaxScale = 1.5f, kScaleStep = 0.1f;
    static constexpr float kRotationStep = 10; // degrees
    static constexpr float kMinY = 380;        // a dragged sticker stops above the panels

    // Builds the sticker of picture `name` at its start place and selects it.
    void createStiker(const std::string& name);
    // The same, then the stored place, scale, rotation and pin.
    void createStiker(const std::string& name, engine::Vec2 position, engine::Vec2 scale,
                      float rotation, bool lock);

    // Hides every sticker's panel in the editor, then shows this one's.
    void showStikerPanel();
    void hideStikerPanel();
    bool getPanelStatus() const;
    // Passes the selection to the sticker added last among the others, then removes this one.
    void deleteManage();

    const std::string& getStikerName() const { return stikerName; }
    engine::Vec2 getStikerPosition() const;
    engine::Vec2 getStikerScale() const;
    float getStikerRotation() const;
    bool isStikerLock() const;

    // Takes the state of `s` (place, scale, turn, pin, tags) from the undo history; ends a drag.
    void setStikerState(const DesignStiker& s);

    // Whether a live touch drags this sticker.
    bool isDragging() const;
    // Whether a live touch drags any sticker of `editor`.
    static bool anyDragging(ZoomView* editor);

    bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchMoved(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchEnded(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) override;

    // Fields, in declaration order (touchPoint and endedTouchCount come from ScreenBase).
    engine::Sprite* stikerSprite = nullptr;
    std::string stikerName;
    engine::Vec2 dragOffset;
    engine::Sprite* stikerPanel = nullptr;
    engine::RefList<engine::Sprite> panelButtons;
    // The touch that began the drag (while stikerSprite is tagged kDraggingTag).
    engine::Ptr<engine::Touch> dragTouch;

private:
    friend class Screen<StikerClass>;
    StikerClass() = default;

    void pressEntry(int entry);
    void togglePin();
    void scaleBy(float step);
    void pulseThumbnail();
    void endDrag();
    // Ends the drags whose touch is over without its end having reached the stickers.
    void releaseLostDrags();
};
