/*
 * Runs a fold-out row or column of five buttons that starts folded under the gear. build() creates
 * the sprites and has to come before createSettingPanel(), which works out where each button goes
 * when unfolded. The gear sprite carries the panel's state: its tag tells open from closed, and a
 * delay running on it blocks presses. onTouchBegan() filters each touch and hands it to one press
 * method.
 */
#include "game/overlays/setting_panel.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/bridge.h"
#include "game/app/globals.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/overlays/confirm_popup.h"
#include "game/overlays/home_confirm_popup.h"
#include "game/overlays/photo_screen.h"

namespace {
namespace pictures = assets::settings;

constexpr int kGearZOrder = 10; // the other buttons pass under the gear
constexpr int kOpenTag = 10;    // the gear's tag while the panel is open
constexpr int kClosedTag = 1;
constexpr float kCornerInset = 60;
constexpr float kButtonSpacing = 80;
constexpr float kFoldSeconds = 0.5f;

constexpr float kPressGuardSeconds = 0.5f; // every button
constexpr float kLongGuardSeconds = 2.0f;  // home, photo, more
constexpr float kSoundGuardSeconds = 0.1f;
constexpr int kHomePopupZOrder = 150;

} // namespace

void SettingPanel::build() {
    shiftX = 0;
    shiftY = 0;
    // At most one shift is set: x in landscape, y otherwise.
    if (isIphone5) {
        engine::Size design = windowDesignSize();
        if (design.width > design.height)
            shiftX = kTallShiftY;
        else
            shiftY = kTallShiftY;
    }
    // The order must match the button indexes, since buttons[] is filled from it. The array may
    // share the alias's name because a name before :: is looked up only among namespaces and
    // types.
    const char* pictures[kButtonCount] = {pictures::kGear, pictures::kHome,
                                          Music == 1 ? pictures::kSoundOn : pictures::kSoundOff,
                                          pictures::kPhoto, pictures::kMore};
    for (const char* picture : pictures)
        buttons.pushBack(createSprite(this, picture, kParkingPoint, 0, 1, 1));
    reorderChild(buttons[Gear], kGearZOrder);
}

void SettingPanel::createSettingPanel(orientation o, bool withPhoto, bool withMore) {
    panelOrientation = o;
    engine::Size design = windowDesignSize();
    float left = kCornerInset - shiftX;
    float right = design.width - kCornerInset - shiftX;
    float top = design.height - kCornerInset + shiftY;
    for (int i = 0; i < kButtonCount; ++i) {
        // With no shift, TopLeftRow puts gear, home, sound, photo and more at x = 60, 140, 220,
        // 300 and 380.
        float step = kButtonSpacing * static_cast<float>(i);
        switch (o) {
        case TopLeftColumn:
            buttonPositions[i] = {left, top - step};
            break;
        case TopLeftRow:
            buttonPositions[i] = {left + step, top};
            break;
        case TopRightColumn:
            buttonPositions[i] = {right, top - step};
            break;
        case TopRightRow:
            buttonPositions[i] = {right - step, top};
            break;
        }
    }
    // More moves into the photo's slot to leave no gap. The hidden sprite stays in buttons[] so
    // the indexes hold, and its opacity of 0 makes onTouchBegan() skip it.
    if (!withPhoto) {
        buttonPositions[More] = buttonPositions[Photo];
        buttons[Photo]->setOpacity(0);
    }
    if (!withMore) buttons[More]->setOpacity(0);
    for (int i = 0; i < kButtonCount; ++i) {
        buttons[i]->setPosition(buttonPositions[Gear]);
        if (i != Gear) buttons[i]->setScale(0);
    }
}

bool SettingPanel::isOpen() const {
    return buttons[Gear]->tag() == kOpenTag;
}

void SettingPanel::open() {
    buttons[Gear]->setTag(kOpenTag);
    // Starts at Home because stopping the gear's actions would end its guard. Closing by a tap
    // beside the buttons sets no guard, so the gear can reopen the panel mid-fold; the old fold is
    // stopped first and the new one continues from the current scale and position.
    for (int i = Home; i < kButtonCount; ++i) {
        buttons[i]->stopAllActions();
        buttons[i]->runAction(engine::EaseBackOut::create(
            engine::Parallel::create({engine::ScaleTo::create(kFoldSeconds, 1),
                                      engine::MoveTo::create(kFoldSeconds, buttonPositions[i])})));
    }
}

void SettingPanel::close() {
    buttons[Gear]->setTag(kClosedTag);
    for (int i = Home; i < kButtonCount; ++i) {
        buttons[i]->stopAllActions();
        buttons[i]->runAction(engine::EaseBackIn::create(engine::Parallel::create(
            {engine::ScaleTo::create(kFoldSeconds, 0),
             engine::MoveTo::create(kFoldSeconds, buttonPositions[Gear])})));
    }
}

bool SettingPanel::isQuiet() const {
    engine::Node* holder = parent();
    // The flying photo frame shares kConfirmPopupTag, so it quiets the panel too.
    return holder &&
           (holder->getChildByTag(kConfirmPopupTag) || holder->getChildByTag(kZoomViewTag));
}

void SettingPanel::guard(float seconds) {
    // The delay does nothing but count as a running action. Guards run side by side and the
    // longest decides: home's 2 s outlasts the 0.5 s of the press.
    buttons[Gear]->runAction(engine::Delay::create(seconds));
}

bool SettingPanel::onTouchBegan(engine::Touch*, engine::InputEvent*) {
    if (isQuiet()) return true;
    if (buttons[Gear]->numberOfRunningActions() > 0) return true; // a press is still handled
    // The first hit wins, so the gear, tested first, takes a tap where folding buttons overlap it.
    for (int i = 0; i < kButtonCount; ++i) {
        engine::Sprite* button = buttons[i];
        if (button->opacity() != 255 || !hitTest(button)) continue;
        guard(kPressGuardSeconds);
        TapButton();
        switch (i) {
        case Gear:
            pressGear();
            break;
        case Home:
            pressHome();
            break;
        case Sound:
            pressSound();
            break;
        case Photo:
            pressPhoto();
            break;
        case More:
            pressMore();
            break;
        }
        return true;
    }
    if (isOpen()) close();
    return true;
}

void SettingPanel::pressGear() {
    if (isOpen())
        close();
    else
        open();
}

void SettingPanel::pressHome() {
    guard(kLongGuardSeconds);
    if (engine::Node* holder = parent())
        holder->addChild(HomeConfirmPopup::create(), kHomePopupZOrder, kConfirmPopupTag);
}

void SettingPanel::pressSound() {
    guard(kSoundGuardSeconds);
    // Music doubles as the volume, 1 or 0; a value other than 1 turns the sound on.
    Music = Music == 1 ? 0 : 1;
    buttons[Sound]->setTexture(Music == 1 ? pictures::kSoundOn : pictures::kSoundOff);
    float volume = static_cast<float>(Music);
    engine::setEffectsVolume(volume);
    engine::setBackgroundMusicVolume(volume);
}

void SettingPanel::pressPhoto() {
    guard(kLongGuardSeconds);
    setVisible(false); // the capture draws the screen without the panel
    if (auto* screen = dynamic_cast<PhotoScreen*>(parent())) screen->CameraClick();
    // takePhoto() draws within the call, so the panel can reappear at once without showing in the
    // picture.
    setVisible(true);
}

void SettingPanel::pressMore() {
    guard(kLongGuardSeconds);
    BridgeClass::openURL(kStoreURL);
}
