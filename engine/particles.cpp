/*
 * Turns property-list descriptions into particle settings, simulates the particles and draws them
 * through a scene node. Creating a system from a file goes through a cache keyed by full path,
 * held in the engine context; parsing, base64 decoding and inflating happen when the cache has no
 * valid entry. The system then gets its own copy of the settings inside a ParticleEmitter, plus a
 * texture from a file or from the embedded picture. On each update the node passes its position to
 * the emitter, which ages and moves old particles before it adds new ones. Drawing reads that
 * state without changing it, and maps each particle from its point of emission to the target.
 */
#include "engine/particles.h"

#include "engine/context.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/random.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace engine {

namespace {

constexpr const char* kLogTag = "particles";
// Inflated embedded pictures larger than this are refused (a compressed bomb).
constexpr size_t kMaxTextureBytes = size_t(64) << 20;
// Our descriptions are a few kilobytes; one with an embedded picture a few hundred.
constexpr size_t kMaxDescriptionBytes = size_t(4) << 20;

// --- embedded texture data ------------------------------------------------------------------

bool decodeBase64(const std::string& in, std::vector<uint8_t>& out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    // Sextets collect in acc, and bits counts those not yet written out. For "TQ==", T is 19 and Q
    // is 16, so acc is 19 * 64 + 16 = 1232 with 12 bits; shifting right by 4 gives the byte 77.
    // Old high bits that overflow acc do no harm, because the cast keeps the low eight.
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : in) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = value(c);
        if (v < 0 || padding) return false; // stray character, or data after padding
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    // Two characters of a last group leave 4 bits, three leave 2 and a full group leaves 0; a
    // single one leaves 6 and is refused. The number of '=' signs is not checked, so unpadded text
    // passes.
    return bits < 6; // a lone trailing sextet is not valid base64
}

// Inflates gzip or zlib data; anything else is taken as it is (an uncompressed picture).
bool inflateData(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error) {
    bool gzip = in.size() >= 2 && in[0] == 0x1f && in[1] == 0x8b;
    // A zlib header has method 8 in the low half of its first byte, and its two bytes read as a
    // big-endian number divide by 31: 0x789c is 30876 = 31 * 996.
    bool zlib = in.size() >= 2 && (in[0] & 0x0f) == 8 && ((in[0] << 8) | in[1]) % 31 == 0;
    if (!gzip && !zlib) {
        out = in;
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) { // 32: detect gzip or zlib headers
        error = "cannot start inflating";
        return false;
    }
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    out.clear();
    uint8_t buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        // Tested after each block of at most 16384 bytes, so memory stays bounded however far the
        // input would expand.
        if (out.size() > kMaxTextureBytes) {
            rc = Z_MEM_ERROR;
            break;
        }
        // Space left in buf means inflate had nothing more to give. A full buf with no input left
        // is different: output may still be pending, so the loop must go round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            rc = Z_DATA_ERROR; // input ended before the stream did
            break;
        }
    }
    inflateEnd(&z);
    // Z_STREAM_END is the one good ending. On failure the partial output is dropped, so no caller
    // sees half a picture.
    if (rc != Z_STREAM_END) {
        error = rc == Z_MEM_ERROR ? "embedded texture too large" : "corrupt compressed texture";
        out.clear();
        return false;
    }
    return true;
}

// --- property list --------------------------------------------------------------------------

class Dict {
public:
    // Pairs each <key> with the next sibling element, stepping over text and comments between
    // them. Two keys in a row are an error. When a key occurs twice, the later value replaces the
    // earlier one.
    bool read(const pugi::xml_node& dict, std::string& error) {
        for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
            pugi::xml_node v = k.next_sibling();
            while (v && v.type() != pugi::node_element) v = v.next_sibling();
            if (!v || std::string_view(v.name()) == "key") {
                error = std::string("no value for key ") + k.text().get();
                return false;
            }
            values_[k.text().get()] = v;
        }
        return true;
    }
    bool has(const char* key) const { return values_.count(key) != 0; }

    // Numbers come as <real>, <integer>, <string>, <true/> or <false/>.
    bool number(const char* key, float& out, std::string& error) const {
        // A missing key counts as success and leaves out untouched, so the caller must put the
        // default there beforehand.
        auto it = values_.find(key);
        if (it == values_.end()) return true;
        std::string_view type = it->second.name();
        if (type == "true" || type == "false") {
            out = type == "true" ? 1.0f : 0.0f;
            return true;
        }
        const char* s = it->second.text().get();
        while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
        char* end = nullptr;
        errno = 0;
        float v = std::strtof(s, &end);
        while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
        // end == s means that no digits were read, as for an empty value; any character left after
        // the trailing blanks refuses text such as "12px". The isfinite test catches overflow,
        // which strtof returns as infinity, and the literal words "inf" and "nan".
        if (end == s || *end != '\0' || !std::isfinite(v)) {
            error = std::string("malformed number for ") + key;
            return false;
        }
        out = v;
        return true;
    }
    // A missing key and an empty value both give "".
    std::string text(const char* key) const {
        auto it = values_.find(key);
        return it == values_.end() ? std::string() : std::string(it->second.text().get());
    }

