#include "engine/gpu_renderer.h"

#include "engine/log.h"
#include "engine/render_target.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

// --- shaders -----------------------------------------------------------------------------------
// One pair of shaders draws every command: per quad (at each of its four vertices) the expanded
// quad's corner and edges in target pixels, the texel map relative to a pixel origin and a texel
// origin (small numbers, so single precision keeps the compositor's coverage and weights), the
// covered texel region, the clamp box, the colour and how to sample.

const char* const kVertexShader = R"(
layout(location = 0) in vec4 aQuad;     // corner x, y; edge along x: dx, dy
layout(location = 1) in vec2 aEdgeY;    // edge along y
layout(location = 2) in vec3 aMapU;     // u = a (x - ox) + c (y - oy) + k
layout(location = 3) in vec3 aMapV;     // v = b (x - ox) + d (y - oy) + k
layout(location = 4) in vec4 aOrigin;   // ox, oy; texel origin tu, tv
layout(location = 5) in vec4 aCover;    // covered region [uLo, uHi) x [vLo, vHi), from the texel origin
layout(location = 6) in vec4 aClamp;    // texel clamp box cx0, cx1, cy0, cy1
layout(location = 7) in vec4 aColor;    // 0..255, premultiplied
layout(location = 8) in float aKind;    // 0 solid, 1 nearest, 2 bilinear
layout(location = 9) in vec4 aPixels;   // covered pixels [x0, x1) x [y0, y1)
uniform vec2 uScale;                    // 2 / target size
flat out vec3 vMapU;
flat out vec3 vMapV;
flat out vec4 vOrigin;
flat out vec4 vCover;
flat out vec4 vClamp;
flat out vec4 vColor;
flat out float vKind;
flat out vec4 vPixels;
void main() {
    int corner = gl_VertexID & 3; // four vertices a quad, in strip order
    float fx = float(corner & 1), fy = float(corner >> 1);
    vec2 p = aQuad.xy + aQuad.zw * fx + aEdgeY * fy;
    gl_Position = vec4(p * uScale - 1.0, 0.0, 1.0);
    vMapU = aMapU;
    vMapV = aMapV;
    vOrigin = aOrigin;
    vCover = aCover;
    vClamp = aClamp;
    vColor = aColor;
    vKind = aKind;
    vPixels = aPixels;
}
)";

const char* const kFragmentShader = R"(
precision highp float;
precision highp int;
precision highp sampler2D;
uniform sampler2D uTexture;
flat in vec3 vMapU;
flat in vec3 vMapV;
flat in vec4 vOrigin;
flat in vec4 vCover;
flat in vec4 vClamp;
flat in vec4 vColor;
flat in float vKind;
flat in vec4 vPixels;
out vec4 outColor;

vec4 texel(float x, float y) {
    return floor(texelFetch(uTexture, ivec2(int(x), int(y)), 0) * 255.0 + 0.5);
}

void main() {
    vec2 f = floor(gl_FragCoord.xy);
    if (f.x < vPixels.x || f.x >= vPixels.y || f.y < vPixels.z || f.y >= vPixels.w) discard;
    vec2 p = gl_FragCoord.xy - vOrigin.xy;
    float u = vMapU.x * p.x + vMapU.y * p.y + vMapU.z;
    float v = vMapV.x * p.x + vMapV.y * p.y + vMapV.z;
    if (u < vCover.x || u >= vCover.y || v < vCover.z || v >= vCover.w) discard;
    if (vKind < 0.5) {
        outColor = vColor / 255.0;
        return;
    }
    vec4 s;
    if (vKind < 1.5) {
        float x = clamp(floor(u) + vOrigin.z, vClamp.x, vClamp.y);
        float y = clamp(floor(v) + vOrigin.w, vClamp.z, vClamp.w);
        s = texel(x, y);
    } else {
        // Positions in 1/128 of a texel, texel centres at whole numbers: column, weight.
        float qu = floor((u - 0.5) * 128.0 + 0.5), qv = floor((v - 0.5) * 128.0 + 0.5);
        float iu = floor(qu / 128.0), iv = floor(qv / 128.0);
        float wu = qu - iu * 128.0, wv = qv - iv * 128.0;
        float u0 = clamp(iu + vOrigin.z, vClamp.x, vClamp.y);
        float u1 = clamp(iu + 1.0 + vOrigin.z, vClamp.x, vClamp.y);
        float v0 = clamp(iv + vOrigin.w, vClamp.z, vClamp.w);
        float v1 = clamp(iv + 1.0 + vOrigin.w, vClamp.z, vClamp.w);
        vec4 top = texel(u0, v0) * (128.0 - wu) + texel(u1, v0) * wu;
        vec4 bottom = texel(u0, v1) * (128.0 - wu) + texel(u1, v1) * wu;
        s = floor((top * (128.0 - wv) + bottom * wv) / 16384.0);
    }
    if (vColor != vec4(255.0)) s = floor(s * vColor / 255.0 + 0.5);
    outColor = s / 255.0;
}
)";

struct Instance {
    float quad[4];
    float edgeY[2];
    float mapU[3];
    float mapV[3];
    float origin[4];
    float cover[4];
    float clampBox[4];
    uint8_t color[4];
    float kind;
    float pixels[4];
};

enum Kind : int { kSolid = 0, kNearest = 1, kBilinear = 2 };
// A covered region that holds every texel position.
constexpr float kOpen = 1e30f;

