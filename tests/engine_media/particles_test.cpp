/*
 * Checks particle systems from the description file to the draw commands. Helpers build a property
 * list as text, with gzip and base64 for embedded pictures, and the fixture writes it to disk and
 * creates a system from it. Tests then step time by hand with update() and compare counts,
 * positions and colours with values worked out from the description. Descriptions and textures are
 * cached across calls, so reusing a file name or clearing a cache affects what a later create()
 * sees. The random generator is seeded so that runs can be repeated.
 */
#include "engine/particles.h"
#include "engine/random.h"

#include "media_test_support.h"

#include <zlib.h>

#include <cmath>

using namespace engine;

namespace {

// A description with the given extra entries (key, value element) over a small default.
std::string plist(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string s = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n";
    // Entries are written in the given order and duplicates are kept. Tests rely on this to
    // override a default by appending the same key again, as the later one wins.
    for (const auto& [k, v] : entries) s += "<key>" + k + "</key>" + v + "\n";
    return s + "</dict></plist>\n";
}
std::string real(float v) {
    return "<real>" + std::to_string(v) + "</real>";
}
std::string str(const std::string& v) {
    return "<string>" + v + "</string>";
}

// Ten particles living 1 s each give 10 emissions per second, one every 0.1 s, and the timings in
// the tests build on that. Size falls from 8 to 4 and alpha from 1 to 0 over the life. The texture
// name must stay the last entry, because one test replaces it through back().
std::vector<std::pair<std::string, std::string>> basic() {
    return {{"maxParticles", "<integer>10</integer>"},
            {"particleLifespan", real(1)},
            {"duration", real(-1)},
            {"startParticleSize", real(8)},
            {"finishParticleSize", real(4)},
            {"startColorRed", real(1)},
            {"startColorGreen", real(0.5f)},
            {"startColorBlue", real(0)},
            {"startColorAlpha", real(1)},
            {"finishColorRed", real(1)},
            {"finishColorGreen", real(0.5f)},
            {"finishColorBlue", real(0)},
            {"finishColorAlpha", real(0)},
            {"blendFuncSource", "<integer>770</integer>"},
            {"blendFuncDestination", "<integer>1</integer>"},
            {"textureFileName", str("dot.png")}};
}

std::string gzip(const std::vector<uint8_t>& in) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is topped up for the longer gzip wrapper, so one deflate call with Z_FINISH can
    // complete the stream.
    std::string out(compressBound(uLong(in.size())) + 64, '\0');
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused room, which would otherwise follow the gzip trailer as zero bytes.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Packs three bytes into 24 bits and writes them as four groups of six, with = for groups that
// have no input. The single byte "M" (0x4D) gives n = 0x4D0000, so the groups are 19 and 16 and
// the result is "TQ==".
std::string base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Going through uint8_t stops bytes above 127 from being sign-extended where char is
        // signed, which would set bits outside the 24.
        uint32_t n = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size()) n |= uint32_t(uint8_t(in[i + 1])) << 8;
        if (i + 2 < in.size()) n |= uint8_t(in[i + 2]);
        out += abc[n >> 18];
        out += abc[(n >> 12) & 63];
        out += i + 1 < in.size() ? abc[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? abc[n & 63] : '=';
        if (out.size() % 64 == 0) out += '\n'; // line breaks are allowed
    }
    return out;
}

} // namespace

class Particles : public media_test::Scratch {
protected:
    // The picture must exist before a system is created, because the default description names it.
    // The fixed seed gives each test the same random sequence.
    void SetUp() override {
        Scratch::SetUp();
        write("dot.png", media_test::solidPng(4, 4, 255, 255, 255, 255));
        seedRandom(1);
    }
    // A description that parsed once is remembered by name, so writing other text under the same
    // name has no effect until the description cache is cleared.
    ParticleSystem* load(const std::string& name, const std::string& text) {
        write(name, text);
        return ParticleSystem::create(name);
    }
};

TEST_F(Particles, DescriptionWithTextureFileEmitsAndDraws) {
    ParticleSystem* s = load("p.plist", plist(basic()));
    ASSERT_FALSE(s->isEmpty());
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(s->texture()->width(), 4);
    EXPECT_EQ(s->emitter().config().emissionRate, 10.0f); // maxParticles / lifespan
    // Source alpha on premultiplied colour is drawn as one: additive stays additive.
    EXPECT_EQ(s->blendFunc(), (BlendFunc{BlendFactor::One, BlendFactor::One}));

    s->update(0.25f); // 2.5 intervals of 0.1 s
    EXPECT_EQ(s->particleCount(), 2u);
    s->setPosition(100, 50);
    for (int i = 0; i < 100; ++i) s->update(0.05f);
    EXPECT_EQ(s->particleCount(), 10u); // capped at maxParticles

    DrawList list;
    DrawContext ctx(list);
    s->draw(ctx, Affine::identity());
    ASSERT_EQ(list.commands.size(), 10u);
    const DrawCommand& c = list.commands.back(); // the newest particle
    EXPECT_EQ(c.texture.get(), s->texture());
    EXPECT_EQ(c.blend, s->blendFunc());
    // Size drops by 4 per second, so the tolerance of 0.5 accepts a particle up to 0.125 s old.
    // The newest one fits, as emissions are 0.1 s apart.
    EXPECT_NEAR(c.quad.size.width, 8, 0.5f);
    // Green is half of red, rounded up when red is odd: 255 gives 127 + 1 = 128.
    EXPECT_EQ(c.color.g, c.color.r / 2 + (c.color.r & 1)); // premultiplied (1, 0.5, 0) * alpha
    EXPECT_EQ(c.color.b, 0);
}

