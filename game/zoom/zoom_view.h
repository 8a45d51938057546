// ZoomView: the close-up editor for one nail, a child layer of the decoration view (z 100, tag
// kZoomViewTag). One large finger on a pillow with the nail built from layers, lowest first:
//   nailBase (z 0)  the nail shape
//   paintTexture (z 2)  the canvas the brush paints into
//   patternSprite (z 3)  the pattern, opacity 0 while none is on
//   maskTexture (z 5)  background, pillow and finger with a nail-shaped hole: clips 2 and 3
//   nailTop (z 6)  the gloss, above the mask
//   stickers (z 10, tags 1000 up)  StikerClass layers, not clipped
//   mainPanel (z 15)  six categories, four at a time; one item panel of 20 items each
//   settings panel, legButton (close), applyAllButton, undoButton, redoButton (z 100); the
//   apply-to-all popup (z 111)
//
// Life cycle: MainView::openZoomEditor creates it, adds it and calls setNailView, which takes the
// nail's paint, pattern and stickers out of the nail design store. Closing (legButton, the back
// key, yes on the popup) saves the nail back (SavePhoto), lets the decoration view redraw its
// nails (MainView::setChangeOnNail) and removes the editor from inside its own handler; the
// editor keeps itself alive until that handler returns.
//
// Categories (currentCategory, 10 while none is open): 0 brush and 1 fine brush choose a colour
// of `colours` and make touch moves paint; 2 puts a pattern on; 3, 4, 5 add stickers. The item
// panel of category c shows page p (its tag, 1..5): items 4p - 4 .. 4p - 1.
//
// Undo and redo (zoom_view_history.cpp): every change of the design is one step of `history`,
// taken when it is complete: a stroke when its touch ends, a sticker's move, turn, growth, pin or
// deletion when the touch that did it ends, a pattern or a new sticker as soon as its item is
// tapped. A step is what differs from `committedDesign` (the design after the last step) plus
// the canvas tiles the stroke kept in `pendingPaint` before painting over them. Undo and redo
// (their buttons, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y) obey the popup and the guard like the other
// buttons; the history lives and dies with the editor.
//
// A photo (CameraClick) hides legButton, applyAllButton, the undo and redo buttons and mainPanel
// while it draws; the settings panel hides itself around the call.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/sprite.h"  // brushDab is held, not only pointed to
#include "engine/texture.h" // brushTint too
#include "game/app/asset_catalog.h"
#include "game/app/panel_strip.h"
#include "game/app/screen.h"
#include "game/decoration/nail_store.h"
#include "game/overlays/all_nail_confirm_popup.h"
#include "game/overlays/confirm_popup.h"
#include "game/overlays/photo_screen.h"
#include "game/zoom/edit_history.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class RenderTarget;
class Touch;
} // namespace engine
class SettingPanel;