// Target pixels [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
    bool contains(const Box& o) const {
        return o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1;
    }
};
Box intersect(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
Box unite(const Box& a, const Box& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Appends the parts of `a` outside `b` (at most four) to `out`.
void subtract(const Box& a, const Box& b, std::vector<Box>& out) {
    const Box i = intersect(a, b);
    if (i.empty()) {
        out.push_back(a);
        return;
    }
    if (a.y0 < i.y0) out.push_back({a.x0, a.y0, a.x1, i.y0});
    if (i.y1 < a.y1) out.push_back({a.x0, i.y1, a.x1, a.y1});
    if (a.x0 < i.x0) out.push_back({a.x0, i.y0, i.x0, i.y1});
    if (i.x1 < a.x1) out.push_back({i.x1, i.y0, a.x1, i.y1});
}

// Appends `b` to boxes[first..], or grows the last one when `b` continues it up or down with
// the same columns (a picture's bands run down the target, a render target's up).
void pushMerged(std::vector<Box>& boxes, int first, const Box& b) {
    if (int(boxes.size()) > first) {
        Box& last = boxes.back();
        if (last.x0 == b.x0 && last.x1 == b.x1 && (last.y1 == b.y0 || b.y1 == last.y0)) {
            last.y0 = std::min(last.y0, b.y0), last.y1 = std::max(last.y1, b.y1);
            return;
        }
    }
    boxes.push_back(b);
}

// Inclusive texel rectangle [c0, c1] x [r0, r1]; c0 > c1: none.
struct TexelBox {
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    bool empty() const { return c0 > c1 || r0 > r1; }
    bool operator==(const TexelBox&) const = default;
};

// What hides what: occluders smaller than this many pixels are not worth testing against,
// and a quad is cut into at most this many pieces.
constexpr long long kMinOccluderArea = 2048;
constexpr size_t kMaxPieces = 256;
constexpr size_t kMaxOccluders = 128;
// A quad joins a batch of its texture up to this many batches back, when it overlaps none
// of those after it.
constexpr int kMergeLookback = 16;
// A source is looked at in this many bands of rows (bands of at least kMinBandRows rows), each
// with its own non-clear columns and opaque columns; sources smaller than kMinBandedTexels
// texels are one band with no opaque columns.
constexpr int kBands = 24;
constexpr int kMinBandRows = 8;
constexpr long long kMinBandedTexels = 4096;

// Rows [r0, r1] of a source: its texels outside columns [c0, c1] are clear, and those of
// columns [o0, o1] opaque (o0 > o1: none), counting the rows next to the band (a pixel of the
// band samples them too).
struct Band {
    int r0, r1, c0, c1, o0, o1;
};

GLenum glFactor(BlendFactor f) {
    switch (f) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor:
        return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

// A clear source leaves the destination as it is (the compositor skips such commands).
bool clearKeepsDestination(BlendFunc bf) {
    using F = BlendFactor;
    return bf.dst == F::One || bf.dst == F::OneMinusSrcAlpha || bf.dst == F::OneMinusSrcColor;
}

bool near(double x, double y, double eps) {
    return std::fabs(x - y) <= eps;
}
// Within 1/512 of an integer: the weights round to zero there, so nearest gives the same.
bool nearInteger(double x) {
    return near(x, std::nearbyint(x), 1.0 / 512);
}

// The texels of `src` that are not fully clear, bounded (empty: all are clear).
TexelBox clearBounds(const std::vector<Texture::RowSpan>& spans, const TexelBox& src) {
    TexelBox b{src.c1 + 1, src.c0 - 1, src.r1 + 1, src.r0 - 1};
    for (int r = src.r0; r <= src.r1; ++r) {
        const Texture::RowSpan& s = spans[size_t(r)];
        const int first = std::max(s.first, src.c0), last = std::min(s.last, src.c1);
        if (first > last) continue;
        b.c0 = std::min(b.c0, first), b.c1 = std::max(b.c1, last);
        b.r0 = std::min(b.r0, r), b.r1 = std::max(b.r1, r);
    }
    return b.empty() ? TexelBox{} : b;
}

// The bands of `src` that are not all clear (Band), in order.
void bandsOf(const std::vector<Texture::RowSpan>& spans, const TexelBox& src,
             std::vector<Band>& out) {
    out.clear();
    const int rows = src.r1 - src.r0 + 1;
    const bool banded = (long long)(src.c1 - src.c0 + 1) * rows >= kMinBandedTexels;
    const int step = banded ? std::max(kMinBandRows, (rows + kBands - 1) / kBands) : rows;
    for (int r0 = src.r0; r0 <= src.r1; r0 += step) {
        Band b{r0, std::min(src.r1, r0 + step - 1), src.c1 + 1, src.c0 - 1, src.c0, src.c1};
        for (int r = std::max(src.r0, r0 - 1); r <= std::min(src.r1, b.r1 + 1); ++r) {
            const Texture::RowSpan& s = spans[size_t(r)];
            b.c0 = std::min(b.c0, std::max(s.first, src.c0));
            b.c1 = std::max(b.c1, std::min(s.last, src.c1));
            b.o0 = std::max(b.o0, s.opaqueFirst), b.o1 = std::min(b.o1, s.opaqueLast);
        }
        if (!banded) b.o0 = 1, b.o1 = 0;
        if (b.c0 <= b.c1) out.push_back(b);
    }
}

GLuint compile(GLenum type, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles and links the program, its sampler on texture unit 0.
template <class Program> bool link(const std::string& header, Program& p, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, header + kVertexShader, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, header + kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    p.name = glCreateProgram();
    glAttachShader(p.name, vs);
    glAttachShader(p.name, fs);
    glLinkProgram(p.name);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p.name, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p.name);
        p.name = 0;
        return false;
    }
    p.scale = glGetUniformLocation(p.name, "uScale");
    glUseProgram(p.name);
    glUniform1i(glGetUniformLocation(p.name, "uTexture"), 0);
    return true;
}

} // namespace

struct GpuRenderer::State final : Texture::PixelSource {
    struct GlTexture {
        GLuint texture = 0, framebuffer = 0;
        int width = 0, height = 0;
        uint64_t generation = ~uint64_t(0); // of the engine texture's pixels it holds
        Texture* held = nullptr;            // the engine texture, while the GPU's pixels are newer
        Box drawn;                          // while held: the pixels that may not be clear
        uint64_t uploadedInList = 0;        // stats.lists when last uploaded
        // What the pixels of the last source rectangle looked at hold, at `analysed`.
        uint64_t analysed = ~uint64_t(0);
        TexelBox analysedSrc;
        std::vector<Band> bands;
    };
    // A quad as drawn: its instance, the pixels it may change and those it hides.
    struct Part {
        Instance q;
        GLuint texture = 0;
        BlendFunc blend;
        bool axis = false; // rasterised as its pixel box
        Box box;           // pixels it may change (axis-aligned: exactly those it covers)
        // Its pieces before hiding (in `starts`; -1: the box) and the pixels it makes opaque,
        // replacing what was under them (in `hides`).
        int firstStart = 0, startCount = -1, firstHide = 0, hideCount = 0;
        TexelMap map;
        double sx = 0, sy = 0, sw = 1, sh = 1; // source rectangle, texels
        int pieceFirst = 0, pieceCount = 0;    // its visible pieces (axis-aligned), in `pieces`
    };
    struct Op {
        enum Type { Clear, Draw } type = Draw;
        Premul color;
        GLuint texture = 0;
        BlendFunc blend;
        int first = 0, count = 0;
        Box bounds; // of its quads
    };

    bool lost = false;
    bool desktop = false; // GL 3.3 core rather than GLES 3 / WebGL2
    // One program for the default framebuffer, one for framebuffer textures: a driver may keep
    // gl_FragCoord's orientation (the window's rows run the other way in memory) with the
    // program, and Mesa does when the same program draws into both.
    struct Program {
        GLuint name = 0;
        GLint scale = -1;
    };
    Program programs[2];
    GLuint vao = 0, buffer = 0, indexBuffer = 0;
    GLint maxTextureSize = 0;
    size_t bufferBytes = 0, indexQuads = 0;
    std::string description;
    GpuStats stats;
    std::unordered_map<uint64_t, GlTexture> textures;
    std::mutex deadLock;
    std::vector<uint64_t> dead; // ids of engine textures destroyed since the last list
    std::vector<Instance> instances, vertices, drawOrder;
    std::vector<int> opOf; // per instance as parts make them: the batch it goes in
    std::vector<uint32_t> indices;
    std::vector<Op> ops;
    std::vector<Part> parts;
    std::vector<Box> occluders, pieces, cut, next, starts, hides;
    bool oversizeLogged = false;

    bool makeObjects(std::string& error);
    void forgetObjects() {
        programs[0] = programs[1] = Program{};
        vao = buffer = indexBuffer = 0;
        bufferBytes = indexQuads = 0;
    }
    void freeDead();
    GlTexture* ensure(Texture& t, bool contentsNeeded);
    GlTexture* ensureTarget(Texture& t, bool contentsNeeded);
    Box run(const DrawList& list, GLuint framebuffer, int width, int height, Box drawn);
    bool addQuad(const DrawCommand& c, int width, int height, Part& out);
    void trim(const DrawCommand& c, GlTexture& e, Part& part);
    void hideCovered(int width, int height);
    void fetchPixels(const Texture& texture, uint8_t* rgba) override;
};

namespace {

// Every live renderer hears of every texture destroyed. Never destroyed themselves: textures
// held by other statics die during the process's exit, in any order.
std::mutex& registryLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<GpuRenderer::State*>& registry() {
    static auto* r = new std::vector<GpuRenderer::State*>;
    return *r;
}
void textureDestroyed(uint64_t id) {
    std::lock_guard<std::mutex> lock(registryLock());
    for (GpuRenderer::State* s : registry()) {
        std::lock_guard<std::mutex> l(s->deadLock);
        s->dead.push_back(id);
    }
}

GpuRenderer* installed = nullptr;

} // namespace

bool GpuRenderer::State::makeObjects(std::string& error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!version) {
        error = "no current GL context";
        return false;
    }
    description = std::string(renderer ? renderer : "?") + ", " + version;
    desktop = std::strncmp(version, "OpenGL ES", 9) != 0;
    int major = 0;
    if (desktop)
        major = std::atoi(version); // "4.5 (Core Profile) Mesa ..."
    else
        major = std::atoi(version + 10); // "OpenGL ES 3.2 Mesa ..." or "OpenGL ES 3.0 (WebGL 2.0)"
    if (major < 3) {
        error = "the context is " + std::string(version) + ": OpenGL ES 3.0 or GL 3.3 is needed";
        return false;
    }
    const std::string header = desktop ? "#version 330 core\n" : "#version 300 es\n";
    for (Program& p : programs)
        if (!link(header, p, error)) return false;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &buffer);
    glGenBuffers(1, &indexBuffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer); // held by the vertex array
    for (GLuint i = 0; i <= 9; ++i) glEnableVertexAttribArray(i);
    glBindVertexArray(0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = format("GL error 0x%x while setting up", e);
        return false;
    }
    return true;
}

