// The application's one source of uniform random numbers (PCG32). Seeded with a fixed value at
// start, so runs repeat unless the platform seeds it. Call it qualified (engine::random()): POSIX
// declares a ::random() of its own.
#pragma once

#include <cstdint>

namespace engine {

void seedRandom(uint64_t seed);
uint32_t random();     // uniform in [0, 4294967295]
float randomFloat01(); // uniform in [0, 1)

} // namespace engine
