// Fixed data of the hand spa: the bubble points, the mask-brush path, the tools and the props.
// Points are tall-layout design units (768 x 1024) and are used unchanged in the wide layout.
#pragma once

#include "engine/math.h"

#include <array>

namespace spa {

constexpr int kBubbleCount = 133;
constexpr int kMaskPathCount = 83;

// Fingers first, nail end down (left hand finger 1 first), then the backs of the hands.
extern const std::array<engine::Vec2, kBubbleCount> kBubblePoints;
// Left back first, then the right back; the brush must cover every point.
extern const std::array<engine::Vec2, kMaskPathCount> kMaskPath;

constexpr int kToolCount = 8;
enum Tool : int {
    kTube = 0,
    kSoap = 1,
    kShower = 2,
    kTowel = 3,
    kMaskBrush = 4,
    kRinseShower = 5,
    kNailPolisher = 6,
    kNailCutter = 7,
};

// Grip of a held tool: a fixed offset plus fractions of the held picture's size.
struct Grip {
    engine::Vec2 fixed;
    float widthFraction = 0, heightFraction = 0;
};

struct ToolInfo {
    const char* panelIcon;
    const char* heldPicture;
    engine::Vec2 slot; // before the shiftY drop
    int hint;          // setIndication kind shown on pick-up
    Grip grip;         // before shiftY/2
};
extern const std::array<ToolInfo, kToolCount> kTools;

constexpr int kPropCount = 2;
enum Prop : int { kSoapDish = 0, kMaskBowl = 1 };
struct PropInfo {
    const char* picture;
    engine::Vec2 slot;
};
extern const std::array<PropInfo, kPropCount> kProps;

} // namespace spa
