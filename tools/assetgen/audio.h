// Synthesised sounds of the pack: short effects and two gentle music loops, as mono PCM.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSoundRate = 22050;

// Sound `index` of kSoundNames.
std::vector<int16_t> synthSound(int index);

} // namespace assetgen