class ZoomView : public Screen<ZoomView>,
                 public AllNailsTarget,
                 public PhotoScreen,
                 public PanelStrip {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::ShiftOnly,
                                          .registerWhen = Register::NextFrame,
                                          .keyListener = true,
                                          .touchEndLog = TouchEndLog::Counted,
                                          .backKey = BackKey::GuardedOverlayFirst,
                                          .guardSeconds = 10.0f,
                                          .overlayTag = kConfirmPopupTag};

    static constexpr int kCategories = assets::editor::kItemPictures.countA;
    static constexpr int kItems = assets::editor::kItemPictures.countB; // in every category
    static constexpr int kItemPages = 5;                                // of four items each
    static constexpr int kFirstStikerTag = 1000;
    static constexpr int kStikerZ = 10;
    static constexpr int kPopupZ = 111;
    static constexpr float kFineBrushScale = 0.5f;
    // Where the nail pictures stand (bottom centre), for every shape.
    static constexpr engine::Vec2 kNailPoint{380, 407};

    // The categories in panel order.
    enum Category : int { kBrush, kFineBrush, kPattern, kStikers1, kStikers2, kStikers3 };
    static_assert(kPattern + 1 == assets::editor::kPatternCategory, "the patterns' pictures");

    // One sticker, as taken from and given back to the decoration view's records (nail_store.h).
    using SManage = StikerManage;

    using Screen::create;
    // The decoration view's factory; both values come again with setNailView.
    static ZoomView* create(int nailIndex, int nailShape);

    ~ZoomView() override;
    void build();                  // creation after the layout rule (see Screen)
    void update(float) override {} // never scheduled

    // --- the nail ---------------------------------------------------------------------------
    // Loads nail `nailIndex` with shape `nailShape` (1..5) from the store; sets _isZoomViewOpen.
    void setNailView(int nailIndex, int nailShape);
    // Renders maskTexture: background, pillow and finger, with the nail shape erased from them.
    void setMask();
    // Writes the design into the store, for all ten nails or for nailIndex (nail_store.cpp).
    // The name, capital included, is part of the game's design and must stay as it is.
    void SavePhoto(bool allNails);

    // --- panels -----------------------------------------------------------------------------
    void createMainPanel();
    void createSubPanel();
    // Applies item j of currentCategory.
    void subPanelAction(int j);

    // --- touches and keys -------------------------------------------------------------------
    bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchMoved(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchEnded(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) override;
    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y; every other key as the screen pattern says.
    void onKeyReleased(int keyCode, engine::InputEvent* event) override;
    engine::Node* backKeyGuard() override;
    void onBackKey() override;
    // Yes on the apply-to-all popup: saves for all nails and closes.
    void ApplyAllNails() override;
    // Saves (one nail or all), hands the nail back to the decoration view and removes the editor.
    void closeEditor(bool allNails);
    // The settings panel's photo button (zoom_view_photo.cpp): ignored within 2 s of the last
    // one, else the photo of the editor and its flying frame (photo_frame.h).
    void CameraClick() override;
    // Dabs of the open colour category from `from` back towards `to` (editor space), one point
    // apart, in one begin/end and one flush. Nothing for a distance of 1 point or less.
    void paintStroke(engine::Vec2 from, engine::Vec2 to);

    // --- undo and redo (zoom_view_history.cpp) ----------------------------------------------
    // The design as it is now.
    Design captureDesign() const;
    // Makes the design `d`: pattern, stickers (made again, changed or removed), selection.
    void applyDesign(const Design& d);
    // Records what changed since the last step as one step; the paint too when `withPaint`.
    void commitStep(bool withPaint);
    // Records the paint since the last step as a step of its own.
    void commitPaint();
    // Take back the last step / apply again the last one taken back, when there is one.
    void undo();
    void redo();
    // Dims the buttons with nothing to do.
    void updateHistoryButtons();

    // Fields, in declaration order (touchPoint, shiftY and endedTouchCount come from ScreenBase,
    // the category strip and the item panels from PanelStrip).
    engine::Sprite* background = nullptr;
    engine::Sprite* pillow = nullptr;
    engine::Sprite* finger = nullptr;
    engine::Sprite* nailBase = nullptr;
    engine::Sprite* nailTop = nullptr;
    engine::Sprite* patternSprite = nullptr;
    int nailIndex = 0;
    engine::RenderTarget* maskTexture = nullptr;
    std::array<engine::Color3, kItems> colours{};
    int brushColourIndex = 0;
    int fineBrushColourIndex = 0;
    engine::RenderTarget* paintTexture = nullptr;
    engine::Sprite* legButton = nullptr;
    engine::Sprite* applyAllButton = nullptr;
    int nextStikerTag = kFirstStikerTag;

    SettingPanel* settingPanel = nullptr;
    engine::Sprite* undoButton = nullptr;
    engine::Sprite* redoButton = nullptr;
    // The pattern item on the nail, -1 for none.
    int shownPattern = -1;
    EditHistory history;
    Design committedDesign;
    // Tiles the strokes since the last step painted over, as they were.
    PaintTiles pendingPaint;
    // The touches that painted since the last step.
    std::vector<engine::Ptr<engine::Touch>> paintingTouches;
    // The one brush dab, moved and drawn for every point of a stroke; never in the scene.
    engine::Ptr<engine::Sprite> brushDab;
    // assets::spa::kBrush, loaded on the first stroke, and a copy with brushTintColour baked in.
    engine::Ptr<engine::Texture> brushPicture;
    engine::Ptr<engine::Texture> brushTint;
    engine::Color3 brushTintColour;

private:
    friend class Screen<ZoomView>;
    ZoomView() = default;

    void tintBrush(engine::Color3 colour);
    void restorePaint();
    void restorePattern(int index);
    void restoreStikers(std::vector<SManage> records);
    // The item step of the touch-began handler (the others are PanelStrip's); true when it
    // reacted.
    bool touchItems(int c);
    void takeOffPattern(int j);
    // The decoration view's pattern index of this nail, when the editor is its child.
    void storePatternIndex(int index);
    engine::Vec2 toEditor(engine::Vec2 viewPoint) const;
    // The undo and redo buttons of the touch-began handler; true when one was hit.
    bool touchHistoryButtons();
    bool historyHeld() const;
    void pressUndo();
    void pressRedo();
    void showPattern(int index, const std::string& picture);
    // A touch paints: a stroke whose touch ended unseen (input was off) becomes its own step.
    void notePaintingTouch(engine::Touch* touch);
};
