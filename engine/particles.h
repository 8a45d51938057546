// Particle systems from XML property-list descriptions (the common <plist><dict> format).
//
// Three layers, top to bottom:
//  - ParticleConfig: the description as plain data (parseParticleConfig / loadParticleConfig);
//  - ParticleEmitter: the simulation as plain data, stepped with update(dt);
//  - ParticleSystem: a node that owns an emitter, steps it every frame while running and draws
//    one textured quad per particle.
//
// Emitter modes: gravity (particles start with a speed in a direction and accelerate by gravity,
// radially and tangentially) and radius (particles circle the emitter, their radius moving from
// maxRadius to minRadius while they turn by rotatePerSecond). Angles are in degrees: the
// emission angle counter-clockwise from +x (y up), spin clockwise like node rotation.
// Every "variance" v spreads a value uniformly over [value - v, value + v] using the engine's
// one random source, so seeded runs replay exactly.
//
// Positions: particles are emitted at the node's position in its parent and then stay where
// they are in the parent when the node moves (the "free" position type), unless the
// description's positionType is 2 ("grouped"): then they move with the node.
//
// Colours are straight RGBA in [0, 1]; textures are premultiplied, so a description's
// source factor "source alpha" is drawn as "one" (the colour is already multiplied by alpha).
#pragma once

#include "engine/draw_list.h"
#include "engine/node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
};

struct ParticleConfig {
    enum class Mode { Gravity, Radius };
    enum class PositionType { Free, Grouped };

    Mode mode = Mode::Gravity;
    PositionType positionType = PositionType::Free;
    int maxParticles = 0;
    float duration = -1;    // seconds of emission; negative: for ever
    float emissionRate = 0; // particles per second (maxParticles / particleLifespan)
    float life = 0, lifeVar = 0;
    float angle = 0, angleVar = 0;
    Vec2 sourcePositionVar;
    float startSize = 0, startSizeVar = 0;
    float endSize = -1, endSizeVar = 0; // negative end size: keep the start size
    ColorF startColor{1, 1, 1, 1}, startColorVar, endColor{1, 1, 1, 1}, endColorVar;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;

    // Gravity mode.
    Vec2 gravity;
    float speed = 0, speedVar = 0;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;

    // Radius mode.
    float startRadius = 0, startRadiusVar = 0; // maxRadius
    float endRadius = 0, endRadiusVar = 0;     // minRadius
    float rotatePerSecond = 0, rotatePerSecondVar = 0;

    BlendFunc blend = kBlendNormal; // as drawn (already adjusted for premultiplied textures)

    std::string textureFileName;
    std::vector<uint8_t> textureData; // encoded picture from textureImageData, inflated
};

// Parses a description held in memory. Returns false and sets `error` when it is not a
// well-formed description (bad XML, no <dict>, a malformed number, an impossible value, bad
// embedded texture data).
bool parseParticleConfig(const uint8_t* data, size_t size, ParticleConfig& out, std::string& error);

// Largest maxParticles a description may ask for.
constexpr int kMaxParticlesLimit = 100000;

struct Particle {
    Vec2 pos;         // relative to the emission point
    Vec2 emittedFrom; // the emitter's position at emission (parent space)
    ColorF color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
    // Gravity mode.
    Vec2 dir;
    float radialAccel = 0, tangentialAccel = 0;
    // Radius mode.
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
};

// The simulation, with no drawing in it.
class ParticleEmitter {
public:
    ParticleEmitter() = default;
    explicit ParticleEmitter(ParticleConfig config);

    ParticleConfig& config() { return config_; }
    const ParticleConfig& config() const { return config_; }
    const std::vector<Particle>& particles() const { return particles_; }

    // Advances by dt seconds: ages and moves particles, then emits new ones at `emitterPos`.
    void update(float dt, Vec2 emitterPos);
    // Stops emitting; live particles run out their lives.
    void stop();
    // Starts again from the beginning, without the live particles.
    void reset();
    bool isActive() const { return active_; }
    float elapsed() const { return elapsed_; }

private:
    void emit(Vec2 emitterPos);

    ParticleConfig config_;
    std::vector<Particle> particles_;
    bool active_ = true;
    float elapsed_ = 0;
    float emitCounter_ = 0;
};

// Forgets every parsed description (the next create reads its file again).
void clearParticleDescriptionCache();

class ParticleSystem : public Node {
public:
    // Loads a description by name through the asset search path (each file is parsed once and
    // kept). A missing or corrupt description logs one line and gives an empty system (no
    // particles, draws nothing); it is remembered with its file's size and time, so it is read
    // and logged once and read again only once the file changed.
    static ParticleSystem* create(const std::string& file);
    static ParticleSystem* createWithConfig(ParticleConfig config, Texture* texture);

    bool isEmpty() const { return emitter_.config().maxParticles == 0; }
    const ParticleEmitter& emitter() const { return emitter_; }
    Texture* texture() const { return texture_.get(); }
    void setTexture(Texture* texture) { texture_ = texture; }
    const std::string& file() const { return file_; }

    void setStartSize(float size) { emitter_.config().startSize = size; }
    float startSize() const { return emitter_.config().startSize; }
    void setAngleVar(float degrees) { emitter_.config().angleVar = degrees; }
    float angleVar() const { return emitter_.config().angleVar; }
    void setSpeedVar(float v) { emitter_.config().speedVar = v; }
    float speedVar() const { return emitter_.config().speedVar; }
    void setGravity(Vec2 g) { emitter_.config().gravity = g; }
    Vec2 gravity() const { return emitter_.config().gravity; }
    void setPosVar(Vec2 v) { emitter_.config().sourcePositionVar = v; }
    Vec2 posVar() const { return emitter_.config().sourcePositionVar; }
    BlendFunc blendFunc() const { return emitter_.config().blend; }
    void setBlendFunc(BlendFunc b) { emitter_.config().blend = b; }

    void stopSystem() { emitter_.stop(); }
    void resetSystem() { emitter_.reset(); }
    bool isActive() const { return emitter_.isActive(); }
    size_t particleCount() const { return emitter_.particles().size(); }

    void onEnter() override; // (re)starts the per-frame update, also after a clean-up
    void update(float dt) override;
    void draw(DrawContext& ctx, const Affine& toTarget) override;

protected:
    ParticleSystem();

private:
    ParticleEmitter emitter_;
    Ptr<Texture> texture_;
    std::string file_;
};

} // namespace engine
