/*
 * Builds the property list text of one of three fixed particle emitters. The index picks a row of
 * a constant table, whose values are collected as key and element pairs and then written out in
 * that order, so equal input gives equal text. The emitter at index 1 carries its texture inside
 * the text, drawn and then passed through the PNG, gzip and base64 encoders; the other two name a
 * picture file instead.
 */
#include "tools/assetgen/particles.h"

#include "tools/assetgen/art.h"
#include "tools/assetgen/encode.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace assetgen {
namespace {

// OpenGL's blend factor values; they reach the file as the decimal integers 770 and 771.
constexpr int kSrcAlpha = 0x302, kOneMinusSrcAlpha = 0x303;

// The table rows fill this struct by position, so a field added, removed or moved here needs the
// same change in every row. Many neighbours share a type, and the compiler would not notice a
// swap.
struct Emitter {
    int maxParticles;
    float duration; // -1: for ever
    float life, lifeVar;
    float angle, angleVar, speed, speedVar;
    float gravityX, gravityY;
    float posVarX, posVarY;
    float startSize, startSizeVar, endSize, endSizeVar;
    // The channel order must match the list of channel names in the colour helper of
    // particleDescription.
    float start[4], startVar[4], end[4], endVar[4]; // r, g, b, a
    float spinStart, spinStartVar, spinEnd, spinEndVar;
    int blendSrc, blendDst;
};

// Sparkles, a big upward burst of stars and a spray of water, in kParticleNames order.
// clang-format off
const Emitter kEmitters[3] = {
    // max, duration, life (var), angle (var), speed (var), gravity, position var,
    // start size (var), end size (var), colours, spin, blend
    {40, 0.35f, 0.9f, 0.3f, 90, 180, 160, 60, 0, -150, 30, 30, 34, 12, 8, 4,
     {1, 0.85f, 0.4f, 1}, {0, 0.1f, 0.3f, 0}, {1, 0.55f, 0.85f, 0}, {0, 0, 0, 0},
     0, 180, 180, 180, kSrcAlpha, kOneMinusSrcAlpha},
    {400, 0.6f, 2.0f, 0.6f, 90, 35, 800, 250, 0, -450, 220, 10, 44, 16, 16, 8,
     {1, 0.45f, 0.7f, 1}, {0, 0.45f, 0.3f, 0}, {1, 0.9f, 0.5f, 0}, {0, 0, 0, 0},
     0, 360, 360, 360, kSrcAlpha, kOneMinusSrcAlpha},
    {160, -1, 0.6f, 0.15f, 225, 70, 250, 100, -500, -500, 20, 20, 10, 4, 6, 2,
     {0.3f, 0.62f, 1, 1}, {0.05f, 0.1f, 0, 0}, {0.55f, 0.82f, 1, 0.35f}, {0, 0, 0, 0},
     0, 0, 0, 0, kSrcAlpha, kOneMinusSrcAlpha},
};
// clang-format on

std::string real(float v) {
    char b[32];
    // Six significant digits hide the float's rounding error: 0.9f is 0.899999976 as a double but
    // prints as "0.9", and -150 prints without a decimal point. The longest result of this format
    // fits well within the buffer.
    std::snprintf(b, sizeof b, "%.6g", double(v));
    return b;
}

// The asset record is made by hand, so the star is drawn at kParticleTexture size whatever the
// name table holds. The PNG goes through gzip before base64, and a reader has to undo those steps
// in reverse. If either encoder fails, the result is an empty string.
std::string embeddedStar() {
    Asset texture{
        assets::particles::kStarTexture, Kind::Png, Art::ParticleStar, 0, 0, kParticleTexture};
    Bytes png, gz;
    if (!encodePng(drawPicture(texture), png) || !gzipBytes(png, gz)) return {};
    return base64(gz);
}

} // namespace

// The index goes straight into the table and must be 0, 1 or 2.
std::string particleDescription(int index) {
    const Emitter& e = kEmitters[index];
    // Values are stored already wrapped in their type's element, so the final loop can write
    // numbers and strings alike. A vector keeps the order in which the keys were added.
    std::vector<std::pair<std::string, std::string>> entries; // key, value element
    auto r = [&](const char* key, float v) {
        entries.emplace_back(key, "<real>" + real(v) + "</real>");
    };
    auto i = [&](const char* key, int v) {
        entries.emplace_back(key, "<integer>" + std::to_string(v) + "</integer>");
    };
    auto s = [&](const char* key, const std::string& v) {
        entries.emplace_back(key, "<string>" + v + "</string>");
    };
    i("maxParticles", e.maxParticles);
    r("duration", e.duration);
    r("particleLifespan", e.life);
    r("particleLifespanVariance", e.lifeVar);
    r("angle", e.angle);
    r("angleVariance", e.angleVar);
    r("speed", e.speed);
    r("speedVariance", e.speedVar);
    r("gravityx", e.gravityX);
    r("gravityy", e.gravityY);
    // Zeros like these are the same for all three emitters, so they are written here and have no
    // field in the table.
    r("radialAcceleration", 0);
    r("radialAccelVariance", 0);
    r("tangentialAcceleration", 0);
    r("tangentialAccelVariance", 0);
    r("sourcePositionVariancex", e.posVarX);
    r("sourcePositionVariancey", e.posVarY);
    r("startParticleSize", e.startSize);
    r("startParticleSizeVariance", e.startSizeVar);
    r("finishParticleSize", e.endSize);
    r("finishParticleSizeVariance", e.endSizeVar);
    // Expands one array into four keys by adding the channel name: "startColor" yields
    // startColorRed, startColorGreen, startColorBlue and startColorAlpha. Taking the array by
    // reference makes the compiler check that it has four elements.
    auto colour = [&](const std::string& key, const float(&v)[4]) {
        const char* channel[4] = {"Red", "Green", "Blue", "Alpha"};
        for (int c = 0; c < 4; ++c) r((key + channel[c]).c_str(), v[c]);
    };
    colour("startColor", e.start);
    colour("startColorVariance", e.startVar);
    colour("finishColor", e.end);
    colour("finishColorVariance", e.endVar);
    r("rotationStart", e.spinStart);
    r("rotationStartVariance", e.spinStartVar);
    r("rotationEnd", e.spinEnd);
    r("rotationEndVariance", e.spinEndVar);
    i("blendFuncSource", e.blendSrc);
    i("blendFuncDestination", e.blendDst);
    i("emitterType", 0);
    r("maxRadius", 0);
    r("minRadius", 0);
    r("rotatePerSecond", 0);
    // Only this emitter needs both keys: the name labels the texture and the data holds the
    // picture itself.
    if (index == 1) {
        s("textureFileName", kEmbeddedTextureName);
        s("textureImageData", embeddedStar());
    } else {
        s("textureFileName",
          index == 0 ? assets::particles::kStarTexture : assets::particles::kDropTexture);
    }

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    // Keys and values go in without XML escaping, so a texture name must not contain characters
    // such as & or <. Numbers and base64 text never do.
    for (const auto& [key, value] : entries)
        out += "    <key>" + key + "</key>\n    " + value + "\n";
    out += "</dict>\n</plist>\n";
    return out;
}

} // namespace assetgen
