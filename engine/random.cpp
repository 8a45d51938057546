/*
 * Draws from one shared Pcg32 in the engine context, so each call shifts the results of later
 * ones.
 */
#include "engine/random.h"

#include "engine/context.h"

namespace engine {

namespace {
// PCG32 (XSH RR), one global stream.
struct Pcg32 {
    uint64_t state = 0x853c49e6748fea9bULL;
    static constexpr uint64_t kIncrement = 0xda3e39cb94b95bdbULL;
    uint32_t next() {
        uint64_t old = state;
        state = old * 6364136223846793005ULL + kIncrement;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        // The mask turns the left shift into 0 when rot is 0; shifting by 32 would be undefined.
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
    }
    void seed(uint64_t s) {
        state = 0;
        next();
        state += s;
        next();
    }
};
} // namespace

namespace detail {
struct RandomState {
    Pcg32 rng;
};
ENGINE_CONTEXT_PIECE(RandomState)
} // namespace detail

namespace {
Pcg32& rng() {
    return context().random.get().rng;
}
} // namespace

void seedRandom(uint64_t seed) {
    rng().seed(seed);
}
uint32_t random() {
    return rng().next();
}
float randomFloat01() {
    // Only 24 bits are kept because a float holds them exactly: the largest result is
    // 16777215/16777216, never 1.
    return static_cast<float>(rng().next() >> 8) * (1.0f / 16777216.0f);
}

} // namespace engine
