// Small raster toolkit of the asset generator: a float canvas, shapes as signed distance
// functions (negative inside) composed at compile time, paints, and anti-aliased filling.
//
// A canvas covers a rectangle of "world" units (usually design units of the screen the picture
// is placed on): pixel (i, j) of a w x h canvas whose lower left corner is at `origin` has its
// centre at (origin.x + i + 0.5, origin.y + h - j - 0.5). So pictures can be drawn straight in the
// coordinates the game places them in.
#pragma once

#include "tools/assetgen/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

using geo::Size;
using geo::Vec;

inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s};
}
inline float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(Vec a) {
    return std::sqrt(dot(a, a));
}
inline Vec rotateCw(Vec v, float deg) {
    const float a = deg * geo::kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}
inline float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float mix(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Straight (not premultiplied) colour, channels 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
constexpr Color hex(uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
inline Color withAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}
inline Color mix(Color a, Color b, float t) {
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}
inline Color lighten(Color c, float t) {
    return mix(c, Color{1, 1, 1, c.a}, t);
}
inline Color darken(Color c, float t) {
    return mix(c, Color{0, 0, 0, c.a}, t);
}

// One palette for the whole pack.
namespace pal {
constexpr Color ink = hex(0x6b3a5b); // outlines
constexpr Color inkSoft = hex(0x9a6a8a);
constexpr Color white = hex(0xffffff);
constexpr Color cream = hex(0xfff4e3);
constexpr Color pink = hex(0xff7eb3);
constexpr Color pinkLight = hex(0xffc6dd);
constexpr Color pinkPale = hex(0xffe6f0);
constexpr Color pinkDeep = hex(0xe0508e);
constexpr Color lavender = hex(0xb8a1e8);
constexpr Color lavenderLight = hex(0xe6dcfb);
constexpr Color mint = hex(0x7fd6c2);
constexpr Color mintLight = hex(0xd2f2e9);
constexpr Color aqua = hex(0x7cc8f2);
constexpr Color aquaLight = hex(0xd6effc);
constexpr Color yellow = hex(0xffd66b);
constexpr Color gold = hex(0xf4b942);
constexpr Color peach = hex(0xffb48a);
constexpr Color skin = hex(0xffd7bf);
constexpr Color skinShade = hex(0xefad8c);
constexpr Color nail = hex(0xffd3dc);
constexpr Color green = hex(0x6cc070);
constexpr Color red = hex(0xf2646e);
constexpr Color grey = hex(0xb9aebd);
} // namespace pal

// Axis-aligned box in world units.
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline Box unite(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
inline Box grow(Box a, float d) {
    return {a.x0 - d, a.y0 - d, a.x1 + d, a.y1 + d};
}
inline Box boxAround(Vec c, float rx, float ry) {
    return {c.x - rx, c.y - ry, c.x + rx, c.y + ry};
}

// A shape: signed distance `f(p)` (world units, negative inside) and a box that holds it.
template <class F> struct Shape {
    F f;
    Box box;
    float operator()(Vec p) const { return f(p); }
};
template <class F> Shape<F> shape(F f, Box box) {
    return {f, box};
}

// --- primitives
inline auto circle(Vec c, float r) {
    return shape([=](Vec p) { return length(p - c) - r; }, boxAround(c, r, r));
}
// Ellipse turned clockwise by deg (approximate distance, exact on the axes).
inline auto ellipse(Vec c, float rx, float ry, float deg = 0) {
    const float m = std::max(rx, ry);
    return shape(
        [=](Vec p) {
            const Vec q = rotateCw(p - c, -deg);
            const Vec n{q.x / rx, q.y / ry};
            const float k = length(n);
            if (k < 1e-6f) return -std::min(rx, ry);
            const Vec g{n.x / rx, n.y / ry};
            return (k - 1) * k / std::max(length(g), 1e-6f);
        },
        boxAround(c, m, m));
}
// Rounded box with half size `half`, corner radius `round`, turned clockwise by deg.
inline auto roundBox(Vec c, Vec half, float round, float deg = 0) {
    const float m = length(half);
    return shape(
        [=](Vec p) {
            Vec q = rotateCw(p - c, -deg);
            q = {std::abs(q.x) - half.x + round, std::abs(q.y) - half.y + round};
            const Vec o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
            return length(o) + std::min(std::max(q.x, q.y), 0.0f) - round;
        },
        deg == 0 ? boxAround(c, half.x, half.y) : boxAround(c, m, m));
}
inline auto capsule(Vec a, Vec b, float r) {
    return shape(
        [=](Vec p) {
            const Vec pa = p - a, ba = b - a;
            const float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
            return length(pa - ba * h) - r;
        },
        grow(Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
             r));
}
// Capsule whose radius runs from ra at a to rb at b.
inline auto cone(Vec a, Vec b, float ra, float rb) {
    const float r = std::max(ra, rb);
    return shape(
        [=](Vec p) {
            const Vec pa = p - a, ba = b - a;
            const float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
            return length(pa - ba * h) - mix(ra, rb, h);
        },
        grow(Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
             r));
}

// Closed polygon (exact distance).
struct Polygon {
    std::vector<Vec> v;
    float operator()(Vec p) const;
    Box bounds() const;
};
inline auto polygon(std::vector<Vec> points) {
    Polygon poly{std::move(points)};
    const Box b = poly.bounds();
    return shape([poly](Vec p) { return poly(p); }, b);
}
// Regular star with n points, turned clockwise by deg (0: a point straight up).
std::vector<Vec> starPoints(Vec c, float outer, float inner, int n, float deg = 0);
std::vector<Vec> regularPoints(Vec c, float r, int n, float deg = 0);
// Star with n points of radius r; m in [2, n] sets how deep the points are cut. Points up.
float starDistance(Vec p, float r, int n, float m);
inline auto star(Vec c, float r, int n = 5, float m = 2.4f, float deg = 0) {
    return shape([=](Vec p) { return starDistance(rotateCw(p - c, -deg), r, n, m); },
                 boxAround(c, r, r));
}
// Heart centred at c, about `size` wide and high.
inline auto heart(Vec c, float size, float deg = 0) {
    return shape(
        [=](Vec p) {
            Vec q = rotateCw(p - c, -deg) * (1.0f / size);
            q.y += 0.5f; // the shape below spans y 0..1
            q.x = std::abs(q.x);
            float d;
            if (q.y + q.x > 1.0f) {
                d = length(q - Vec{0.25f, 0.75f}) - 0.35355339f;
            } else {
                const Vec a = q - Vec{0, 1};
                const float t = std::max(q.x + q.y, 0.0f) * 0.5f;
                const Vec b = q - Vec{t, t};
                d = std::sqrt(std::min(dot(a, a), dot(b, b))) * (q.x - q.y < 0 ? -1.0f : 1.0f);
            }
            return d * size;
        },
        boxAround(c, size * 0.75f, size * 0.75f));
}

// --- combinators
template <class A, class B> auto unite(A a, B b) {
    return shape([=](Vec p) { return std::min(a(p), b(p)); }, unite(a.box, b.box));
}
template <class A, class B> auto smoothUnite(A a, B b, float k) {
    return shape(
        [=](Vec p) {
            const float da = a(p), db = b(p);
            const float h = clamp01(0.5f + 0.5f * (db - da) / k);
            return mix(db, da, h) - k * h * (1 - h);
        },
        grow(unite(a.box, b.box), k));
}
template <class A, class B> auto subtract(A a, B b) {
    return shape([=](Vec p) { return std::max(a(p), -b(p)); }, a.box);
}
template <class A, class B> auto intersect(A a, B b) {
    return shape([=](Vec p) { return std::max(a(p), b(p)); }, a.box);
}
// Band of width w centred on the outline.
template <class A> auto outline(A a, float w) {
    return shape([=](Vec p) { return std::abs(a(p)) - w / 2; }, grow(a.box, w / 2));
}
template <class A> auto inflate(A a, float d) {
    return shape([=](Vec p) { return a(p) - d; }, grow(a.box, std::max(d, 0.0f)));
}
template <class A> auto moved(A a, Vec by) {
    return shape([=](Vec p) { return a(p - by); },
                 Box{a.box.x0 + by.x, a.box.y0 + by.y, a.box.x1 + by.x, a.box.y1 + by.y});
}
// Shape drawn in local units, placed by pos/scale/rotation (clockwise) like a scene node.
template <class A> auto placed(A a, Vec pos, float scale, float deg) {
    const Vec corners[4] = {
        {a.box.x0, a.box.y0}, {a.box.x1, a.box.y0}, {a.box.x0, a.box.y1}, {a.box.x1, a.box.y1}};
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec c : corners) {
        const Vec w = pos + rotateCw(c, deg) * scale;
        b = unite(b, Box{w.x, w.y, w.x, w.y});
    }
    return shape([=](Vec p) { return a(rotateCw(p - pos, -deg) * (1 / scale)) * scale; }, b);
}

// --- paints: Vec -> Color
struct Solid {
    Color c;
    Color operator()(Vec) const { return c; }
};
struct Linear {
    Vec p0, p1;
    Color c0, c1;
    Color operator()(Vec p) const {
        const Vec d = p1 - p0;
        return mix(c0, c1, clamp01(dot(p - p0, d) / std::max(dot(d, d), 1e-6f)));
    }
};
struct Radial {
    Vec c;
    float r;
    Color c0, c1;
    Color operator()(Vec p) const { return mix(c0, c1, clamp01(length(p - c) / r)); }
};
inline Linear vertical(float y0, Color bottom, float y1, Color top) {
    return {{0, y0}, {0, y1}, bottom, top};
}

// --- canvas
class Canvas {
public:
    Canvas(Size size, Vec origin = {0, 0});
    int width() const { return w_; }
    int height() const { return h_; }
    Vec origin() const { return origin_; }
    Vec pixelCentre(int i, int j) const {
        return {origin_.x + i + 0.5f, origin_.y + h_ - j - 0.5f};
    }
    // Premultiplied RGBA, top row first.
    float* pixel(int i, int j) { return &px_[(size_t(j) * w_ + i) * 4]; }
    const float* pixel(int i, int j) const { return &px_[(size_t(j) * w_ + i) * 4]; }
    // Source-over of a straight colour with extra coverage.
    void blend(int i, int j, Color c, float coverage) {
        const float a = c.a * coverage;
        if (a <= 0) return;
        float* d = pixel(i, j);
        d[0] = c.r * a + d[0] * (1 - a);
        d[1] = c.g * a + d[1] * (1 - a);
        d[2] = c.b * a + d[2] * (1 - a);
        d[3] = a + d[3] * (1 - a);
    }
    // Pixel range of a world box, clipped to the canvas.
    void range(Box b, int& i0, int& j0, int& i1, int& j1) const;
    // Straight RGBA8, top row first.
    std::vector<uint8_t> rgba8() const;
    // Alpha of the world point (nearest pixel), 0 outside.
    float alphaAt(Vec p) const;

    // Draws `src` (another canvas) with its lower left corner at world point `at`.
    void draw(const Canvas& src, Vec at, float opacity = 1);
    // Draws `src` shrunk or grown by `scale`, centred on world point `centre` (bilinear).
    void drawScaled(const Canvas& src, Vec centre, float scale, float opacity = 1);
    // Multiplies every pixel's alpha by `mask` coverage (keeps only what lies inside).
    template <class S> void clip(const S& s, float aa = 1);

private:
    int w_, h_;
    Vec origin_;
    std::vector<float> px_;
};

// Fills shape s with paint, edge softened over aa world units (1 = crisp anti-aliasing).
template <class S, class P> void fill(Canvas& cv, const S& s, const P& paint, float aa = 1) {
    int i0, j0, i1, j1;
    cv.range(grow(s.box, aa), i0, j0, i1, j1);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            const Vec p = cv.pixelCentre(i, j);
            const float d = s(p);
            if (d >= aa * 0.5f) continue;
            cv.blend(i, j, paint(p), clamp01(0.5f - d / aa));
        }
}
template <class S> void fill(Canvas& cv, const S& s, Color c, float aa = 1) {
    fill(cv, s, Solid{c}, aa);
}
template <class S> void stroke(Canvas& cv, const S& s, float width, Color c, float aa = 1) {
    fill(cv, outline(s, width), Solid{c}, aa);
}
// The common look: a soft drop shadow, the fill, and an ink outline.
template <class S, class P>
void filled(Canvas& cv, const S& s, const P& paint, float line = 3, Color ink = pal::ink,
            bool shadow = true) {
    if (shadow) fill(cv, moved(s, Vec{0, -line * 1.5f}), withAlpha(ink, 0.25f), line * 2);
    fill(cv, s, paint);
    if (line > 0) fill(cv, outline(s, line), Solid{ink});
}
template <class S>
void filled(Canvas& cv, const S& s, Color c, float line = 3, Color ink = pal::ink,
            bool shadow = true) {
    filled(cv, s, Solid{c}, line, ink, shadow);
}

template <class S> void Canvas::clip(const S& s, float aa) {
    for (int j = 0; j < h_; ++j)
        for (int i = 0; i < w_; ++i) {
            const float k = clamp01(0.5f - s(pixelCentre(i, j)) / aa);
            float* d = pixel(i, j);
            for (int c = 0; c < 4; ++c) d[c] *= k;
        }
}

// Deterministic value noise in [0, 1].
float hashNoise(int x, int y, uint32_t seed);
float valueNoise(Vec p, float cell, uint32_t seed);

// Small deterministic random source for layouts (splitmix64).
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next() {
        uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    float uniform(float lo = 0, float hi = 1) {
        return lo + (hi - lo) * float(next() >> 40) / 16777216.0f;
    }
};
uint64_t seedOf(const std::string& name);

} // namespace assetgen
