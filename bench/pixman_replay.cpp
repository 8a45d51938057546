// The peer's side of the comparisons in replay_bench.cpp and render_bench.cpp: a display list
// drawn with pixman, on pixman's fastest path for the same picture (pixman_replay.h lists what
// it is given). It measures nothing itself: the benchmarks time it beside our compositor. Its
// target is a fair peer: the same picture as ours (within a few levels per channel, the diffs
// the benchmarks print) on the path pixman runs fastest.
#include "bench/pixman_replay.h"

#ifdef NAILSPA_HAVE_PIXMAN
#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Pixels p in [0, limit) whose centres map into [lo, hi) by t = k * (p + 0.5) + o.
void coveredSpan(double k, double o, double lo, double hi, int limit, int& p0, int& p1) {
    // The division below can land one pixel off through rounding, so this exact half-open test
    // settles both ends. Two quads sharing an edge then never both claim a pixel.
    auto inside = [&](int p) {
        double t = k * (p + 0.5) + o;
        return t >= lo && t < hi;
    };
    // With k = -1, o = 4 and texels [0, 2), the ends come out as 3.5 and 1.5; swapped and rounded
    // they give pixels 2 and 3, whose centres map to 1.5 and 0.5.
    double e0 = (lo - o) / k - 0.5, e1 = (hi - o) / k - 0.5;
    if (e0 > e1) std::swap(e0, e1);
    // Clamped while still double, because converting an out-of-range double to int is undefined.
    int s = int(std::clamp(std::ceil(e0), -1.0, double(limit) + 1));
    int e = int(std::clamp(std::floor(e1), -1.0, double(limit) + 1)) + 1;
    s = std::clamp(s, 0, limit), e = std::clamp(e, 0, limit);
    while (s > 0 && inside(s - 1)) --s;
    while (s < e && !inside(s)) ++s;
    while (e < limit && inside(e)) ++e;
    while (e > s && !inside(e - 1)) --e;
    p0 = s, p1 = std::max(s, e);
}

// Tolerates rounding left by the matrix products: 3.001 counts as whole, 3.01 does not.
bool whole(double v) {
    return std::fabs(v - std::nearbyint(v)) < 1.0 / 512;
}

// Our RGBA bytes are pixman's a8r8g8b8 read as B, G, R, A: red and blue trade places.
pixman_color_t pixmanColor(Premul c) {
    // Multiplying by 257 spreads 8 bits over 16 exactly: 255 becomes 65535 and 128 becomes 0x8080.
    return {uint16_t(c.b * 257), uint16_t(c.g * 257), uint16_t(c.r * 257), uint16_t(c.a * 257)};
}

// The x offset that draws a mirrored copy (cw texels wide) of the source with x scale -a where
// the source was drawn with scale a and offset tx (sub-image texels). pixman's bilinear weight
// is a position's fraction truncated to 1/128, which does not mirror (at the mirrored position
// the other texel's weight is the truncated one), so the copy is sampled at the mirror of each
// position truncated: the same weights on the same texels, the same bytes. That is an offset
// where the scale is a whole number of weight steps (every mirrored quad of the frames, at 1x
// and 2x); elsewhere the weights may differ by one step.
double mirroredOffset(double a, double tx, int cw) {
    constexpr int64_t kOne = pixman_fixed_1, kStep = kOne >> 7; // 1/128
    const int64_t af = pixman_double_to_fixed(a), tf = pixman_double_to_fixed(tx);
    if (af % kStep != 0) return cw - tx;
    // Pixel x's position, less half a texel for the filter: af * x + p0; the copy's is
    // (cw - 1) - truncated(af * x + p0) = -af * x + (cw - 1) - truncated(p0).
    const int64_t p0 = af / 2 + tf - kOne / 2;
    const int64_t truncated = p0 & ~(kStep - 1);
    return double((cw - 1) * kOne - truncated + af / 2 + kOne / 2) / double(kOne);
}

enum class Op { Over, OutReverse, OutReverseByColour, Add, Unsupported };

Op opFor(BlendFunc bf) {
    using F = BlendFactor;
    if (bf == kBlendNormal) return Op::Over;
    if (bf == kBlendEraseAlpha) return Op::OutReverse;
    if (bf == kBlendEraseColor) return Op::OutReverseByColour;
    if (bf.src == F::One && bf.dst == F::One) return Op::Add;
    return Op::Unsupported;
}

} // namespace

PixmanReplay::~PixmanReplay() {
    for (auto& [k, img] : sources_) pixman_image_unref(img);
    if (scratch_) pixman_image_unref(scratch_);
}

