// Labels drawn with the engine's text rasteriser: one font, checked once; safe to call from
// several threads.
#pragma once

#include "tools/assetgen/raster.h"

#include <string>

namespace assetgen {

// Loads the font used for every label. Returns false (and says why) when it cannot be read.
bool loadLabelFont(const std::string& path, std::string& error);

struct TextStyle {
    float size = 40; // pixel size (em)
    Color fill = pal::white;
    Color outline = pal::ink; // alpha 0: no outline
    float outlineWidth = 4;
    bool shadow = true;
    float maxWidth = 0; // shrink to fit when > 0
};

// Draws `text` centred (ink box) on `centre`, in world units of the canvas.
void drawText(Canvas& cv, const std::string& text, Vec centre, const TextStyle& style);

} // namespace assetgen
