// PhotoScreen: a screen whose settings panel's photo button takes a picture of it (the
// decoration view, the zoom editor). The panel hides itself, calls CameraClick() on the screen
// that holds it when that screen is a PhotoScreen, and shows itself again; on any other screen
// the button only plays its sound.
//
//     class MainView : public Screen<MainView>, public PhotoScreen {
//         void CameraClick() override; // the capture (game/decoration/photo_frame.h)
//     };
#pragma once

class PhotoScreen {
public:
    // Takes the photo. Plays no sound: the panel's button already did.
    // The name, capital included, is part of the game's design and must stay as it is.
    virtual void CameraClick() = 0;

protected:
    ~PhotoScreen() = default; // screens are owned as nodes, never through this interface
};
