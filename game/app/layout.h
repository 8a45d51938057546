// The design size and the tall-screen layout rule, computed here and nowhere else.
#pragma once

#include "engine/math.h"

namespace engine {
class Node;
}

// Landscape and portrait design resolutions: W x H.
constexpr engine::Size kDesignWide{1024, 768};
constexpr engine::Size kDesignTall{768, 1024};
constexpr float kTallShiftY = 130;  // shiftY of a screen under the tall-screen rule
constexpr float kTallSquash = 0.8f; // scale along the longer design axis
// Sprites not in use wait here, far outside the design area, instead of being hidden or removed.
constexpr engine::Vec2 kParkingPoint{100000, 100000};

// W x H chosen from the current window's shape: 1024 x 768 when it is wider than tall, else
// 768 x 1024 (a square window counts as tall). The game sets it as the view's design
// resolution at launch; engine::Director::viewDesignSize() reads it back from the view.
engine::Size windowDesignSize();

// The tall-screen rule, applied by a screen right after its base layer initialised: shiftY is 0,
// or 130 under isIphone5, which also squashes the layer by kTallSquash along the longer design
// axis (about its centre).
void applyTallScreenRule(engine::Node* layer, float& shiftY);
