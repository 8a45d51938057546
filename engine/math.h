// Plain 2D math: points, sizes, rectangles, affine transforms and colours.
// Design coordinates have the origin at the bottom left and y pointing up; a positive
// rotation turns clockwise on screen. Rectangle tests are inclusive on every edge.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
inline float degToRad(float deg) {
    return deg * kPi / 180.0f;
}
inline float radToDeg(float rad) {
    return rad * 180.0f / kPi;
}
// Clamps to [0, 1]; NaN gives 0.
inline float clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
}
// A [0, 1] channel as a rounded byte (clamped first).
inline uint8_t unitToByte(float v) {
    return uint8_t(std::lround(clamp01(v) * 255.0f));
}

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(Vec2 o) const { return (*this - o).length(); }
    Vec2 normalized() const {
        float l = length();
        return l > 0 ? Vec2{x / l, y / l} : Vec2{};
    }
    // Component-wise product, for per-axis scales.
    constexpr Vec2 scaled(Vec2 s) const { return {x * s.x, y * s.y}; }
};
inline constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
    constexpr Vec2 toVec2() const { return {width, height}; }
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr bool operator==(const Rect&) const = default;

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width * 0.5f; }
    constexpr float midY() const { return origin.y + size.height * 0.5f; }
    constexpr Vec2 center() const { return {midX(), midY()}; }

    // Inclusive: a point on an edge is inside.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Inclusive: rectangles that touch overlap.
    constexpr bool intersectsRect(const Rect& r) const {
        return !(r.minX() > maxX() || r.maxX() < minX() || r.minY() > maxY() || r.maxY() < minY());
    }
    // True when the point of the rectangle closest to the centre lies within the radius.
    constexpr bool intersectsCircle(Vec2 c, float radius) const {
        float nx = std::clamp(c.x, minX(), maxX());
        float ny = std::clamp(c.y, minY(), maxY());
        float dx = c.x - nx, dy = c.y - ny;
        return dx * dx + dy * dy <= radius * radius;
    }
    // Smallest rectangle holding both.
    Rect unionWith(const Rect& r) const {
        float x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        float x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine identity() { return {}; }
    static constexpr Affine translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr Affine translation(Vec2 v) { return translation(v.x, v.y); }
    static constexpr Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Clockwise on screen (y up) by the given degrees.
    static Affine rotation(float degrees) {
        float r = degToRad(degrees);
        float cs = std::cos(r), sn = std::sin(r);
        return {cs, -sn, sn, cs, 0, 0};
    }

    // (this * o): applies o first, then this.
    constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Applies the linear part only (no translation), for directions and deltas.
    constexpr Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // Axis-aligned box around the transformed rectangle.
    Rect apply(const Rect& r) const {
        Vec2 p0 = apply(r.origin), p1 = apply(Vec2{r.maxX(), r.minY()});
        Vec2 p2 = apply(Vec2{r.minX(), r.maxY()}), p3 = apply(Vec2{r.maxX(), r.maxY()});
        float x0 = std::min({p0.x, p1.x, p2.x, p3.x}), x1 = std::max({p0.x, p1.x, p2.x, p3.x});
        float y0 = std::min({p0.y, p1.y, p2.y, p3.y}), y1 = std::max({p0.y, p1.y, p2.y, p3.y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
    constexpr float determinant() const { return a * d - b * c; }
    // Inverse; a singular transform (scale 0) inverts to identity-free zero, mapping all to origin.
    constexpr Affine inverted() const {
        float det = determinant();
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        float id = 1.0f / det;
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    constexpr bool operator==(const Affine&) const = default;
};

// RGB colour of three bytes (tints, label colours).
struct Color3 {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3&) const = default;
};

// RGBA colour of four bytes, straight (not premultiplied) alpha.
struct Color4 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color4&) const = default;
};

} // namespace engine
