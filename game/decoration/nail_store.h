// The nail design store: per nail, three W x H pictures in the writable directory that the zoom
// editor writes and the decoration view shows on the nail. The nail index is the number in the
// file name. The store's in-memory half (sticker records, pattern indexes) lives in MainView.
#pragma once

#include "engine/math.h"

#include <string>

// One saved sticker of a nail: the decoration view keeps them (MainView::StikerManage), the
// editor takes them over and gives them back (ZoomView::SManage). Both names, spellings
// included, are part of the game's design and must stay as they are.
struct StikerManage {
    std::string name;
    engine::Vec2 position;
    engine::Vec2 scale;
    float rotation = 0;
    bool lock = false;
};

constexpr const char* kNailBackPartFile = "nailBackPart_%d.png"; // the paint canvas
constexpr const char* kNailPatternFile = "nailPattern_%d.png";   // the pattern as placed
constexpr const char* kNailUpPartFile = "nailUpPart_%d.png";     // the stickers

// A nail's three pictures, in the order they are written and stacked.
enum NailLayer : int { kNailBackPart, kNailPattern, kNailUpPart, kNailLayers };
constexpr const char* kNailLayerFiles[kNailLayers] = {kNailBackPartFile, kNailPatternFile,
                                                      kNailUpPartFile};

// Full paths of nail n's three pictures in the engine's writable directory.
std::string nailBackPartPath(int n);
std::string nailPatternPath(int n);
std::string nailUpPartPath(int n);