TEST_F(Particles, BlendNumbersMapToFactors) {
    using F = BlendFactor;
    struct Case {
        const char *src, *dst;
        BlendFunc want;
    } cases[] = {
        {"770", "771", {F::One, F::OneMinusSrcAlpha}}, // source alpha: colour is premultiplied
        {"0", "769", {F::Zero, F::OneMinusSrcColor}},
        {"774", "772", {F::DstColor, F::DstAlpha}},
        {"5", "9", {F::One, F::OneMinusSrcAlpha}},        // unknown: the defaults
        {"1e20", "-1e30", {F::One, F::OneMinusSrcAlpha}}, // beyond any int: unknown too
    };
    // The numbers are inserted as text so that 1e20 reaches the parser as written. Converting such
    // a value to int is undefined in C++, so it has to be recognised as unknown before any
    // conversion.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " " + c.dst);
        std::string text =
            plist({{"maxParticles", "<integer>1</integer>"},
                   {"blendFuncSource", "<real>" + std::string(c.src) + "</real>"},
                   {"blendFuncDestination", "<real>" + std::string(c.dst) + "</real>"}});
        ParticleConfig config;
        std::string error;
        ASSERT_TRUE(parseParticleConfig(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                        config, error))
            << error;
        EXPECT_EQ(config.blend, c.want);
    }
}

TEST_F(Particles, DescriptionsAreParsedOnceAndTexturesFollowTheCache) {
    Texture* first = load("p.plist", plist(basic()))->texture();
    // If the second create() read the file again it would find this text and give an empty system.
    write("p.plist", std::string("no longer read"));
    ParticleSystem* again = ParticleSystem::create("p.plist");
    EXPECT_FALSE(again->isEmpty());
    EXPECT_EQ(again->texture(), first);

    // Keeps the old texture alive after the cache lets go of it. Otherwise the new texture could
    // be allocated at the same address and the pointers would compare equal by chance.
    Ptr<Texture> held(first);
    TextureCache::instance().removeAllTextures();
    EXPECT_NE(ParticleSystem::create("p.plist")->texture(), first); // the picture is read again

    clearParticleDescriptionCache();
    // With the descriptions forgotten, the overwritten file is read at last and fails to parse.
    EXPECT_TRUE(ParticleSystem::create("p.plist")->isEmpty());
}

TEST_F(Particles, GravityModeMovesAndFadesParticles) {
    auto e = basic();
    // Without a starting speed, gravity is the only thing that moves the particle.
    e.push_back({"speed", real(0)});
    ParticleSystem* s = load("g.plist", plist(e));
    s->setGravity({0, -100});
    s->update(0.15f); // one particle, not moved yet
    ASSERT_EQ(s->particleCount(), 1u);
    s->update(0.1f);
    // By now 0.25 s have passed and a second particle may be out, so the oldest one is taken from
    // the front. At an age of 0.1 s its alpha is 1 - 0.1 = 0.9 and its size 8 - 4 * 0.1 = 7.6.
    // Gravity has to change the velocity before the position, or y would still be 0.
    const Particle& p = s->emitter().particles().front();
    EXPECT_NEAR(p.pos.y, -1.0f, 1e-4f); // v = -10 after 0.1 s, then moved 0.1 s
    EXPECT_NEAR(p.pos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.9f, 1e-4f);
    EXPECT_NEAR(p.size, 7.6f, 1e-4f);
}

TEST_F(Particles, RadiusModeCirclesTheEmitter) {
    auto e = basic();
    e.push_back({"emitterType", "<integer>1</integer>"});
    e.push_back({"maxRadius", real(50)});
    e.push_back({"minRadius", real(10)});
    e.push_back({"rotatePerSecond", real(90)});
    ParticleSystem* s = load("r.plist", plist(e));
    s->update(0.15f);
    ASSERT_EQ(s->particleCount(), 1u);
    // A new particle starts at the maximum radius and at angle 0, which puts it on the x axis.
    EXPECT_NEAR(s->emitter().particles()[0].pos.x, 50, 1e-3f);
    // Five steps bring the first particle to an age of 0.5 s: the radius is 50 - 40 * 0.5 = 30 and
    // the angle 90 * 0.5 = 45 degrees.
    for (int i = 0; i < 5; ++i) s->update(0.1f);
    const Particle& p = s->emitter().particles()[0];
    EXPECT_NEAR(p.pos.length(), 30, 1e-2f); // halfway from 50 to 10
    EXPECT_NEAR(std::atan2(p.pos.y, p.pos.x), degToRad(45), 1e-3f);
}

