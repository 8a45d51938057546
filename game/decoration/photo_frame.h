// Photo capture, shared by the decoration view and the zoom editor (their CameraClick).
//
// takePhoto draws the screen off screen, unsquashed and without its controls, into a W x H
// render target; saves it as "Image_Save.png" (RGB, no alpha) in the writable directory; hands
// that path to the host's gallery; and shows the photo upright in a random tilted frame
// (one of assets::decor::kFrames) that waits 1 s at the centre, slides off to the right in 1 s and
// removes itself.
//
// While the frame exists it is the screen's overlay (tag kPhotoFrameTag): the screen ignores
// touches, its back key removes the frame, and its settings panel stays quiet.
//
// A save that fails is logged by the engine (one line) and the host is not called: the file under
// the photo's name may be an older photo. The frame still flies with the picture just taken.
//
//     void MainView::CameraClick() {
//         takePhoto(this, {tapHint, mainPanel}, layoutScale);
//     }
#pragma once

#include "engine/math.h"
#include "game/overlays/confirm_popup.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace engine {
class Node;
} // namespace engine

constexpr const char* kPhotoFile = "Image_Save.png";
constexpr int kPhotoFrameTag = kConfirmPopupTag; // one overlay tag: popups and the frame alike
constexpr int kPhotoFrameZ = 150;

// writableDirectory() + kPhotoFile.
std::string photoPath();

// Takes the photo of `screen` (drawn with all its children but `controls`, which are hidden
// while it is drawn) and adds the flying frame to it. With `layoutScale`
// the screen is drawn at scale 1 and given `layoutScale` afterwards (the tall-screen squeeze);
// without it the screen's scale is left alone. The running scene's scale (the banner squeeze)
// is undone for the drawing and put back exactly as it was.
void takePhoto(engine::Node* screen, std::initializer_list<engine::Node*> controls,
               std::optional<engine::Vec2> layoutScale);
