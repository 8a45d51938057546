// Shared by the engine's picture code (decoders, the PNG encoder, the texture loader).
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// The eight bytes every PNG file starts with.
inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// One log line for a picture that cannot be loaded or saved (defined in texture.cpp).
void logImageError(const std::string& line);

} // namespace engine
