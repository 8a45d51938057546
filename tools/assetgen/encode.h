// File encoders of the asset generator: PNG (the engine's encoder), JPEG (libjpeg), MP3
// (libmp3lame), gzip + base64 for embedded textures. All deterministic: no time stamps, fixed
// settings.
#pragma once

#include "tools/assetgen/raster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

using Bytes = std::vector<uint8_t>;

// Straight RGBA, as the canvas holds it.
bool encodePng(const Canvas& cv, Bytes& out);
// Opaque picture: the canvas is laid over `matte` first.
bool encodeJpeg(const Canvas& cv, int quality, Color matte, Bytes& out);
// Mono 16-bit PCM at `rate` Hz, constant bit rate.
bool encodeMp3(const std::vector<int16_t>& pcm, int rate, int kbps, Bytes& out);
bool gzipBytes(const Bytes& in, Bytes& out);
std::string base64(const Bytes& in);

bool writeFile(const std::string& path, const Bytes& data);
bool readFile(const std::string& path, Bytes& data);

} // namespace assetgen
