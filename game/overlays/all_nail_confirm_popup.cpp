#include "game/overlays/all_nail_confirm_popup.h"

// The zoom editor is compiled in once its header exists and its class has ApplyAllNails().
#if __has_include("game/zoom/zoom_view.h")
#include "game/zoom/zoom_view.h"
#define NAILSPA_HAVE_ZOOM_VIEW 1
#endif

namespace {
// True when `parent` is a Zoom that applied its design to all nails.
template <class Zoom> bool applyAllNailsOf(engine::Node* parent) {
    if constexpr (requires(Zoom & zoom) { zoom.ApplyAllNails(); }) {
        if (auto* zoom = dynamic_cast<Zoom*>(parent)) {
            zoom->ApplyAllNails(); // closes the editor, and this popup with it
            return true;
        }
    }
    return false;
}
} // namespace

void AllNailConfirmPopup::onYes() {
    TapButton();
#ifdef NAILSPA_HAVE_ZOOM_VIEW
    applyAllNailsOf<ZoomView>(parent());
#endif
}
