// Particle descriptions: one that parses keeps its limits, and a second of simulation stays
// within maxParticles.
#include "engine/particles.h"
#include "harnesses.h"

namespace fuzz {

void particles(const uint8_t* data, size_t size) {
    engine::ParticleConfig config;
    std::string error;
    if (!engine::parseParticleConfig(data, size, config, error)) {
        FUZZ_CHECK("particles", !error.empty());
        return;
    }
    FUZZ_CHECK("particles",
               config.maxParticles >= 0 && config.maxParticles <= engine::kMaxParticlesLimit);
    engine::ParticleEmitter emitter(config);
    for (int frame = 0; frame < 60; ++frame) {
        emitter.update(1.0f / 60, {100, 100});
        FUZZ_CHECK("particles",
                   emitter.particles().size() <= static_cast<size_t>(config.maxParticles));
    }
}

} // namespace fuzz
