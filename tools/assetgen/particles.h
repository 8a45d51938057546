// Particle descriptions of the pack in the XML property-list format.
#pragma once

#include <string>

namespace assetgen {

// Description `index` of kParticleNames. The big burst embeds its texture as base64 of
// gzip-compressed PNG data; the others name a texture file of the pack.
std::string particleDescription(int index);

} // namespace assetgen