TEST_F(Particles, EmbeddedTextureIsUsedWhenTheFileIsMissing) {
    std::string data = base64(gzip(media_test::solidPng(2, 3, 0, 255, 0, 128)));
    auto e = basic();
    // Replaces the texture name, the last default entry, with a file that does not exist.
    e.back() = {"textureFileName", str("not_there.png")};
    e.push_back({"textureImageData", str(data)});
    ParticleSystem* s = load("embedded.plist", plist(e));
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(s->texture()->width(), 2);
    EXPECT_EQ(s->texture()->height(), 3);
    EXPECT_EQ(s->texture()->data()[3], 128);
    // Falling back to the embedded picture is a normal case, so even the missing file must leave
    // no log line.
    EXPECT_EQ(logs.size(), 0u);
}

TEST_F(Particles, CorruptDescriptionGivesAnEmptySystem) {
    std::string badGzip = gzip(media_test::solidPng(2, 2, 1, 2, 3, 255));
    // The cut is made before the base64 step, so the text decodes well and the failure comes from
    // decompression.
    badGzip.resize(badGzip.size() / 2);
    // Each case adds one bad entry to a description that is otherwise good, so the rejection can
    // only come from that entry. Bad embedded data is refused even though the named picture file
    // exists.
    auto with = [](std::string key, std::string value) {
        auto e = basic();
        e.push_back({key, value});
        return plist(e);
    };
    struct Case {
        const char* why;
        std::string text;
    } cases[] = {
        {"not XML", "\x89PNG garbage"},
        {"truncated", plist(basic()).substr(0, 200)},
        {"no dict", "<plist><array/></plist>"},
        {"no maxParticles", plist({{"particleLifespan", real(1)}})},
        {"malformed number", with("angle", "<real>12abc</real>")},
        {"enormous maxParticles", with("maxParticles", "<integer>1000000000</integer>")},
        {"negative life", with("particleLifespan", real(-1))},
        {"key without value", "<plist><dict><key>maxParticles</key></dict></plist>"},
        {"bad base64", with("textureImageData", str("@@@@"))},
        {"truncated gzip", with("textureImageData", str(base64(badGzip)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        logs.clear();
        // The cases share one file name and each expects its own log line, so a failed description
        // must not be silently remembered.
        ParticleSystem* s = load("bad.plist", c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isEmpty());
        EXPECT_EQ(logsWith("bad.plist"), 1u);
        s->update(1.0f);
        DrawList list;
        DrawContext ctx(list);
        s->draw(ctx, Affine::identity());
        EXPECT_TRUE(list.empty());
    }
    logs.clear();
    EXPECT_TRUE(ParticleSystem::create("absent.plist")->isEmpty());
    EXPECT_EQ(logsWith("absent.plist"), 1u);
}

TEST_F(Particles, SeededRunsReplayAndStopResetDuration) {
    auto e = basic();
    e.push_back({"speed", real(100)});
    e.push_back({"speedVariance", real(50)});
    e.push_back({"angleVariance", real(180)});
    e.push_back({"sourcePositionVariancex", real(20)});
    // Reseeding and building a new system must repeat the run exactly. The positions are compared
    // without tolerance, as the same operations on the same inputs give the same floats.
    auto run = [&] {
        seedRandom(42);
        ParticleSystem* s = load("v.plist", plist(e));
        std::vector<float> xs;
        for (int i = 0; i < 30; ++i) s->update(1 / 60.0f);
        for (const Particle& p : s->emitter().particles()) xs.push_back(p.pos.x);
        return xs;
    };
    std::vector<float> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());

    ParticleSystem* s = load("v.plist", plist(e));
    s->update(0.5f);
    // Stopping ends emission only. Particles already out live on until their 1 s is over, which
    // the 2 s step below makes sure of.
    s->stopSystem();
    EXPECT_FALSE(s->isActive());
    size_t live = s->particleCount();
    s->update(0.2f);
    EXPECT_LE(s->particleCount(), live); // no new ones
    s->update(2.0f);
    EXPECT_EQ(s->particleCount(), 0u);
    // A reset also restarts the emission timing: 0.25 s gives two particles again, as with a new
    // system.
    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    s->update(0.25f);
    EXPECT_EQ(s->particleCount(), 2u);

    e.push_back({"duration", real(0.5f)}); // a later key wins
    ParticleSystem* timed = load("d.plist", plist(e));
    // Sixty steps make 1 s, well past the duration of 0.5 s, so the system must have become
    // inactive without a call to stopSystem().
    for (int i = 0; i < 60; ++i) timed->update(1 / 60.0f);
    EXPECT_FALSE(timed->isActive());
}
