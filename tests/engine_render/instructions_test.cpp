// The compositor's instruction levels (Instructions): each one this processor has draws the
// same bytes as the plain-code form, on random command tables that take every path.
#include "tests/support/engine_support.h"

#include "engine/compositor.h"
#include "engine/ref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace engine;

namespace {

using Instructions = engine::Instructions;
using Rng = std::mt19937;

int rnd(Rng& rng, int n) {
    return int(rng() % unsigned(n));
}
float between(Rng& rng, float lo, float hi) {
    return lo + (hi - lo) * float(rng() % 10000) / 10000.0f;
}

// Premultiplied texels of odd sizes whose rows hold clear ends, opaque runs and translucent
// texels (so the paths that skip clear texels and hidden parts are taken), or all opaque ones.
Texture* texels(Rng& rng, int w, int h, bool opaque) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int edge = y % 4;
            int a = opaque                                 ? 255
                    : x < edge || x >= w - 1 - (y + 1) % 3 ? 0
                    : rnd(rng, 3) == 0                     ? rnd(rng, 256)
                                                           : 255;
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(rnd(rng, a + 1));
            p[3] = uint8_t(a);
        }
    return Texture::createWithPixels(w, h, std::move(rgba));
}

// One random command: any texture and source rectangle (fractional ones too), any of the 100
// blend pairs (taken in turn by `pair`), tinted or faded or plain, mirrored either way, placed
// on whole pixels or between them, at scale 1 or 0.6 to 2.3, sometimes rotated, often reaching
// over the target's edges; now and then a solid quad or a clear.
void addCommand(Rng& rng, DrawContext& ctx, Texture* const* textures, int count, int pair, int w,
                int h) {
    const BlendFunc blend{BlendFactor(pair / 10), BlendFactor(pair % 10)};
    if (rnd(rng, 40) == 0)
        return ctx.clear({uint8_t(rnd(rng, 256)), 40, 90, uint8_t(rnd(rng, 256))});
    const Premul color = rnd(rng, 3) == 0 ? Premul{}
                         : rnd(rng, 2) == 0
                             ? modulateColor({255, 255, 255}, uint8_t(rnd(rng, 256)))
                             : modulateColor({uint8_t(rnd(rng, 256)), uint8_t(rnd(rng, 256)),
                                              uint8_t(rnd(rng, 256))},
                                             uint8_t(rnd(rng, 2) == 0 ? 255 : rnd(rng, 256)));
    auto scale = [&] {
        const float k = rnd(rng, 3) == 0 ? 1 : between(rng, 0.6f, 2.3f);
        return rnd(rng, 3) == 0 ? -k : k;
    };
    const float sx = scale(), sy = scale();
    // Whole pixels, quarters or anywhere, from beyond one edge of the target to beyond the other.
    auto place = [&](int limit) {
        const float at = float(rnd(rng, limit + 40) - 20);
        const int kind = rnd(rng, 3);
        return at + (kind == 0 ? 0 : kind == 1 ? 0.25f * float(rnd(rng, 4)) : between(rng, 0, 1));
    };
    Affine m = Affine::translation(place(w), place(h));
    if (rnd(rng, 6) == 0) m = m * Affine::rotation(between(rng, 0, 360));
    m = m * Affine::scale(sx, sy);
    if (rnd(rng, 10) == 0) {
        const float qw = float(1 + rnd(rng, 40)), qh = float(1 + rnd(rng, 30));
        return ctx.drawColor(Rect(-qw / 2, -qh / 2, qw, qh), m, color, blend);
    }
    Texture* tex = textures[rnd(rng, count)];
    const float tw = float(tex->width()), th = float(tex->height());
    Rect src(0, 0, tw, th);
    if (rnd(rng, 4) == 0) { // part of it, at whole texels or between them
        const float x = float(rnd(rng, 1 + int(tw) / 2)) + (rnd(rng, 2) ? 0.5f : 0);
        const float y = float(rnd(rng, 1 + int(th) / 2)) + (rnd(rng, 2) ? 0.5f : 0);
        src = Rect(x, y, std::max(0.5f, float(rnd(rng, std::max(1, int(tw - x))))),
                   std::max(0.5f, float(rnd(rng, std::max(1, int(th - y))))));
    }
    const Rect quad(-src.size.width / 2, -src.size.height / 2, src.size.width, src.size.height);
    ctx.drawTexture(tex, src, quad, m, color, blend, rnd(rng, 3) == 0, rnd(rng, 3) == 0);
}

