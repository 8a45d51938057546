// MainView: the decoration view. Both hands with their ten nails, the category strip and its five
// item panels at the bottom, the settings panel, the tap hint and the advertisement strip.
//
// Nails 0-4 are on the left hand, 5-9 on the right. Each nail has three design sprites (back part,
// pattern, sticker layer) that show a whole W x H editor picture shrunk and turned onto the nail;
// they stay hidden until the nail design store fills them. The nail shapes, design layers and nail
// tops lie below maskTexture, a render target holding the background and the hands with
// nail-shaped holes, so they are seen only inside the nail outlines. The holes are re-rendered by
// the per-frame hook, which runs only for a second after creation and after each change of
// background or nail shape.
//
// State lives in the sprites: a chosen item or category is tinted 150, an unchosen one 255; an
// arrow at opacity 150 is disabled; an item panel's tag is its page (1..3); closed panels and
// hidden buttons have scale 0. Free decorations are children tagged from 10000 up.
//
// Ownership: every sprite is a child of the view (or of a panel); the lists hold an extra
// reference each while the view lives. Fields are public so tests and tools can look at them.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/app/panel_strip.h"
#include "game/app/screen.h"
#include "game/decoration/nail_places.h"
#include "game/decoration/nail_store.h"
#include "game/overlays/confirm_popup.h"
#include "game/overlays/photo_screen.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class RenderTarget;
class Sprite;
class Touch;
} // namespace engine
class SettingPanel;

class MainView : public Screen<MainView>, public PhotoScreen, public PanelStrip {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::TallScreen,
                                          .registerWhen = Register::After,
                                          .registerDelay = 2.0f,
                                          .keyListener = true,
                                          .scheduleUpdate = true,
                                          .touchEndLog = TouchEndLog::Uncounted,
                                          .backKey = BackKey::Guarded,
                                          .guardSeconds = 2.0f,
                                          .overlayTag = kConfirmPopupTag};

    static constexpr int kNails = int(decoration::kNailPlaces.size());
    static constexpr int kCategories = int(assets::decor::kCategories.size());
    static constexpr int kNoNail = 100; // editedNail when no nail is being edited
    static constexpr int kFirstDecorationTag = 10000;
    static constexpr int kZoomViewZ = 100;
    static constexpr int kHomePopupZ = 1000;
    static constexpr engine::Rect kNailHitRect{224, 407, 315, 480}; // in a design sprite's space

    using StikerManage = ::StikerManage; // one saved sticker of a nail (nail_store.h)

    // The categories in panel order.
    enum CategoryIndex : int { kBackground, kNailShape, kOverlay, kNailArt, kDecoration };
    // The last item page of each category; their pictures and item counts are
    // assets::decor::kCategories.
    static constexpr std::array<int, kCategories> kLastPages{3, 2, 3, 3, 3};

    ~MainView() override;
    void build(); // creation after the layout rule (see Screen)
    // Re-renders maskTexture while scheduled.
    void update(float dt) override;

    // --- scene ------------------------------------------------------------------------------
    // Empties the nail design store: the sticker records and every nail's three files.
    void removeOldNail();
    // --- nail design store (nail_store.cpp) ---------------------------------------------------
    // Shows the store's pictures on the edited nail (or on all nails) and ends the edit: the
    // back key rests for 3 s, touches come back 1 s later (setIsZoomViewOpen).
    void setChangeOnNail(bool allNails);
    // Appends one sticker record to nail `nail`'s list.
    void setStikerData(int nail, std::string name, engine::Vec2 position, engine::Vec2 scale,
                       float rotation, bool lock);
    void setIsZoomViewOpen(); // _isZoomViewOpen = false
    void createMainPanel();
    void createSubPanel();
    void setHint();           // the rocking hand over a random nail (never nail 9), once
    void checkAdScaleRatio(); // squeezes the running scene towards its top for the banner
    // Schedules the per-frame hook and stops it again 1.0 s later (delay on background).
    void reRenderCutOut();
    // The delay on background that ends the hook's window, unless a later window has begun.
    void stopCutOutLater();

    // --- items ------------------------------------------------------------------------------
    // Applies item j of currentCategory; nothing when no panel is open.
    void subPanelAction(int j);
    // A selected item j of category 2 or 3 tapped again.
    void takeOffItem(int c, int j);

    // --- touches ----------------------------------------------------------------------------
    bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchMoved(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchEnded(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) override;
    // While the editor is open the keys are its own, as the touches are.
    void onKeyReleased(int keyCode, engine::InputEvent* event) override;
    engine::Node* backKeyGuard() override;
    void onBackKey() override;
    // First nail (index order) whose hit rectangle holds `point` (view space), or -1.
    int nailAt(engine::Vec2 point) const;
    // The one place where a tapped nail is handed to the zoom editor.
    void openZoomEditor(int nail);

    // --- photo ------------------------------------------------------------------------------
    // The settings panel's photo button: saves the view without its controls as the photo,
    // hands it to the host's gallery and shows it flying off in a frame (photo_frame.h).
    void CameraClick() override;

    // Fields, in declaration order (touchPoint, shiftY and endedTouchCount come from ScreenBase,
    // the category strip and the item panels from PanelStrip).
    engine::Sprite* background = nullptr;
    engine::RenderTarget* maskTexture = nullptr;
    engine::Sprite* leftNailMask = nullptr;
    engine::Sprite* rightNailMask = nullptr;
    engine::RefList<engine::Sprite> nailBackParts;
    engine::RefList<engine::Sprite> nailPatterns;
    engine::RefList<engine::Sprite> nailUpParts;
    int editedNail = kNoNail;
    int nailShape = 1;
    engine::Sprite* leftHand = nullptr;
    engine::Sprite* rightHand = nullptr;
    engine::Sprite* leftNails = nullptr;
    engine::Sprite* rightNails = nullptr;
    engine::Sprite* leftNailTops = nullptr;
    engine::Sprite* rightNailTops = nullptr;
    engine::Sprite* leftNailArt = nullptr;
    engine::Sprite* rightNailArt = nullptr;
    engine::Sprite* overlay3 = nullptr;
    int nextDecorationTag = kFirstDecorationTag;
    engine::Node* draggedDecoration = nullptr;
    engine::Sprite* tapHint = nullptr;
    std::array<std::vector<StikerManage>, kNails> stikerRecords;
    std::array<int, kNails> patternIndex{};

    SettingPanel* settingPanel = nullptr;
    engine::Sprite* adStrip = nullptr;
    // The scale the tall-screen rule gave the view; the cut-out and the photo restore it.
    engine::Vec2 layoutScale{1, 1};
    // Counts the hook's windows: only the latest one's stop ends the hook.
    int cutOutWindows = 0;
    // What the editor's latest save of each nail wrote, per NailLayer (nail_store.h): the hand
    // shows (setChangeOnNail) and the editor brings back (ZoomView::setNailView) only these,
    // never an older file under the same name. Emptied with the store (removeOldNail).
    using NailLayersWritten = std::array<std::array<bool, kNailLayers>, kNails>;
    NailLayersWritten savedLayers{};

private:
    friend class Screen<MainView>;
    MainView() = default;

    void createNails();
    void createHands();
    void startAdvertisementStrip();
    // Item tap in the open panel c: select, or take off / ignore a selected one.
    bool touchItems(int c);
};
