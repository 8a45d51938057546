// Scene helpers shared by every screen. Their constants give the whole game one feel, so they
// are named here once.
#pragma once

#include "engine/math.h"
#include "game/app/asset_catalog.h"

#include <string>

namespace engine {
class Node;
class Sprite;
} // namespace engine

constexpr float kTapEffectStepSeconds = 0.25f; // each half of the tap bounce
constexpr float kTapEffectScale = 1.05f;
constexpr int kParticleZOrder = 1000; // above everything the screens place below it

// Member n (1-based) of a numbered family of files of the asset catalogue.
std::string fileName(const assets::Family& family, int n);

// A sprite of the picture `file`, added to `parent` with `zOrder` (no tag) at `position`, then
// scaled. The anchor stays at the picture's centre. A picture that cannot be loaded gives a valid
// empty sprite (the engine logs the name), placed all the same.
engine::Sprite* createSprite(engine::Node* parent, std::string file, engine::Vec2 position,
                             unsigned int zOrder, float scaleX, float scaleY);
// The same at scale 1, for any z-order: children of a picture may sit behind it.
engine::Sprite* addSprite(engine::Node* parent, const std::string& file, engine::Vec2 position,
                          int zOrder);

// The tap bounce: to 1.05 in 0.25 s, then back to 1.0 in 0.25 s (ends at 1.0 whatever the start).
void TapEffect(engine::Node* node);

void TapItem();   // the sound of picking an item or a tool
void TapButton(); // the sound of every button

// Plays a sound effect once (no loop, pitch 1, pan 0, gain 1). Sound off is volume 0, so the
// effect is played whatever Music says.
void playSound(std::string file);

// Celebration: the big or the small particle system with its sound, added to `parent` at
// `position` with kParticleZOrder. It stays a child of the parent.
void setParticle(engine::Node* parent, engine::Vec2 position, bool big);
