// The decoration view's photo: the view as the player sees it, without the category panel and
// the tap hint (the settings panel hides itself), unsquashed; then the flying frame.
#include "game/decoration/main_view.h"

#include "engine/sprite.h"
#include "game/decoration/photo_frame.h"

// The squeeze comes back on the axis the layout rule chose, not always the vertical one.
void MainView::CameraClick() {
    takePhoto(this, {tapHint, mainPanel}, layoutScale);
}
