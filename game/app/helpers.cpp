/*
 * Puts pictures, tap feedback and particle bursts into a screen's node tree. createSprite goes
 * through addSprite, so both fall back to the same empty sprite when a picture fails to load, and
 * every sound here passes through playSound. New nodes become children of the parent passed in,
 * which must not be null.
 */
#include "game/app/helpers.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"

std::string fileName(const assets::Family& family, int n) {
    return engine::format(family.format, n);
}

engine::Sprite* createSprite(engine::Node* parent, std::string file, engine::Vec2 position,
                             unsigned int zOrder, float scaleX, float scaleY) {
    engine::Sprite* sprite = addSprite(parent, file, position, static_cast<int>(zOrder));
    // Null only when even the empty sprite could not be made; nothing was added to the parent
    // then.
    if (!sprite) return nullptr;
    sprite->setScaleX(scaleX);
    sprite->setScaleY(scaleY);
    return sprite;
}

engine::Sprite* addSprite(engine::Node* parent, const std::string& file, engine::Vec2 position,
                          int zOrder) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (!sprite) sprite = engine::Sprite::create(); // still a valid node for the caller
    if (!sprite) return nullptr;
    parent->addChild(sprite, zOrder);
    sprite->setPosition(position);
    return sprite;
}

void TapEffect(engine::Node* node) {
    node->runAction(engine::Sequence::create({
        engine::ScaleTo::create(kTapEffectStepSeconds, kTapEffectScale),
        engine::ScaleTo::create(kTapEffectStepSeconds, 1.0f),
    }));
}

void TapItem() {
    playSound(assets::sounds::kItem);
}

void TapButton() {
    playSound(assets::sounds::kButton);
}

void playSound(std::string file) {
    engine::playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

void setParticle(engine::Node* parent, engine::Vec2 position, bool big) {
    // The sound comes before the particle system is made, so it is played even when create gives
    // null and nothing is drawn.
    playSound(big ? assets::sounds::kBigParticle : assets::sounds::kSparkle);
    engine::ParticleSystem* particles = engine::ParticleSystem::create(
        big ? assets::particles::kBigBurst : assets::particles::kSparkles);
    if (!particles) return;
    parent->addChild(particles, kParticleZOrder);
    particles->setPosition(position);
}