void GpuRenderer::State::freeDead() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(deadLock);
        ids.swap(dead);
    }
    for (uint64_t id : ids) {
        auto it = textures.find(id);
        if (it == textures.end()) continue;
        if (!lost) {
            if (it->second.framebuffer) glDeleteFramebuffers(1, &it->second.framebuffer);
            glDeleteTextures(1, &it->second.texture);
        }
        textures.erase(it);
    }
}

// The GL texture of `t`, its pixels uploaded unless the GPU's are the newest (or the caller
// replaces them all: contentsNeeded false).
GpuRenderer::State::GlTexture* GpuRenderer::State::ensure(Texture& t, bool contentsNeeded) {
    if (t.width() > maxTextureSize || t.height() > maxTextureSize) {
        if (!oversizeLogged)
            logf("gpu", "texture of %d x %d is larger than the GPU takes (%d): not drawn",
                 t.width(), t.height(), maxTextureSize);
        oversizeLogged = true;
        return nullptr;
    }
    GlTexture& e = textures[t.id()];
    const bool fresh = !e.texture || e.width != t.width() || e.height != t.height();
    if (!e.texture) glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        e.width = t.width(), e.height = t.height();
        e.generation = ~uint64_t(0);
        e.held = nullptr;
    }
    if (e.held) return &e; // the GPU's pixels are the newest
    if (e.generation == t.generation() && !fresh) return &e;
    const uint8_t* pixels = contentsNeeded ? t.data() : nullptr;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (fresh)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels);
    else if (pixels)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels);
    if (pixels) {
        e.uploadedInList = stats.lists;
        ++stats.uploads;
        stats.uploadBytes += t.byteSize();
    }
    e.generation = t.generation();
    return &e;
}