pixman_image_t* PixmanReplay::source(const Texture* t, int x, int y, int w, int h, bool mirrored,
                                     bool opaque) {
    const Key key{t, x, y, w, h, mirrored, opaque};
    pixman_image_t*& img = sources_[key];
    if (img) return img;
    const pixman_format_code_t format = opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
    opaqueSources += opaque;
    auto* first =
        reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(t->data())) + size_t(y) * t->width() + x;
    if (!mirrored) {
        img = pixman_image_create_bits(format, w, h, first, t->width() * 4);
        return img;
    }
    std::vector<uint32_t>& copy = copies_[key];
    copy.resize(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        std::reverse_copy(first + size_t(r) * t->width(), first + size_t(r) * t->width() + w,
                          copy.begin() + long(r) * w);
    ++mirroredCopies, copyBytes += copy.size() * 4;
    img = pixman_image_create_bits(format, w, h, copy.data(), w * 4);
    return img;
}

pixman_image_t* PixmanReplay::scratch(int w, int h) {
    // Each side grows separately and never shrinks: 100 x 20 followed by 50 x 60 gives 100 x 60.
    // The image has to be made anew because assign may move the pixels.
    if (!scratch_ || w > scratchW_ || h > scratchH_) {
        if (scratch_) pixman_image_unref(scratch_);
        scratchW_ = std::max(w, scratchW_), scratchH_ = std::max(h, scratchH_);
        scratchPixels_.assign(size_t(scratchW_) * scratchH_, 0);
        scratch_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, scratchW_, scratchH_,
                                            scratchPixels_.data(), scratchW_ * 4);
    }
    return scratch_;
}

