#include "tools/assetgen/art.h"

namespace assetgen {

Canvas drawPicture(const Asset& asset) {
    Canvas cv(asset.size);
    if (drawSpaArt(asset, cv) || drawDecorArt(asset, cv) || drawEditorArt(asset, cv) ||
        drawScreenArt(asset, cv))
        return cv;
    return Canvas(asset.size); // unknown art: transparent of the right size
}

} // namespace assetgen