GpuRenderer::State::GlTexture* GpuRenderer::State::ensureTarget(Texture& t, bool contentsNeeded) {
    if (t.pixelSource() && t.pixelSource() != this) t.data(); // another renderer's pixels
    GlTexture* e = ensure(t, contentsNeeded);
    if (!e) return nullptr;
    if (!e->framebuffer) {
        glGenFramebuffers(1, &e->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, e->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e->texture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            logf("gpu", "cannot draw into a %d x %d texture: the compositor draws it", t.width(),
                 t.height());
            glDeleteFramebuffers(1, &e->framebuffer);
            e->framebuffer = 0;
            return nullptr;
        }
    }
    return e;
}

// One quad's instance; false when it covers no pixel of the target.
bool GpuRenderer::State::addQuad(const DrawCommand& c, int width, int height, Part& part) {
    Instance& q = part.q;
    TexelMap& m = part.map;
    if (!texelMapOf(c, m)) return false;
    const Rect box = c.toTarget.apply(c.quad);
    if (!(box.maxX() > -2 && box.minX() < width + 2 && box.maxY() > -2 && box.minY() < height + 2))
        return false;
    const Texture* tex = c.texture.get();
    double sx = 0, sy = 0, sw = 1, sh = 1;
    if (tex) {
        sx = c.src.origin.x, sy = c.src.origin.y;
        sw = c.src.size.width, sh = c.src.size.height;
    }
    const bool axis = std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9;
    if (axis) m.b = m.c = 0;
    part.axis = axis;
    part.sx = sx, part.sy = sy, part.sw = sw, part.sh = sh;
    part.box = intersect({int(std::floor(box.minX())), int(std::floor(box.minY())),
                          int(std::ceil(box.maxX())), int(std::ceil(box.maxY()))},
                         {0, 0, width, height});

    // The quad grown by a pixel and a half of the target on every side: the rasteriser covers
    // at least every pixel whose centre is inside; the shader settles which are.
    const Affine& t = c.toTarget;
    const double det = double(t.a) * t.d - double(t.b) * t.c;
    const double mx = 1.5 * (std::fabs(t.d) + std::fabs(t.c)) / std::fabs(det);
    const double my = 1.5 * (std::fabs(t.b) + std::fabs(t.a)) / std::fabs(det);
    const double x0 = std::min(c.quad.minX(), c.quad.maxX()) - mx;
    const double y0 = std::min(c.quad.minY(), c.quad.maxY()) - my;
    const double w = std::fabs(double(c.quad.size.width)) + 2 * mx;
    const double h = std::fabs(double(c.quad.size.height)) + 2 * my;
    q.quad[0] = float(t.a * x0 + t.c * y0 + t.tx);
    q.quad[1] = float(t.b * x0 + t.d * y0 + t.ty);
    q.quad[2] = float(t.a * w), q.quad[3] = float(t.b * w);
    q.edgeY[0] = float(t.c * h), q.edgeY[1] = float(t.d * h);

    const double ox = std::floor(std::clamp(double(box.minX()), -2.0, width + 2.0));
    const double oy = std::floor(std::clamp(double(box.minY()), -2.0, height + 2.0));
    const double tu = std::floor(sx), tv = std::floor(sy);
    q.mapU[0] = float(m.a), q.mapU[1] = float(m.c);
    q.mapU[2] = float(m.a * ox + m.c * oy + m.tx - tu);
    q.mapV[0] = float(m.b), q.mapV[1] = float(m.d);
    q.mapV[2] = float(m.b * ox + m.d * oy + m.ty - tv);
    q.origin[0] = float(ox), q.origin[1] = float(oy);
    q.origin[2] = float(tu), q.origin[3] = float(tv);
    q.cover[0] = float(sx - tu), q.cover[1] = float(sx + sw - tu);
    q.cover[2] = float(sy - tv), q.cover[3] = float(sy + sh - tv);
    // Axis-aligned quads: the covered pixels settled here, the shader's test left open.
    q.pixels[0] = 0, q.pixels[1] = float(width), q.pixels[2] = 0, q.pixels[3] = float(height);
    if (axis) {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        coveredSpan(m.a, m.tx, sx, sx + sw, 0, width, x0, x1);
        coveredSpan(m.d, m.ty, sy, sy + sh, 0, height, y0, y1);
        if (x0 >= x1 || y0 >= y1) return false;
        part.box = {x0, y0, x1, y1};
        q.pixels[0] = float(x0), q.pixels[1] = float(x1);
        q.pixels[2] = float(y0), q.pixels[3] = float(y1);
        q.cover[0] = q.cover[2] = -kOpen, q.cover[1] = q.cover[3] = kOpen;
    }
    q.color[0] = c.color.r, q.color[1] = c.color.g, q.color[2] = c.color.b, q.color[3] = c.color.a;
    if (!tex) {
        q.kind = kSolid;
        std::fill(std::begin(q.clampBox), std::end(q.clampBox), 0.0f);
        return true;
    }
    const int cx0 = std::clamp(int(std::floor(sx)), 0, tex->width() - 1);
    const int cx1 = std::clamp(int(std::ceil(sx + sw)) - 1, cx0, tex->width() - 1);
    const int cy0 = std::clamp(int(std::floor(sy)), 0, tex->height() - 1);
    const int cy1 = std::clamp(int(std::ceil(sy + sh)) - 1, cy0, tex->height() - 1);
    q.clampBox[0] = float(cx0), q.clampBox[1] = float(cx1);
    q.clampBox[2] = float(cy0), q.clampBox[3] = float(cy1);
    // Nearest where every pixel centre lands on a texel centre (whole-texel copies, mirrored
    // copies); the bilinear weights would all be zero there.
    const bool onCentres = axis && near(std::fabs(m.a), 1, 1e-6) && near(std::fabs(m.d), 1, 1e-6) &&
                           nearInteger(m.a * 0.5 + m.tx - 0.5) &&
                           nearInteger(m.d * 0.5 + m.ty - 0.5);
    q.kind = onCentres ? kNearest : kBilinear;
    return true;
}

