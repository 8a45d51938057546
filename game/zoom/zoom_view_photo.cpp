// The editor's photo: the finger, the nail and its stickers, without the corner buttons, undo,
// redo and the category panel (the settings panel hides itself); the decoration view behind is not
// in it.
#include "game/zoom/zoom_view.h"

#include "engine/action.h"
#include "engine/sprite.h"
#include "game/decoration/photo_frame.h"

namespace {
constexpr float kPhotoGuardSeconds = 2.0f; // a second photo within this does nothing
} // namespace

// The guard is a delay on legButton; the editor's own scale is never touched (it is not squashed).
void ZoomView::CameraClick() {
    if (legButton->numberOfRunningActions() > 0) return;
    legButton->runAction(engine::Delay::create(kPhotoGuardSeconds));
    takePhoto(this, {legButton, applyAllButton, undoButton, redoButton, mainPanel}, std::nullopt);
}