private:
    // The nodes are handles into the XML document, not copies, so a Dict must not be used after
    // its document is gone.
    std::map<std::string, pugi::xml_node, std::less<>> values_;
};

// A description's number as a GL constant; out of range (no int can hold it) is unknown.
int glConstant(float v) {
    // The range is tested before the cast because converting a float that int cannot hold is
    // undefined. A fraction is cut off.
    return v >= 0 && v <= 0xffff ? int(v) : -1;
}

// Only the source factor is replaced; a SrcAlpha destination passes through as it is. This relies
// on draw() handing over colours already multiplied by their alpha.
BlendFunc drawnBlend(float src, float dst) {
    BlendFunc b{blendFactorFromGL(glConstant(src), BlendFactor::One),
                blendFactorFromGL(glConstant(dst), BlendFactor::OneMinusSrcAlpha)};
    // Our colours and textures are premultiplied: multiplying by source alpha again would
    // darken them.
    if (b.src == BlendFactor::SrcAlpha) b.src = BlendFactor::One;
    return b;
}

float randomMinus1To1() {
    return randomFloat01() * 2.0f - 1.0f; // [-1, 1), scaled exactly
}

// A value of 10 with variance 2 gives results from 8 to about 12. A random number is drawn even
// when the variance is 0.
float spread(float value, float variance) {
    return value + variance * randomMinus1To1();
}

} // namespace

// --- parsing --------------------------------------------------------------------------------

