// Pictures of the pack by subject. Each function draws the asset if it is one of its own and
// returns whether it was.
#pragma once

#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/raster.h"

namespace assetgen {

// The asset's picture, of the asset's size.
Canvas drawPicture(const Asset& asset);

bool drawSpaArt(const Asset& asset, Canvas& cv);
bool drawDecorArt(const Asset& asset, Canvas& cv);
bool drawEditorArt(const Asset& asset, Canvas& cv);
bool drawScreenArt(const Asset& asset, Canvas& cv);

} // namespace assetgen
