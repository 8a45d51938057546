// Command preparation (which path draws a command, its texel map, clamp bounds and target box),
// what a command reads at each row, and the general path: bilinear at each pixel centre, any
// transform.
#include "engine/compositor_paths.h"

#include <algorithm>
#include <cmath>

namespace engine::ENGINE_COMPOSITOR_NS {

namespace {

bool near(double x, double y, double eps) {
    return std::fabs(x - y) <= eps;
}
// Within 1/512 of an integer: below what 8-bit filter weights can show.
bool nearInteger(double x) {
    return near(x, std::nearbyint(x), 1.0 / 512);
}

} // namespace

bool prepare(const DrawCommand& cmd, const Surface& target, Isa isa, Prepared& p) {
    p.isa = isa;
    p.args.func = cmd.blend;
    p.color = cmd.color;
    const Premul& k = cmd.color;
    p.args.color = u16x8{k.r, k.g, k.b, k.a, k.r, k.g, k.b, k.a};
    const bool keeps = clearKeepsDestination(cmd.blend);
    if (cmd.kind == DrawCommand::Kind::Clear) {
        p.path = Path::Clear;
        p.x0 = 0, p.x1 = target.width, p.y0 = 0, p.y1 = target.height;
        return true;
    }
    if (!texelMapOf(cmd, p.m)) return false;
    const Texture* tex = cmd.texture.get();
    double sx = 0, sy = 0, sw = 1, sh = 1;
    if (tex) {
        sx = cmd.src.origin.x, sy = cmd.src.origin.y;
        sw = cmd.src.size.width, sh = cmd.src.size.height;
    }
    p.uLo = sx, p.uHi = sx + sw, p.vLo = sy, p.vHi = sy + sh;

    // Target box of the quad, clipped (far-away quads, such as parked sprites, end here).
    Rect box = cmd.toTarget.apply(cmd.quad);
    auto edge = [](float v, int limit) { return int(std::clamp(double(v), -2.0, limit + 2.0)); };
    p.x0 = std::max(0, edge(std::floor(box.minX()), target.width) - 1);
    p.y0 = std::max(0, edge(std::floor(box.minY()), target.height) - 1);
    p.x1 = std::min(target.width, edge(std::ceil(box.maxX()), target.width) + 1);
    p.y1 = std::min(target.height, edge(std::ceil(box.maxY()), target.height) + 1);
    if (p.x0 >= p.x1 || p.y0 >= p.y1) return false;

    const TexelMap& m = p.m;
    bool axis = std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9;
    if (axis) {
        p.m.b = p.m.c = 0;
        int a0, a1, b0, b1;
        coveredSpan(m.a, m.tx, p.uLo, p.uHi, p.x0, p.x1, a0, a1);
        coveredSpan(m.d, m.ty, p.vLo, p.vHi, p.y0, p.y1, b0, b1);
        p.x0 = a0, p.x1 = a1, p.y0 = b0, p.y1 = b1;
        if (p.x0 >= p.x1 || p.y0 >= p.y1) return false;
    }

    // A clear colour changes nothing where clear pixels change nothing.
    if (keeps && k == Premul{0, 0, 0, 0}) return false;
    if (!tex) {
        p.path = Path::Solid;
        p.mode = modeFor(cmd.blend, cmd.color.a == 255);
        p.blend = blendFnFor<false>(p.mode, isa);
        return true;
    }
    p.tex = tex->data();
    p.texStride = size_t(tex->width()) * 4;
    p.cx0 = std::clamp(int(std::floor(sx)), 0, tex->width() - 1);
    p.cx1 = std::clamp(int(std::ceil(sx + sw)) - 1, p.cx0, tex->width() - 1);
    p.cy0 = std::clamp(int(std::floor(sy)), 0, tex->height() - 1);
    p.cy1 = std::clamp(int(std::ceil(sy + sh)) - 1, p.cy0, tex->height() - 1);
    p.mode = modeFor(cmd.blend, tex->isOpaque() && cmd.color.a == 255);
    p.blend =
        cmd.color == Premul{} ? blendFnFor<false>(p.mode, isa) : blendFnFor<true>(p.mode, isa);
    p.plainCopy = p.mode == Mode::Copy && cmd.color == Premul{};
    if (keeps) {
        p.spans = tex->rowSpans().data();
        bool any = false; // a texel that is not clear in the source rectangle
        for (int r = p.cy0; r <= p.cy1 && !any; ++r)
            any = p.spans[r].first <= p.cx1 && p.spans[r].last >= p.cx0;
        if (!any) return false;
    }

    if (!axis) {
        p.path = Path::Affine;
        return true;
    }
    if (p.cx0 == p.cx1 || p.cy0 == p.cy1) { // one texel wide or high: no pair to filter between
        p.path = Path::Affine;
        return true;
    }
    bool xUnit = near(m.a, 1, 1e-6) && nearInteger(m.tx);
    bool yUnit = near(std::fabs(m.d), 1, 1e-6) && nearInteger(m.d * 0.5 + m.ty - 0.5);
    if (xUnit) {
        p.colOffset = int(std::nearbyint(m.tx));
        p.x0 = std::max(p.x0, p.cx0 - p.colOffset);
        p.x1 = std::min(p.x1, p.cx1 + 1 - p.colOffset);
        p.path = yUnit ? Path::Direct : Path::Vertical;
        return p.x0 < p.x1;
    }
    if (near(m.a, -1, 1e-6) && nearInteger(m.tx)) {
        p.colOffset = int(std::nearbyint(m.tx)) - 1;
        p.x0 = std::max(p.x0, p.colOffset - p.cx1);
        p.x1 = std::min(p.x1, p.colOffset - p.cx0 + 1);
        p.path = Path::Mirrored;
        return p.x0 < p.x1;
    }
    if (near(m.a, 1, 1e-6)) {
        int64_t f = samplePoint(m.a * (p.x0 + 0.5) + m.tx - 0.5);
        p.colOffset = int(f >> 16) - p.x0;
        p.shiftWeight = weightOf(f);
        p.path = Path::Shifted;
        return true;
    }
    p.path = Path::Axis;
    p.columns.resize(size_t(p.x1 - p.x0), p.cx1);
    for (int x = p.x0; x < p.x1; ++x) {
        int64_t f = samplePoint(m.a * (x + 0.5) + m.tx - 0.5);
        int i0;
        uint32_t w;
        clampedPair(f, p.cx0, p.cx1, i0, w);
        p.columns.set(size_t(x - p.x0), i0, w);
    }
    return true;
}

namespace {

// Texel row pair and weight for the centre of target row y (Direct / Vertical / Shifted / Axis).
void rowPair(const Prepared& p, int y, int& r0, int& r1, uint32_t& w) {
    int64_t f = samplePoint(p.m.d * (y + 0.5) + p.m.ty - 0.5);
    int i = int(f >> 16);
    r0 = std::clamp(i, p.cy0, p.cy1);
    r1 = std::clamp(i + 1, p.cy0, p.cy1);
    w = weightOf(f);
}

// Columns [first, last] outside which the rows sampled (r0, and r1 when weighted) are clear;
// everything when clear texels are drawn. False: both rows are wholly clear.
bool liveColumns(const Prepared& p, int r0, int r1, uint32_t w, int& first, int& last) {
    if (!p.spans) {
        first = p.cx0, last = p.cx1;
        return true;
    }
    first = p.spans[r0].first, last = p.spans[r0].last;
    if (w != 0 && r1 != r0)
        first = std::min(first, p.spans[r1].first), last = std::max(last, p.spans[r1].last);
    return first <= last;
}

} // namespace

RowSource rowSource(const Prepared& p, int y) {
    RowSource s;
    s.y = y;
    switch (p.path) {
    case Path::Direct:
        s.r0 = s.r1 = directRow(p, y);
        break;
    case Path::Vertical:
    case Path::Mirrored:
    case Path::Shifted:
    case Path::Axis:
        rowPair(p, y, s.r0, s.r1, s.w);
        break;
    default: // the row is all the path needs
        return s;
    }
    liveColumns(p, s.r0, s.r1, s.w, s.first, s.last);
    return s;
}

// Pixels [x0, x1) of the target row at height yc whose centres map inside the covered region,
// for quads that are not axis-aligned.
void rotatedSpan(const Prepared& p, double yc, int& x0, int& x1) {
    int u0, u1;
    coveredSpan(p.m.a, p.m.c * yc + p.m.tx, p.uLo, p.uHi, p.x0, p.x1, u0, u1);
    coveredSpan(p.m.b, p.m.d * yc + p.m.ty, p.vLo, p.vHi, u0, u1, x0, x1);
}

namespace {

// The general path: bilinear at each pixel centre, any transform.
void rowAffine(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
               Scratch& scratch) {
    const TexelMap& m = p.m;
    double yc = src.y + 0.5;
    int x0, x1;
    rotatedSpan(p, yc, x0, x1);
    // Positions step from the row's first pixel, wherever the window starts, so that a pixel
    // comes out the same however its row is split.
    const double xc = x0 + 0.5;
    const int64_t du = std::llround(m.a * 65536.0), dv = std::llround(m.b * 65536.0);
    const int skip = std::max(0, win.x0 - x0);
    const int64_t fu = samplePoint(m.a * xc + m.c * yc + m.tx - 0.5) + skip * du;
    const int64_t fv = samplePoint(m.b * xc + m.d * yc + m.ty - 0.5) + skip * dv;
    x0 += skip, x1 = std::min(x1, win.x1);
    if (x0 >= x1) return;
    uint8_t* tmp = scratch.a.data();
    const int n = x1 - x0;
    if (p.cx0 < p.cx1 && p.cy0 < p.cy1) { // each pixel from a 2 x 2 block
        writeFiltered(tmp, n, [&](int k) {
            int iu, iv;
            uint32_t wx, wy;
            clampedPair(fu + k * du, p.cx0, p.cx1, iu, wx);
            clampedPair(fv + k * dv, p.cy0, p.cy1, iv, wy);
            const uint8_t* top = p.tex + p.texStride * size_t(iv) + size_t(iu) * 4;
            u16x8 s = sampleLerp(widen(load8(top)), widen(load8(top + p.texStride)),
                                 u16x8{} + uint16_t(wy));
            return dotPairs(pairChannels(s), pairWeights(wx)) >> (2 * kWeightBits);
        });
    } else { // one texel wide or high: the pair is one texel, so clamp each lookup
        for (int i = 0; i < n; ++i) {
            const int64_t u = fu + i * du, v = fv + i * dv;
            int iu = int(u >> 16), iv = int(v >> 16);
            int u0 = std::clamp(iu, p.cx0, p.cx1), u1 = std::clamp(iu + 1, p.cx0, p.cx1);
            int w0 = std::clamp(iv, p.cy0, p.cy1), w1 = std::clamp(iv + 1, p.cy0, p.cy1);
            const uint8_t* ra = p.tex + p.texStride * size_t(w0);
            const uint8_t* rb = p.tex + p.texStride * size_t(w1);
            const uint32_t wx = weightOf(u), wy = weightOf(v);
            for (int c = 0; c < 4; ++c) {
                uint32_t top = ra[u0 * 4 + c] * (kWeightOne - wx) + ra[u1 * 4 + c] * wx;
                uint32_t bot = rb[u0 * 4 + c] * (kWeightOne - wx) + rb[u1 * 4 + c] * wx;
                tmp[size_t(i) * 4 + c] =
                    uint8_t((top * (kWeightOne - wy) + bot * wy) >> (2 * kWeightBits));
            }
        }
    }
    p.blend(row + size_t(x0) * 4, tmp, n, p.args);
}

} // namespace

RowFn rowFnFor(Path path) {
    switch (path) {
    case Path::Clear:
        return rowClear;
    case Path::Solid:
        return rowSolid;
    case Path::Direct:
        return rowDirect;
    case Path::Vertical:
        return rowVertical;
    case Path::Mirrored:
        return rowMirrored;
    case Path::Shifted:
        return rowShifted;
    case Path::Axis:
        return rowAxis;
    case Path::Affine:
        return rowAffine;
    }
    return rowAffine;
}

} // namespace engine::ENGINE_COMPOSITOR_NS