bool parseParticleConfig(const uint8_t* data, size_t size, ParticleConfig& out,
                         std::string& error) {
    // Reset first and filled only by the move at the end, so a failed parse leaves the defaults
    // rather than a half-read configuration.
    out = ParticleConfig{};
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(data, size);
    if (!parsed) {
        error = std::string("bad XML: ") + parsed.description();
        return false;
    }
    pugi::xml_node root = doc.child("plist");
    pugi::xml_node dictNode = root ? root.child("dict") : doc.child("dict");
    if (!dictNode) {
        error = "no <dict>";
        return false;
    }
    // Declared after doc, so it is destroyed before the document its nodes point into.
    Dict d;
    if (!d.read(dictNode, error)) return false;

    ParticleConfig c;
    // These locals take values that need checking or converting before they go into c; their
    // initial values are the defaults for missing keys.
    float maxParticles = 0, emitterType = 0, positionType = 0;
    float blendSrc = 1, blendDst = 0x303;
    float gravityX = 0, gravityY = 0, posVarX = 0, posVarY = 0;
    struct Field {
        const char* key;
        float* dst;
    };
    // Maps keys to destinations inside c and the locals above, so c must stay in place until the
    // loop is done. Where two spellings share a destination, as with the acceleration variances,
    // the later row wins if both are present. maxRadius is where a particle starts and minRadius
    // where it ends.
    const Field fields[] = {
        {"maxParticles", &maxParticles},
        {"emitterType", &emitterType},
        {"positionType", &positionType},
        {"duration", &c.duration},
        {"particleLifespan", &c.life},
        {"particleLifespanVariance", &c.lifeVar},
        {"angle", &c.angle},
        {"angleVariance", &c.angleVar},
        {"speed", &c.speed},
        {"speedVariance", &c.speedVar},
        {"gravityx", &gravityX},
        {"gravityy", &gravityY},
        {"radialAcceleration", &c.radialAccel},
        {"radialAccelVariance", &c.radialAccelVar},
        {"radialAccelerationVariance", &c.radialAccelVar},
        {"tangentialAcceleration", &c.tangentialAccel},
        {"tangentialAccelVariance", &c.tangentialAccelVar},
        {"tangentialAccelerationVariance", &c.tangentialAccelVar},
        {"sourcePositionVariancex", &posVarX},
        {"sourcePositionVariancey", &posVarY},
        {"startParticleSize", &c.startSize},
        {"startParticleSizeVariance", &c.startSizeVar},
        {"finishParticleSize", &c.endSize},
        {"finishParticleSizeVariance", &c.endSizeVar},
        {"startColorRed", &c.startColor.r},
        {"startColorGreen", &c.startColor.g},
        {"startColorBlue", &c.startColor.b},
        {"startColorAlpha", &c.startColor.a},
        {"startColorVarianceRed", &c.startColorVar.r},
        {"startColorVarianceGreen", &c.startColorVar.g},
        {"startColorVarianceBlue", &c.startColorVar.b},
        {"startColorVarianceAlpha", &c.startColorVar.a},
        {"finishColorRed", &c.endColor.r},
        {"finishColorGreen", &c.endColor.g},
        {"finishColorBlue", &c.endColor.b},
        {"finishColorAlpha", &c.endColor.a},
        {"finishColorVarianceRed", &c.endColorVar.r},
        {"finishColorVarianceGreen", &c.endColorVar.g},
        {"finishColorVarianceBlue", &c.endColorVar.b},
        {"finishColorVarianceAlpha", &c.endColorVar.a},
        {"rotationStart", &c.startSpin},
        {"rotationStartVariance", &c.startSpinVar},
        {"rotationEnd", &c.endSpin},
        {"rotationEndVariance", &c.endSpinVar},
        {"maxRadius", &c.startRadius},
        {"maxRadiusVariance", &c.startRadiusVar},
        {"minRadius", &c.endRadius},
        {"minRadiusVariance", &c.endRadiusVar},
        {"rotatePerSecond", &c.rotatePerSecond},
        {"rotatePerSecondVariance", &c.rotatePerSecondVar},
        {"blendFuncSource", &blendSrc},
        {"blendFuncDestination", &blendDst},
        {"emissionRate", &c.emissionRate},
    };
    for (const Field& f : fields)
        if (!d.number(f.key, *f.dst, error)) return false;

    // Must be present, whole and within the limit: 100.5 is refused. This also makes the later
    // cast to int exact.
    if (!d.has("maxParticles") || maxParticles < 0 || maxParticles > kMaxParticlesLimit ||
        maxParticles != std::floor(maxParticles)) {
        error = "maxParticles missing or out of range";
        return false;
    }
    // A variance larger than the life itself is accepted, since emit() clamps the resulting time
    // to 0.
    if (c.life < 0 || c.lifeVar < 0 || c.emissionRate < 0) {
        error = "negative particle life or emission rate";
        return false;
    }
    if (emitterType != 0 && emitterType != 1) {
        error = "unknown emitterType";
        return false;
    }
    c.maxParticles = int(maxParticles);
    c.mode = emitterType == 1 ? ParticleConfig::Mode::Radius : ParticleConfig::Mode::Gravity;
    // Unlike emitterType, an unknown positionType is no error: every value other than 2 means
    // Free.
    c.positionType = positionType == 2 ? ParticleConfig::PositionType::Grouped
                                       : ParticleConfig::PositionType::Free;
    c.gravity = {gravityX, gravityY};
    c.sourcePositionVar = {posVarX, posVarY};
    // Without a rate, emission is set to balance the average life: 200 particles living 4 seconds
    // give 50 per second. With a life of 0 the rate stays 0, which also avoids the division, and
    // update() then emits nothing.
    if (c.emissionRate == 0 && c.life > 0) c.emissionRate = float(c.maxParticles) / c.life;
    c.blend = drawnBlend(blendSrc, blendDst);

    c.textureFileName = d.text("textureFileName");
    std::string embedded = d.text("textureImageData");
    // Bad embedded data refuses the whole description, even when textureFileName names a picture
    // that could be used instead.
    if (!embedded.empty()) {
        std::vector<uint8_t> compressed;
        if (!decodeBase64(embedded, compressed)) {
            error = "textureImageData is not base64";
            return false;
        }
        if (!inflateData(compressed, c.textureData, error)) return false;
    }
    out = std::move(c);
    return true;
}

// --- simulation -----------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter(ParticleConfig config) : config_(std::move(config)) {
    // Reads config_ because the parameter has been moved from. Configurations need not come from
    // the parser, and a negative count cast to size_t would be a huge request that makes reserve
    // throw.
    particles_.reserve(size_t(std::max(config_.maxParticles, 0)));
}

// Ends emission only. Particles already alive keep moving and ageing in update() until their time
// runs out.
void ParticleEmitter::stop() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0;
}