std::vector<uint8_t> draw(const DrawList& list, int w, int h, Instructions isa) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 0);
    executeDrawList(list, Surface{px.data(), w, h, size_t(w) * 4}, 1, isa);
    return px;
}

// Where two pictures first differ, as "pixel (x, y): r g b a, plain code r g b a; N pixels".
std::string firstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                            int w) {
    size_t first = got.size(), count = 0;
    for (size_t i = 0; i < got.size(); i += 4)
        if (std::memcmp(&got[i], &want[i], 4) != 0) first = std::min(first, i), ++count;
    if (count == 0) return "none";
    const size_t p = first / 4;
    auto rgba = [&](const std::vector<uint8_t>& v) {
        return std::to_string(v[first]) + " " + std::to_string(v[first + 1]) + " " +
               std::to_string(v[first + 2]) + " " + std::to_string(v[first + 3]);
    };
    return "pixel (" + std::to_string(p % size_t(w)) + ", " + std::to_string(p / size_t(w)) +
           "): " + rgba(got) + ", plain code " + rgba(want) + "; " + std::to_string(count) +
           " pixels";
}

using InstructionLevels = test_support::FreshEngine;

TEST_F(InstructionLevels, EveryLevelDrawsThePlainCodesBytes) {
    Rng rng(2027);
    Texture* textures[] = {texels(rng, 32, 32, false), texels(rng, 17, 9, false),
                           texels(rng, 3, 5, false),   texels(rng, 45, 23, true),
                           texels(rng, 1, 1, false),   texels(rng, 64, 7, false)};
    constexpr int kScenes = 40, kCommands = 30, kPairs = 100;
    int pair = 0;
    for (int scene = 0; scene < kScenes; ++scene) {
        const int w = 61 + rnd(rng, 40), h = 37 + rnd(rng, 40); // odd sizes among them
        DrawList list;
        DrawContext ctx(list);
        ctx.clear({30, 60, 90, uint8_t(rnd(rng, 256))});
        for (int i = 0; i < kCommands; ++i, pair = (pair + 1) % kPairs)
            addCommand(rng, ctx, textures, int(std::size(textures)), pair, w, h);
        const std::vector<uint8_t> plain = draw(list, w, h, Instructions::Portable);
        for (Instructions isa : {Instructions::Sse2, Instructions::Ssse3, Instructions::Avx2}) {
            if (!processorHas(isa)) continue;
            const std::vector<uint8_t> got = draw(list, w, h, isa);
            if (got == plain) continue;
            // The first command whose list so far draws differently, for the message.
            size_t k = 1;
            for (; k < list.commands.size(); ++k) {
                DrawList part;
                part.commands.assign(list.commands.begin(), list.commands.begin() + long(k));
                if (draw(part, w, h, isa) != draw(part, w, h, Instructions::Portable)) break;
            }
            ADD_FAILURE() << instructionsName(isa) << " differs from the plain code in scene "
                          << scene << " (" << w << "x" << h << "), first seen once command "
                          << k - 1 << " is drawn"
                          << ": " << firstDifference(got, plain, w);
        }
    }
}

// The level names, and what the environment may ask for.
TEST(InstructionNames, ReadBackAndRejectOthers) {
    for (Instructions isa :
         {Instructions::Portable, Instructions::Sse2, Instructions::Ssse3, Instructions::Avx2}) {
        Instructions back;
        ASSERT_TRUE(parseInstructions(instructionsName(isa), back)) << instructionsName(isa);
        EXPECT_EQ(back, isa);
    }
    Instructions unchanged = Instructions::Ssse3;
    for (const char* name : {"", "AVX2", "avx", "sse2 ", "neon"})
        EXPECT_FALSE(parseInstructions(name, unchanged)) << "'" << name << "'";
    EXPECT_EQ(unchanged, Instructions::Ssse3);
    EXPECT_TRUE(processorHas(Instructions::Portable));
    EXPECT_TRUE(processorHas(compositorInstructions()));
}

} // namespace
