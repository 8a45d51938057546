// SettingPanel: the pop-out menu in a corner of the spa, the decoration view and the zoom editor.
// Closed it shows only the gear; the gear fans out home, sound, photo and more.
//   home  - opens a HomeConfirmPopup on the panel's screen (z 150, tag kConfirmPopupTag);
//   sound - switches Music, the button's picture and the engine's music and effect volumes;
//   photo - hides the panel, runs the photo capture of the screen that holds it, shows it again;
//   more  - asks the host to open the store address (a build setting).
// The panel claims every touch but never swallows one, so the screen below gets it as well.
//
// Use (right after adding the panel to its screen):
//     settingPanel = SettingPanel::create();
//     addChild(settingPanel, 1000);
//     settingPanel->createSettingPanel(SettingPanel::TopRightRow, true, true);
//
// Photo capture: the panel calls CameraClick() on the screen that holds it when that screen is a
// PhotoScreen (photo_screen.h); on any other screen photo takes no picture.
#pragma once

#include "engine/ref.h"
#include "game/app/screen.h"

namespace engine {
class Sprite;
}

// Tag of the zoom editor on the decoration view; while it is open the decoration view's panel
// stays quiet.
constexpr int kZoomViewTag = 12345;

class SettingPanel : public Screen<SettingPanel> {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::None,
                                          .registerDelay = 2.0f,
                                          .keyListener = false,
                                          .touchEndLog = TouchEndLog::None,
                                          .backKey = BackKey::None};

    // Layout of the open panel; the values are those the callers pass.
    enum orientation {
        TopLeftColumn = 1,  // down from the top-left corner
        TopLeftRow = 2,     // right from the top-left corner
        TopRightColumn = 3, // down from the top-right corner
        TopRightRow = 4,    // left from the top-right corner
    };
    enum Button { Gear, Home, Sound, Photo, More, kButtonCount };

    // Computes the open positions, hides the buttons not wanted and closes the panel into its
    // gear. Called once, right after the panel was added to its screen.
    void createSettingPanel(orientation o, bool withPhoto, bool withMore);

    bool isOpen() const;

    void build();
    bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event) override;

    // shiftY (the base's) is added to every button's y, shiftX subtracted from its x.
    float shiftX = 0;
    engine::RefList<engine::Sprite> buttons; // gear, home, sound, photo, more
    orientation panelOrientation = TopRightRow;
    engine::Vec2 buttonPositions[10]; // open places; 0 is the gear's

private:
    void open();
    void close();
    bool isQuiet() const; // a popup, a photo frame or the zoom editor is over the panel's screen
    void pressGear();
    void pressHome();
    void pressSound();
    void pressPhoto();
    void pressMore();
    void guard(float seconds);
};