// Starts again from nothing: unlike stop(), this also removes the live particles at once.
void ParticleEmitter::reset() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

// Adds one particle with random values drawn around the configuration. Start and end values are
// turned into rates per second here, so update() only has to add: size 10 growing to 30 over 2
// seconds gets a deltaSize of 10.
void ParticleEmitter::emit(Vec2 emitterPos) {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(0.0f, spread(c.life, c.lifeVar));
    // Floor for the divisions below; a life of 0 would make the rates infinite or not a number.
    // timeToLive itself keeps the 0, so the next update() removes such a particle.
    float life = std::max(p.timeToLive, 1e-6f);
    p.emittedFrom = emitterPos;
    // Relative to emittedFrom, not to the parent's space; draw() decides whether to add the two.
    p.pos = {c.sourcePositionVar.x * randomMinus1To1(), c.sourcePositionVar.y * randomMinus1To1()};

    // Both ends are clamped before the rate is taken, so the colour moves between two valid values
    // over the particle's life.
    ColorF start{clamp01(spread(c.startColor.r, c.startColorVar.r)),
                 clamp01(spread(c.startColor.g, c.startColorVar.g)),
                 clamp01(spread(c.startColor.b, c.startColorVar.b)),
                 clamp01(spread(c.startColor.a, c.startColorVar.a))};
    ColorF end{clamp01(spread(c.endColor.r, c.endColorVar.r)),
               clamp01(spread(c.endColor.g, c.endColorVar.g)),
               clamp01(spread(c.endColor.b, c.endColorVar.b)),
               clamp01(spread(c.endColor.a, c.endColorVar.a))};
    p.color = start;
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    p.size = std::max(0.0f, spread(c.startSize, c.startSizeVar));
    // A negative endSize means no change of size: deltaSize keeps the value Particle starts with.
    if (c.endSize >= 0) {
        float endSize = std::max(0.0f, spread(c.endSize, c.endSizeVar));
        p.deltaSize = (endSize - p.size) / life;
    }
    p.rotation = spread(c.startSpin, c.startSpinVar);
    p.deltaRotation = (spread(c.endSpin, c.endSpinVar) - p.rotation) / life;

    float angle = degToRad(spread(c.angle, c.angleVar));
    if (c.mode == ParticleConfig::Mode::Gravity) {
        float speed = spread(c.speed, c.speedVar);
        p.dir = Vec2{std::cos(angle), std::sin(angle)} * speed;
        p.radialAccel = spread(c.radialAccel, c.radialAccelVar);
        p.tangentialAccel = spread(c.tangentialAccel, c.tangentialAccelVar);
    } else {
        // In radius mode the particle circles its origin, going from startRadius to endRadius. The
        // position computed here replaces the one drawn from sourcePositionVar, which has no
        // effect in this mode.
        p.radius = spread(c.startRadius, c.startRadiusVar);
        p.deltaRadius = (spread(c.endRadius, c.endRadiusVar) - p.radius) / life;
        p.angle = angle;
        // Stored in radians per second, whatever the field's name says, because update() adds it
        // directly to an angle in radians.
        p.degreesPerSecond = degToRad(spread(c.rotatePerSecond, c.rotatePerSecondVar));
        p.pos = {std::cos(angle) * p.radius, std::sin(angle) * p.radius};
    }
    particles_.push_back(p);
}

// Order matters: old particles age and move, the dead are erased to free their places, and only
// then are new ones emitted. A new particle therefore makes its first move in the next update.
void ParticleEmitter::update(float dt, Vec2 emitterPos) {
    // Written as a negation so that a NaN is turned away along with zero and negative times.
    if (!(dt > 0)) return;
    const ParticleConfig& c = config_;
    for (Particle& p : particles_) {
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) continue;
        if (c.mode == ParticleConfig::Mode::Gravity) {
            // The position is relative to the point of emission, so its direction points away from
            // that point; tangential is the same direction turned 90 degrees counterclockwise.
            Vec2 radial = p.pos.normalized();
            Vec2 tangential{-radial.y, radial.x};
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            // Velocity changes before position, so the acceleration of this step already affects
            // the move.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = {std::cos(p.angle) * p.radius, std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
    }
    // The loop above merely skips expired particles, since erasing there would disturb its
    // iteration. Survivors keep their order, which is also the drawing order.
    std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= 0; });

    // A stopped emitter gets this far so that its remaining particles can finish.
    if (!active_) return;
    if (c.emissionRate > 0) {
        float interval = 1.0f / c.emissionRate;
        emitCounter_ += dt;
        // The remainder carries over between frames. At 50 per second the interval is 0.02; a dt
        // of 0.05 on an empty counter emits two and leaves 0.01. All particles of one call start
        // from the same emitterPos.
        while (int(particles_.size()) < c.maxParticles && emitCounter_ > interval) {
            emit(emitterPos);
            emitCounter_ -= interval;
        }
        // A full system does not save up emissions for later.
        if (int(particles_.size()) >= c.maxParticles)
            emitCounter_ = std::min(emitCounter_, interval);
    }
    elapsed_ += dt;
    // A negative duration never ends. A duration of 0 still gets one update's worth of emission,
    // because the test comes after it.
    if (c.duration >= 0 && elapsed_ > c.duration) stop();
}