// Narrows an axis-aligned textured quad to the pixels whose samples can be other than clear, and
// finds the pixels it makes opaque, from what its texture's rows hold (Texture::rowSpans, or for
// a target this renderer drew, where it drew). Textures uploaded during this list are looked at
// from the next one on (a texture rewritten every frame is never scanned).
void GpuRenderer::State::trim(const DrawCommand& c, GlTexture& e, Part& part) {
    const Texture& t = *c.texture;
    const TexelBox src{int(part.q.clampBox[0]), int(part.q.clampBox[1]), int(part.q.clampBox[2]),
                       int(part.q.clampBox[3])};
    Band held;
    const Band* bands = nullptr;
    size_t count = 0;
    if (e.held) {
        // One band: the rows drawn and the one either side of them.
        const Box d = e.drawn;
        held = {std::max(src.r0, d.y0 - 1),
                std::min(src.r1, d.y1),
                std::max(src.c0, d.x0),
                std::min(src.c1, d.x1 - 1),
                1,
                0};
        bands = &held;
        count = d.empty() || held.r0 > held.r1 || held.c0 > held.c1 ? 0 : 1;
    } else {
        if (t.pixelSource() || e.uploadedInList == stats.lists) return;
        if (e.analysed != t.generation() || !(e.analysedSrc == src)) {
            bandsOf(t.rowSpans(), src, e.bands);
            e.analysed = t.generation(), e.analysedSrc = src;
        }
        bands = e.bands.data();
        count = e.bands.size();
    }
    const TexelMap& m = part.map;
    const Box box = part.box;
    auto pixels = [&](double u0, double u1, double v0, double v1) {
        Box b;
        coveredSpan(m.a, m.tx, std::max(u0, part.sx), std::min(u1, part.sx + part.sw), box.x0,
                    box.x1, b.x0, b.x1);
        coveredSpan(m.d, m.ty, std::max(v0, part.sy), std::min(v1, part.sy + part.sh), box.y0,
                    box.y1, b.y0, b.y1);
        return b;
    };
    const bool keeps = clearKeepsDestination(c.blend);
    const bool hides = c.blend == kBlendNormal && c.color.a == 255;
    if (!keeps && !hides) return;
    // Each band's pixels are those whose centres map into its rows, so the pieces do not
    // overlap; a pixel samples texels at most a texel and a half from its centre.
    const int firstStart = int(starts.size()), firstHide = int(this->hides.size());
    Box all;
    for (size_t k = 0; k < count; ++k) {
        const Band& b = bands[k];
        const Box piece = keeps ? pixels(b.c0 - 1, b.c1 + 2, b.r0, b.r1 + 1)
                                : pixels(-kOpen, kOpen, b.r0, b.r1 + 1);
        if (piece.empty()) continue;
        pushMerged(starts, firstStart, piece);
        all = unite(all, piece);
        if (!hides || b.o0 > b.o1) continue;
        // Nearest: the pixel's own texel; bilinear: both neighbours, but clamping keeps a
        // sample at the source's edge inside it.
        double u0 = b.o0, u1 = b.o1 + 1;
        if (part.q.kind == float(kBilinear)) {
            if (b.o0 > src.c0) u0 += 1;
            if (b.o1 < src.c1) u1 -= 1;
        }
        const Box o = intersect(pixels(u0, u1, b.r0, b.r1 + 1), piece);
        if (!o.empty()) pushMerged(this->hides, firstHide, o);
    }
    part.firstStart = firstStart, part.startCount = int(starts.size()) - firstStart;
    // Small occluders cost more to cut around than they save.
    this->hides.erase(std::remove_if(this->hides.begin() + firstHide, this->hides.end(),
                                     [](const Box& o) { return o.area() < kMinOccluderArea; }),
                      this->hides.end());
    part.firstHide = firstHide, part.hideCount = int(this->hides.size()) - firstHide;
    part.box = all;
}

