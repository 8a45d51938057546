/*
 * Computes distances to polygons and stars, composites and exports canvases, and makes repeatable
 * noise. A fill asks range() which pixels a shape's box touches, evaluates the distance at each
 * pixel centre and blends by coverage. Pixels stay premultiplied floats through draw() and
 * drawScaled(); rgba8() divides the alpha out again. World y points up while rows run down, so row
 * computations subtract from origin_.y + h_.
 */
#include "tools/assetgen/raster.h"

namespace assetgen {

// Keeps the smallest squared distance to any edge and takes one root at the end. The sign flips
// for each edge crossed by a horizontal ray, so an odd count means inside. Needs at least one
// point.
float Polygon::operator()(Vec p) const {
    float d = dot(p - v[0], p - v[0]);
    float sign = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec e = v[j] - v[i], w = p - v[i];
        // The lower bound on the divisor covers repeated points, whose edge has zero length.
        const Vec b = w - e * clamp01(dot(w, e) / std::max(dot(e, e), 1e-9f));
        d = std::min(d, dot(b, b));
        // One end of the edge counts and the other does not, so a ray through a shared vertex is
        // not counted twice.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

// Without points the box stays inverted, which range() turns into an empty pixel range.
Box Polygon::bounds() const {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec p : v) b = unite(b, Box{p.x, p.y, p.x, p.y});
    return b;
}

std::vector<Vec> starPoints(Vec c, float outer, float inner, int n, float deg) {
    std::vector<Vec> pts;
    for (int i = 0; i < 2 * n; ++i) {
        const float r = i % 2 ? inner : outer;
        pts.push_back(c + rotateCw(Vec{0, r}, deg + 180.0f * i / n));
    }
    return pts;
}

std::vector<Vec> regularPoints(Vec c, float r, int n, float deg) {
    std::vector<Vec> pts;
    for (int i = 0; i < n; ++i) pts.push_back(c + rotateCw(Vec{0, r}, deg + 360.0f * i / n));
    return pts;
}

float starDistance(Vec p, float r, int n, float m) {
    const float an = geo::kPi / n, en = geo::kPi / m;
    const Vec acs{std::cos(an), std::sin(an)}, ecs{std::cos(en), std::sin(en)};
    // Folds the angle, measured from straight up, into one sector. For n = 5 a sector spans 72
    // degrees; the tip (0, r) folds to -36 degrees, equals acs * r and gives distance 0.
    float bn = std::fmod(std::atan2(p.x, p.y), 2 * an);
    // fmod keeps the sign of its input, so angles left of the axis need lifting.
    if (bn < 0) bn += 2 * an;
    bn -= an;
    Vec q = Vec{std::cos(bn), std::abs(std::sin(bn))} * length(p);
    q = q - acs * r;
    q = q + ecs * std::clamp(-dot(q, ecs), 0.0f, r * acs.y / ecs.y);
    return length(q) * (q.x < 0 ? -1.0f : 1.0f);
}

Canvas::Canvas(Size size, Vec origin)
    : w_(size.w), h_(size.h), origin_(origin), px_(size_t(size.w) * size.h * 4, 0.0f) {}

void Canvas::range(Box b, int& i0, int& j0, int& i1, int& j1) const {
    // The ranges are half-open. The top of the box, y1, gives the first row.
    i0 = std::max(0, int(std::floor(b.x0 - origin_.x)));
    i1 = std::min(w_, int(std::ceil(b.x1 - origin_.x)) + 1);
    j0 = std::max(0, int(std::floor(origin_.y + h_ - b.y1)));
    j1 = std::min(h_, int(std::ceil(origin_.y + h_ - b.y0)) + 1);
    if (i1 < i0) i1 = i0;
    if (j1 < j0) j1 = j0;
}

std::vector<uint8_t> Canvas::rgba8() const {
    std::vector<uint8_t> out(size_t(w_) * h_ * 4);
    for (size_t k = 0; k < size_t(w_) * h_; ++k) {
        const float* s = &px_[k * 4];
        const float a = clamp01(s[3]);
        uint8_t* d = &out[k * 4];
        d[3] = uint8_t(std::lround(a * 255));
        // Tested after rounding, so alpha too faint for 8 bits never reaches the division below.
        if (d[3] == 0) {
            d[0] = d[1] = d[2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::lround(clamp01(s[c] / a) * 255));
    }
    return out;
}

float Canvas::alphaAt(Vec p) const {
    const int i = int(std::floor(p.x - origin_.x)), j = int(std::floor(origin_.y + h_ - p.y));
    if (i < 0 || j < 0 || i >= w_ || j >= h_) return 0;
    return pixel(i, j)[3];
}

// Snaps to whole pixels, without filtering. A 1024-high source at y = 0 on a 1280-high canvas with
// origin y -128 starts at row 1152 - 1024 = 128.
void Canvas::draw(const Canvas& src, Vec at, float opacity) {
    const int di = int(std::lround(at.x - origin_.x));
    const int dj = int(std::lround(origin_.y + h_ - (at.y + src.h_)));
    for (int j = 0; j < src.h_; ++j) {
        const int y = dj + j;
        if (y < 0 || y >= h_) continue;
        for (int i = 0; i < src.w_; ++i) {
            const int x = di + i;
            if (x < 0 || x >= w_) continue;
            const float* s = src.pixel(i, j);
            float* d = pixel(x, y);
            const float a = s[3] * opacity;
            for (int c = 0; c < 3; ++c) d[c] = s[c] * opacity + d[c] * (1 - a);
            d[3] = a + d[3] * (1 - a);
        }
    }
}

void Canvas::drawScaled(const Canvas& src, Vec centre, float scale, float opacity) {
    const float hw = src.w_ * scale / 2, hh = src.h_ * scale / 2;
    int i0, j0, i1, j1;
    range(boxAround(centre, hw, hh), i0, j0, i1, j1);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            const Vec p = pixelCentre(i, j);
            // source pixel coordinates (top-first rows), sampled at pixel centres
            const float u = (p.x - centre.x) / scale + src.w_ / 2.0f - 0.5f;
            const float v = src.h_ / 2.0f - (p.y - centre.y) / scale - 0.5f;
            const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
            const float fx = u - x0, fy = v - y0;
            // Source pixels are premultiplied already, so a plain weighted sum is correct.
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const int x = x0 + (k & 1), y = y0 + (k >> 1);
                if (x < 0 || y < 0 || x >= src.w_ || y >= src.h_) continue;
                const float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
                const float* s = src.pixel(x, y);
                for (int c = 0; c < 4; ++c) acc[c] += w * s[c];
            }
            float* d = pixel(i, j);
            const float a = acc[3] * opacity;
            for (int c = 0; c < 3; ++c) d[c] = acc[c] * opacity + d[c] * (1 - a);
            d[3] = a + d[3] * (1 - a);
        }
}

float hashNoise(int x, int y, uint32_t seed) {
    // Unsigned arithmetic makes negative coordinates and overflow wrap predictably.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / 16777215.0f;
}

float valueNoise(Vec p, float cell, uint32_t seed) {
    const float x = p.x / cell, y = p.y / cell;
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    // Smoothing the fractions flattens the slope at cell borders, hiding the grid.
    const float fx = smoothstep(0, 1, x - xi), fy = smoothstep(0, 1, y - yi);
    const float a = hashNoise(xi, yi, seed), b = hashNoise(xi + 1, yi, seed);
    const float c = hashNoise(xi, yi + 1, seed), d = hashNoise(xi + 1, yi + 1, seed);
    return mix(mix(a, b, fx), mix(c, d, fx), fy);
}

uint64_t seedOf(const std::string& name) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    // unsigned char keeps the seed independent of whether char is signed.
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h;
}

} // namespace assetgen