// --- node -----------------------------------------------------------------------------------

ParticleSystem::ParticleSystem() {
    // A zero anchor removes the anchor offset from the node transform, so the node's origin falls
    // on position_, the point particles are emitted from.
    anchor_ = {0, 0};
}

ParticleSystem* ParticleSystem::createWithConfig(ParticleConfig config, Texture* texture) {
    ParticleSystem* s = initialised(new (std::nothrow) ParticleSystem());
    if (!s) return nullptr;
    // Set after initialised() has run, so init() does not see this configuration. The texture may
    // be null; draw() then shows nothing while the simulation still runs.
    s->emitter_ = ParticleEmitter(std::move(config));
    s->texture_ = texture;
    s->scheduleUpdate();
    return s;
}

namespace {

// A parsed description, kept by full path so that each file is read and decoded once; a file
// that is not usable is kept too (with its error), so it is read and logged once, not at every
// system made from it.
struct Description {
    ParticleConfig config;   // without its embedded bytes
    std::string texturePath; // the texture file found, or ""
    Ptr<Texture> embedded;   // decoded textureImageData, or null
    std::string error;       // why the file is not usable; "" when it is
    FileStamp stamp;         // of the unusable file: a changed file is read again
};

} // namespace

namespace detail {
// A std::map keeps its elements in place, so the pointer findDescription() returns survives later
// insertions. It ends when its entry is erased or the map is cleared.
struct ParticleState {
    std::map<std::string, Description> descriptions; // by full path
};
ENGINE_CONTEXT_PIECE(ParticleState)
} // namespace detail

namespace {

std::map<std::string, Description>& descriptions() {
    return context().particles.get().descriptions;
}

// Reads and parses a description; nullptr when it is not usable, with `error` set the first
// time (left empty when that file, unchanged, was already found unusable).
const Description* findDescription(const std::string& file, std::string& error) {
    std::string path = fullPathForFile(file);
    // A file that is not found has no full path to be cached under, so this error is reported on
    // every call.
    if (path.empty()) {
        error = "not found";
        return nullptr;
    }
    auto& cache = descriptions();
    if (auto it = cache.find(path); it != cache.end()) {
        // Usable entries are returned without comparing stamps: a later change to such a file goes
        // unnoticed until the cache is cleared.
        if (it->second.error.empty()) return &it->second;
        if (it->second.stamp == fileStamp(path)) {
            error.clear(); // logged the first time
            return nullptr;
        }
        cache.erase(it);
    }

    std::vector<unsigned char> data;
    Description d;
    // Taken before reading. If the file changes while it is being read, the older stamp is stored,
    // and the next call sees a difference and tries again.
    FileStamp stamp = fileStamp(path);
    if (!readFile(path, data, kMaxDescriptionBytes, error) ||
        !parseParticleConfig(data.data(), data.size(), d.config, error)) {
        // The text must not stay empty, because an empty error marks an entry as usable.
        if (error.empty()) error = "unreadable";
        Description& bad = cache[path];
        bad.error = error;
        bad.stamp = stamp;
        return nullptr;
    }

    // The texture: a file beside the description or on the search path, else the embedded one.
    const std::string& name = d.config.textureFileName;
    if (!name.empty()) {
        // For "fx/fire.plist" and "spark.png" this gives "fx/spark.png". Without a slash rfind
        // returns npos, and adding 1 wraps it to 0, which leaves the bare name.
        std::string beside = path.substr(0, path.rfind('/') + 1) + name;
        d.texturePath = name.front() != '/' && fileExists(beside) ? beside : fullPathForFile(name);
    }
    if (!d.config.textureData.empty())
        d.embedded = Texture::createFromEncoded(
            d.config.textureData.data(), d.config.textureData.size(), file + " (embedded texture)");
    // The picture is decoded by now, and every system copies the configuration; emptying the bytes
    // keeps them out of those copies.
    d.config.textureData = {};
    return &(cache[path] = std::move(d));
}

} // namespace