// From the last part to the first: each axis-aligned part is cut into the pieces that no later
// occluder hides; other parts are dropped when one occluder hides all of them.
void GpuRenderer::State::hideCovered(int width, int height) {
    (void)width, (void)height;
    occluders.clear();
    pieces.clear();
    for (size_t k = parts.size(); k-- > 0;) {
        Part& p = parts[k];
        p.pieceFirst = int(pieces.size());
        p.pieceCount = 0;
        if (p.box.empty()) continue;
        bool hidden = false;
        if (p.axis) {
            if (p.startCount < 0)
                cut.assign(1, p.box);
            else
                cut.assign(starts.begin() + p.firstStart,
                           starts.begin() + p.firstStart + p.startCount);
            for (const Box& o : occluders) {
                if (intersect(o, p.box).empty()) continue;
                next.clear();
                for (const Box& b : cut) subtract(b, o, next);
                if (next.size() > kMaxPieces) continue; // too many pieces: not cut by this one
                cut.swap(next);
                if (cut.empty()) break;
            }
            pieces.insert(pieces.end(), cut.begin(), cut.end());
            p.pieceCount = int(cut.size());
            hidden = cut.empty();
        } else {
            for (const Box& o : occluders)
                if (o.contains(p.box)) hidden = true;
            if (!hidden) {
                pieces.push_back(p.box);
                p.pieceCount = 1;
            }
        }
        if (hidden) continue;
        for (int i = 0; i < p.hideCount; ++i) {
            const Box& o = hides[size_t(p.firstHide + i)];
            if (occluders.size() < kMaxOccluders) {
                occluders.push_back(o);
                continue;
            }
            // Full: the largest are kept (a background hides more than a row of buttons).
            auto smallest =
                std::min_element(occluders.begin(), occluders.end(),
                                 [](const Box& a, const Box& b) { return a.area() < b.area(); });
            if (smallest->area() < o.area()) *smallest = o;
        }
    }
}