void PixmanReplay::run(const DrawList& list, uint8_t* pixels, int width, int height) {
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
                                                   reinterpret_cast<uint32_t*>(pixels), width * 4);
    pixman_color_t white{0xffff, 0xffff, 0xffff, 0xffff};
    for (const DrawCommand& c : list.commands) {
        if (c.kind == DrawCommand::Kind::Clear) {
            pixman_color_t col = pixmanColor(c.color);
            pixman_box32_t box{0, 0, width, height};
            pixman_image_fill_boxes(PIXMAN_OP_SRC, dst, &col, 1, &box);
            continue;
        }
        TexelMap m;
        if (!texelMapOf(c, m)) continue; // nothing to draw, for us too
        const Op op = opFor(c.blend);
        if (op == Op::Unsupported) {
            ++unsupported;
            continue;
        }
        const bool axis = std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9;
        const Texture* t = c.texture.get();
        double uLo = 0, uHi = 1, vLo = 0, vHi = 1;
        int cx0 = 0, cy0 = 0, cw = 1, ch = 1;
        if (t) {
            uLo = c.src.origin.x, uHi = uLo + c.src.size.width;
            vLo = c.src.origin.y, vHi = vLo + c.src.size.height;
            cx0 = std::clamp(int(std::floor(uLo)), 0, t->width() - 1);
            cy0 = std::clamp(int(std::floor(vLo)), 0, t->height() - 1);
            cw = std::clamp(int(std::ceil(uHi)), cx0 + 1, t->width()) - cx0;
            ch = std::clamp(int(std::ceil(vHi)), cy0 + 1, t->height()) - cy0;
        }
        // The pixels to compose: exactly those covered when axis-aligned, else the box.
        int x0, x1, y0, y1;
        if (axis) {
            coveredSpan(m.a, m.tx, uLo, uHi, width, x0, x1);
            coveredSpan(m.d, m.ty, vLo, vHi, height, y0, y1);
        } else {
            Rect box = c.toTarget.apply(c.quad);
            auto lim = [](float v, int n) { return int(std::clamp(double(v), 0.0, double(n))); };
            x0 = lim(std::floor(box.minX()), width), x1 = lim(std::ceil(box.maxX()), width);
            y0 = lim(std::floor(box.minY()), height), y1 = lim(std::ceil(box.maxY()), height);
        }
        if (x0 >= x1 || y0 >= y1) continue;
        const int w = x1 - x0, h = y1 - y0;

        if (!t) { // solid quads: a fill of the covered box (rotated ones are not in the frames)
            if (!axis) {
                ++unsupported;
                continue;
            }
            pixman_color_t col = pixmanColor(c.color);
            pixman_image_t* fill = pixman_image_create_solid_fill(&col);
            pixman_op_t pop = op == Op::Over ? PIXMAN_OP_OVER : PIXMAN_OP_ADD;
            if (op == Op::OutReverse) pop = PIXMAN_OP_OUT_REVERSE;
            if (op == Op::OutReverseByColour) {
                pixman_image_t* white1 = pixman_image_create_solid_fill(&white);
                pixman_image_set_component_alpha(fill, true);
                pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, white1, fill, dst, 0, 0, 0, 0, x0,
                                         y0, w, h);
                pixman_image_unref(white1);
            } else {
                pixman_image_composite32(pop, fill, nullptr, dst, 0, 0, 0, 0, x0, y0, w, h);
            }
            pixman_image_unref(fill);
            continue;
        }

        const bool unitX = axis && std::fabs(std::fabs(m.a) - 1) < 1e-6;
        const bool unitY = axis && std::fabs(std::fabs(m.d) - 1) < 1e-6;
        // Whole texels at pixel centres: bilinear would give exactly the nearest texel.
        const bool centred =
            unitX && unitY && whole(m.a * 0.5 + m.tx - 0.5) && whole(m.d * 0.5 + m.ty - 0.5);
        const bool blit = centred && m.a > 0 && m.d > 0; // no transform at all
        // Filtered and mirrored along x: the mirrored copy, where texel column u is cw - u. An
        // opaque texture as such, except where it is drawn nearest-texel through a transform.
        // (Nearest-texel copies, mirrored or labelled opaque, measure no faster, or slower.)
        const bool mirrored = axis && m.a < 0 && !centred;
        const bool opaque = t->isOpaque() && (blit || !centred);
        pixman_image_t* src = source(t, cx0, cy0, cw, ch, mirrored, opaque);
        // Texel space of the sub-image.
        const double tx = mirrored ? mirroredOffset(m.a, m.tx - cx0, cw) : m.tx - cx0;
        const double ty = m.ty - cy0;
        if (mirrored) m.a = -m.a;
        int sx = x0, sy = y0; // source coordinates of the first pixel
        if (blit) {
            pixman_image_set_transform(src, nullptr);
            pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            sx = x0 + int(std::nearbyint(tx)), sy = y0 + int(std::nearbyint(ty));
        } else {
            pixman_transform_t tr;
            pixman_transform_init_identity(&tr);
            tr.matrix[0][0] = pixman_double_to_fixed(m.a);
            tr.matrix[0][1] = pixman_double_to_fixed(m.c);
            tr.matrix[0][2] = pixman_double_to_fixed(tx);
            tr.matrix[1][0] = pixman_double_to_fixed(m.b);
            tr.matrix[1][1] = pixman_double_to_fixed(m.d);
            tr.matrix[1][2] = pixman_double_to_fixed(ty);
            pixman_image_set_transform(src, &tr);
            pixman_image_set_filter(src, centred ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                                    nullptr, 0);
        }
        pixman_image_set_repeat(src, axis ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);

        const Premul k = c.color;
        const bool plain = k == Premul{};
        // A tint, or an opacity on the colour eraser (whose source is already the mask).
        const bool tinted =
            !(k.r == k.a && k.g == k.a && k.b == k.a) || (op == Op::OutReverseByColour && !plain);
        if (tinted) { // texel * colour per channel into scratch, then composed from there
            pixman_image_t* tmp = scratch(w, h);
            pixman_color_t col = pixmanColor(k);
            pixman_image_t* mask = pixman_image_create_solid_fill(&col);
            pixman_image_set_component_alpha(mask, true);
            pixman_image_composite32(PIXMAN_OP_SRC, src, mask, tmp, sx, sy, 0, 0, 0, 0, w, h);
            pixman_image_unref(mask);
            src = tmp, sx = 0, sy = 0;
        }
        pixman_image_t* mask = nullptr;
        if (!plain && !tinted) {
            pixman_color_t a{0, 0, 0, uint16_t(k.a * 257)};
            mask = pixman_image_create_solid_fill(&a);
        }
        switch (op) {
        case Op::Over:
        case Op::OutReverse:
        case Op::Add:
            pixman_image_composite32(op == Op::Over         ? PIXMAN_OP_OVER
                                     : op == Op::OutReverse ? PIXMAN_OP_OUT_REVERSE
                                                            : PIXMAN_OP_ADD,
                                     src, mask, dst, sx, sy, 0, 0, x0, y0, w, h);
            break;
        case Op::OutReverseByColour: { // dst * (1 - texel) per channel: the texel as a CA mask
            pixman_image_t* white1 = pixman_image_create_solid_fill(&white);
            pixman_image_set_component_alpha(src, true);
            pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, white1, src, dst, 0, 0, sx, sy, x0, y0,
                                     w, h);
            pixman_image_set_component_alpha(src, false);
            pixman_image_unref(white1);
            break;
        }
        case Op::Unsupported:
            break;
        }
        if (mask) pixman_image_unref(mask);
    }
    pixman_image_unref(dst);
}
#endif