// Makes the next use of each file read it again, and log it again if it is still unusable.
// Existing systems keep their own copy of the configuration.
void clearParticleDescriptionCache() {
    descriptions().clear();
}

ParticleSystem* ParticleSystem::create(const std::string& file) {
    std::string error;
    const Description* d = findDescription(file, error);
    // An unusable file still yields a system, one with the default configuration and no texture.
    // An empty error means the problem was logged before.
    if (!d) {
        if (!error.empty())
            log(kLogTag, "particle description " + file + ": " + error + "; the system is empty");
        ParticleSystem* empty = createWithConfig(ParticleConfig{}, nullptr);
        empty->file_ = file;
        return empty;
    }
    // File textures go through the texture cache each time, so its remove-all is honoured.
    Texture* texture = nullptr;
    // A texture file that was found comes first. A name that was not found is still passed to the
    // texture cache, but only when there is no embedded picture to use.
    bool hasEmbedded = d->embedded && !d->embedded->empty();
    if (!d->texturePath.empty() || (!d->config.textureFileName.empty() && !hasEmbedded))
        texture = TextureCache::instance().addImage(
            d->texturePath.empty() ? d->config.textureFileName : d->texturePath);
    // The embedded picture also steps in when the file was found but gave no usable texture.
    if ((!texture || texture->empty()) && hasEmbedded) texture = d->embedded.get();
    if (!texture || texture->empty())
        log(kLogTag, "particle description " + file + " has no usable texture");

    ParticleSystem* s = createWithConfig(d->config, texture);
    s->file_ = file;
    return s;
}

// Removal with clean-up stops a node's timers, including the per-frame update requested at
// creation; asking again here lets a system that is added back carry on.
void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    // position_ is in the parent's space, so emittedFrom is too; draw() depends on this for Free
    // particles.
    emitter_.update(dt, position_);
}

void ParticleSystem::draw(DrawContext& ctx, const Affine& toTarget) {
    if (!texture_ || texture_->empty() || emitter_.particles().empty()) return;
    const bool free = emitter_.config().positionType == ParticleConfig::PositionType::Free;
    const Affine parentToNode = parentToNodeTransform();
    const Rect src{Vec2{}, texture_->size()};
    const float opacity = opacity_ / 255.0f;
    // A fully transparent particle changes nothing under these destination factors.
    const BlendFactor dst = emitter_.config().blend.dst;
    const bool keepsDestinationUnderClear = dst == BlendFactor::One ||
                                            dst == BlendFactor::OneMinusSrcAlpha ||
                                            dst == BlendFactor::OneMinusSrcColor;
    for (const Particle& p : emitter_.particles()) {
        if (p.size <= 0) continue;
        // Free particles stay where they were emitted in the parent's space. Emitted at x = 100 by
        // an unscaled, unrotated node now at 130, one maps to -30 in node space, and toTarget
        // brings it back to 100. Grouped particles use only their relative position and so follow
        // the node.
        Vec2 at = free ? parentToNode.apply(p.emittedFrom + p.pos) : p.pos;
        // Since toTarget covers the whole quad, the node's scale and rotation affect each
        // particle's picture in both position types.
        Affine m = toTarget * Affine::translation(at) * Affine::rotation(p.rotation);
        float a = clamp01(p.color.a) * opacity;
        // Colour channels are multiplied by the combined alpha, as the blend factors expect: full
        // red at alpha 0.5 gives equal red and alpha bytes.
        Premul color{unitToByte(clamp01(p.color.r) * a), unitToByte(clamp01(p.color.g) * a),
                     unitToByte(clamp01(p.color.b) * a), unitToByte(a)};
        // A clear source adds nothing, and the three factors listed above become 1 for it, leaving
        // the target unchanged. Under other factors it could still alter the target, so it must be
        // drawn.
        if (color == Premul{0, 0, 0, 0} && keepsDestinationUnderClear) continue;
        // The quad is centred on the origin, so the particle turns about its middle and its
        // position marks its centre.
        float h = p.size * 0.5f;
        ctx.drawTexture(texture_.get(), src, Rect{-h, -h, p.size, p.size}, m, color,
                        emitter_.config().blend);
    }
}

} // namespace engine