// Runs the list; `drawn` bounds the pixels that may not be clear before it, the result those
// after it.
Box GpuRenderer::State::run(const DrawList& list, GLuint framebuffer, int width, int height,
                            Box drawn) {
    ++stats.lists;
    instances.clear();
    opOf.clear();
    ops.clear();
    parts.clear();
    starts.clear();
    hides.clear();
    const Box whole{0, 0, width, height};
    // A clear replaces every pixel: nothing before the last one shows.
    size_t start = 0;
    for (size_t i = list.commands.size(); i-- > 0;)
        if (list.commands[i].kind == DrawCommand::Kind::Clear) {
            start = i;
            break;
        }
    std::vector<Op> clears; // each before the part of its index (`first`)
    for (size_t i = start; i < list.commands.size(); ++i) {
        const DrawCommand& c = list.commands[i];
        if (c.kind == DrawCommand::Kind::Clear) {
            Op op;
            op.type = Op::Clear;
            op.color = c.color;
            op.first = int(parts.size());
            clears.push_back(op);
            drawn = c.color == Premul{0, 0, 0, 0} ? Box{} : whole;
            continue;
        }
        if (c.texture && c.texture->empty()) continue;
        if (clearKeepsDestination(c.blend) && c.color == Premul{0, 0, 0, 0}) continue;
        Part part;
        if (!addQuad(c, width, height, part)) continue;
        if (c.texture) {
            GlTexture* e = ensure(*c.texture, true);
            if (!e) continue;
            part.texture = e->texture;
            if (part.axis) trim(c, *e, part);
        } else if (part.axis && c.blend == kBlendNormal && c.color.a == 255 &&
                   part.box.area() >= kMinOccluderArea) {
            part.firstHide = int(hides.size()), part.hideCount = 1;
            hides.push_back(part.box);
        }
        if (part.box.empty()) continue;
        part.blend = c.blend;
        drawn = unite(drawn, part.box);
        parts.push_back(part);
    }
    hideCovered(width, height);

    size_t nextClear = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        while (nextClear < clears.size() && clears[nextClear].first <= int(k))
            ops.push_back(clears[nextClear++]);
        const Part& p = parts[k];
        if (p.pieceCount == 0) continue;
        // The latest batch it may join: one with its blend and texture (solid quads need none),
        // with nothing it overlaps drawn after it (pixels apart do not depend on their order).
        const GLuint name = p.texture;
        int into = -1;
        for (int o = int(ops.size()) - 1, seen = 0; o >= 0 && seen < kMergeLookback; --o, ++seen) {
            const Op& op = ops[size_t(o)];
            if (op.type == Op::Clear) break;
            if (op.blend == p.blend && (name == 0 || op.texture == 0 || op.texture == name)) {
                into = o;
                break;
            }
            if (!intersect(op.bounds, p.box).empty()) break;
        }
        if (into < 0) {
            Op op;
            op.texture = name;
            op.blend = p.blend;
            ops.push_back(op);
            into = int(ops.size()) - 1;
        }
        Op* last = &ops[size_t(into)];
        if (name) last->texture = name;
        last->bounds = unite(last->bounds, p.box);
        for (int i = 0; i < p.pieceCount; ++i) {
            Instance q = p.q;
            if (p.axis) {
                // Rasterised over exactly its pixels: corners on pixel corners.
                const Box& b = pieces[size_t(p.pieceFirst + i)];
                q.quad[0] = float(b.x0), q.quad[1] = float(b.y0);
                q.quad[2] = float(b.x1 - b.x0), q.quad[3] = 0;
                q.edgeY[0] = 0, q.edgeY[1] = float(b.y1 - b.y0);
                q.pixels[0] = float(b.x0), q.pixels[1] = float(b.x1);
                q.pixels[2] = float(b.y0), q.pixels[3] = float(b.y1);
                stats.pixels += uint64_t(b.area());
            } else {
                stats.pixels += uint64_t(
                    std::fabs(double(q.quad[2]) * q.edgeY[1] - double(q.quad[3]) * q.edgeY[0]));
            }
            instances.push_back(q);
            opOf.push_back(into);
            ++last->count;
        }
    }
    while (nextClear < clears.size()) ops.push_back(clears[nextClear++]);
    // Each batch's quads together, in the order they came.
    int first = 0;
    for (Op& op : ops) op.first = first, first += op.count;
    drawOrder.resize(instances.size());
    for (Op& op : ops) op.count = 0;
    for (size_t i = 0; i < instances.size(); ++i) {
        Op& op = ops[size_t(opOf[i])];
        drawOrder[size_t(op.first + op.count++)] = instances[i];
    }
    instances.swap(drawOrder);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const Program& program = programs[framebuffer == 0 ? 0 : 1];
    glUseProgram(program.name);
    glUniform2f(program.scale, 2.0f / float(width), 2.0f / float(height));
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Plain indexed triangles, each quad's data at its four vertices: a software GPU may set up
    // every instance of an instanced draw as a draw of its own.
    vertices.clear();
    for (const Instance& q : instances) vertices.insert(vertices.end(), 4, q);
    const size_t bytes = vertices.size() * sizeof(Instance);
    if (bytes > bufferBytes) {
        bufferBytes = std::max(bytes, bufferBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bufferBytes), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices.data());
    if (instances.size() > indexQuads) {
        // Indices of every quad of the buffer: a batch draws its range, the vertex arrays stay
        // where they are (changing them costs some drivers as much as a draw).
        indexQuads = std::max(instances.size(), indexQuads * 2);
        indices.clear();
        for (uint32_t k = 0; k < indexQuads; ++k)
            for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(4 * k + i);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    const GLsizei stride = sizeof(Instance);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, quad)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, edgeY)));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, mapU)));
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, mapV)));
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, origin)));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, cover)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, clampBox)));
    glVertexAttribPointer(7, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, kind)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, pixels)));
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    GLuint bound = ~0u;
    BlendFunc blend{};
    bool blendSet = false;
    for (const Op& op : ops) {
        if (op.type == Op::Clear) {
            const Premul& k = op.color;
            glClearColor(k.r / 255.0f, k.g / 255.0f, k.b / 255.0f, k.a / 255.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        if (op.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = op.texture);
        if (!blendSet || !(op.blend == blend)) {
            const GLenum s = glFactor(op.blend.src), d = glFactor(op.blend.dst);
            glBlendFuncSeparate(s, d, s, d);
            blend = op.blend, blendSet = true;
        }
        glDrawElements(GL_TRIANGLES, GLsizei(op.count) * 6, GL_UNSIGNED_INT,
                       at(size_t(op.first) * 6 * sizeof(uint32_t)));
        ++stats.draws;
        stats.quads += uint64_t(op.count);
    }
    glBindVertexArray(0);
    return drawn;
}

void GpuRenderer::State::fetchPixels(const Texture& texture, uint8_t* rgba) {
    auto it = textures.find(texture.id());
    if (it == textures.end() || lost || !it->second.framebuffer) return;
    GlTexture& e = it->second;
    glBindFramebuffer(GL_FRAMEBUFFER, e.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, e.width, e.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    e.held = nullptr;
    ++stats.readbacks;
}

// --- GpuRenderer ---------------------------------------------------------------------------------

GpuRenderer::GpuRenderer() : s_(std::make_unique<State>()) {}

std::unique_ptr<GpuRenderer> GpuRenderer::create(std::string& error) {
    std::unique_ptr<GpuRenderer> r(new GpuRenderer());
    if (!r->s_->makeObjects(error)) {
        r->s_->lost = true; // nothing of it to free beyond what makeObjects made
        return nullptr;
    }
    static const bool observing = [] {
        Texture::setDestroyObserver(textureDestroyed);
        return true;
    }();
    (void)observing;
    std::lock_guard<std::mutex> lock(registryLock());
    registry().push_back(r->s_.get());
    return r;
}

GpuRenderer::~GpuRenderer() {
    uninstall();
    {
        std::lock_guard<std::mutex> lock(registryLock());
        auto& r = registry();
        r.erase(std::remove(r.begin(), r.end(), s_.get()), r.end());
    }
    s_->freeDead();
    for (auto& [id, e] : s_->textures) {
        if (e.held) e.held->data(); // the pixels stay with the texture
        if (!s_->lost) {
            if (e.framebuffer) glDeleteFramebuffers(1, &e.framebuffer);
            glDeleteTextures(1, &e.texture);
        }
    }
    if (!s_->lost) {
        if (s_->buffer) glDeleteBuffers(1, &s_->buffer);
        if (s_->indexBuffer) glDeleteBuffers(1, &s_->indexBuffer);
        if (s_->vao) glDeleteVertexArrays(1, &s_->vao);
        for (const State::Program& p : s_->programs)
            if (p.name) glDeleteProgram(p.name);
    }
}

void GpuRenderer::drawFrame(const DrawList& list, int width, int height, unsigned framebuffer) {
    if (s_->lost || width <= 0 || height <= 0) return;
    s_->freeDead();
    ++s_->stats.frames;
    s_->run(list, framebuffer, width, height, {0, 0, width, height});
}

bool GpuRenderer::drawInto(const DrawList& list, Texture& target) {
    if (s_->lost || target.empty()) return false;
    s_->freeDead();
    // A list that starts by clearing replaces every pixel: memory's need not be uploaded.
    const bool clears =
        !list.commands.empty() && list.commands.front().kind == DrawCommand::Kind::Clear;
    const bool wasHeld = s_->textures.count(target.id()) && s_->textures[target.id()].held;
    State::GlTexture* e = s_->ensureTarget(target, !clears);
    if (!e) return false;
    // Where the target may hold other than clear pixels: what this renderer drew there, or,
    // when memory's pixels were the newest, their rows' bounds.
    Box drawn{0, 0, target.width(), target.height()};
    if (wasHeld && e->held) {
        drawn = e->drawn;
    } else if (!clears) {
        const TexelBox b =
            clearBounds(target.rowSpans(), {0, target.width() - 1, 0, target.height() - 1});
        drawn = b.empty() ? Box{} : Box{b.c0, b.r0, b.c1 + 1, b.r1 + 1};
    }
    e->drawn = s_->run(list, e->framebuffer, target.width(), target.height(), drawn);
    e->analysed = ~uint64_t(0);
    e->held = &target;
    e->generation = target.generation();
    target.setPixelSource(s_.get());
    return true;
}

void GpuRenderer::readBack(Texture& target) {
    if (target.pixelSource() == s_.get()) target.data();
}

Image GpuRenderer::readFramebuffer(int width, int height, unsigned framebuffer) {
    Image out;
    if (s_->lost || width <= 0 || height <= 0) return out;
    out.width = width, out.height = height;
    std::vector<uint8_t> rows(size_t(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    ++s_->stats.readbacks;
    out.rgba.resize(rows.size());
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&out.rgba[size_t(y) * stride], &rows[size_t(height - 1 - y) * stride], stride);
    return out;
}

void GpuRenderer::install() {
    installed = this;
    setRenderDevice([this](const DrawList& list, Texture& target) {
        if (!ready() || target.empty()) return false;
        // A list reading the texture it draws into is left to the compositor (a GPU cannot
        // sample the framebuffer texture it writes).
        for (const DrawCommand& c : list.commands)
            if (c.texture.get() == &target) return false;
        return drawInto(list, target);
    });
}

void GpuRenderer::uninstall() {
    if (installed != this) return;
    installed = nullptr;
    setRenderDevice(nullptr);
}

void GpuRenderer::contextLost() {
    if (s_->lost) return;
    s_->lost = true;
    s_->freeDead();
    int stale = 0;
    for (auto& [id, e] : s_->textures)
        if (e.held) {
            e.held->setPixelSource(nullptr);
            ++stale;
        }
    s_->textures.clear();
    s_->forgetObjects();
    logf("gpu",
         "context lost: drawing with the software compositor; %d render targets keep the "
         "pixels they last had in memory",
         stale);
}

bool GpuRenderer::contextRestored(std::string& error) {
    if (!s_->lost) return true;
    s_->freeDead();
    if (!s_->makeObjects(error)) {
        s_->forgetObjects();
        return false;
    }
    s_->lost = false;
    log("gpu", "context restored: drawing with the GPU renderer again");
    return true;
}

bool GpuRenderer::ready() const {
    return !s_->lost;
}

const std::string& GpuRenderer::description() const {
    return s_->description;
}

const GpuStats& GpuRenderer::stats() const {
    s_->stats.liveTextures = s_->textures.size();
    return s_->stats;
}

} // namespace engine
