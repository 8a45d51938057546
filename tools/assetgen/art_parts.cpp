/*
 * Supplies the shared drawing pieces in two styles. Some functions return a colour for one point,
 * such as the nail patterns, gloss and backgrounds; the others paint finished figures on a canvas
 * from back to front. The first kind rests on signed distances, negative inside a shape, which
 * cover() turns into soft edges and over() stacks into one colour. A hand is first built as a
 * HandModel, may then be moved by transformed(), and is painted by drawHand(). The code keeps no
 * changing state, just constant tables, and y grows upward throughout.
 */
#include "tools/assetgen/art_parts.h"

namespace assetgen {

using namespace geo;

// --- hands -----------------------------------------------------------------------------------

namespace {

// Smooth minimum that melts two shapes together. Once a and b differ by k or more it is the plain
// minimum; where they are equal the result drops by k / 4, so two outlines meeting with k = 40
// swell by 10. k must not be 0.
float smin(float a, float b, float k) {
    const float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return mix(b, a, h) - k * h * (1 - h);
}

float capsuleDistance(Vec p, Vec a, Vec b, float r) {
    const Vec pa = p - a, ba = b - a;
    // h is the place along the segment nearest to p, held between its ends, which is what rounds
    // them. The small floor avoids dividing by zero when a and b coincide, and the capsule is then
    // a circle.
    const float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
    return length(pa - ba * h) - r;
}

float roundBoxDistance(Vec p, Vec c, Vec half, float round) {
    // q is measured from the centre of the corner arc. Outside, the length term counts; inside,
    // both parts of q can be negative and the min term gives the depth. With half 10 and round 4,
    // the centre has q = -6, -6 and a distance of -6 - 4 = -10.
    const Vec q{std::abs(p.x - c.x) - half.x + round, std::abs(p.y - c.y) - half.y + round};
    return length(Vec{std::max(q.x, 0.0f), std::max(q.y, 0.0f)}) +
           std::min(std::max(q.x, q.y), 0.0f) - round;
}

// Turns nail points into finger capsules. The tip centre lies 0.35 radius past the nail point, so
// a finger of radius 20 ends 27 beyond it. The palm and arm already in h pass through unchanged,
// so they can be set first.
HandModel fingersFrom(HandModel h, const std::array<Vec, 5>& nails,
                      const std::array<float, 5>& tilt, const std::array<Finger, 5>& fingers) {
    for (int f = 0; f < 5; ++f) {
        const Vec u = tiltUp(tilt[f]);
        h.nail[f] = nails[f];
        h.up[f] = u;
        h.radius[f] = fingers[f].radius;
        h.tip[f] = nails[f] + u * (0.35f * fingers[f].radius);
        h.base[f] = nails[f] - u * fingers[f].length;
    }
    return h;
}

} // namespace

float HandModel::fingerDistance(int f, Vec p) const {
    return capsuleDistance(p, tip[f], base[f], radius[f]);
}

// Palm and arm melt over a wide 40, which gives a soft wrist. The fingers join with just 10,
// because a wider blend would fill the gaps between them.
float HandModel::distance(Vec p) const {
    float d = smin(roundBoxDistance(p, palmCentre, palmHalf, palmRound),
                   capsuleDistance(p, armTop, armBottom, armRadius), 40);
    for (int f = 0; f < 5; ++f) d = smin(d, fingerDistance(f, p), 10);
    return d;
}

HandModel spaHand() {
    HandModel h{};
    h.palmCentre = kSpaPalmCentre;
    h.palmHalf = kSpaPalmHalf;
    h.palmRound = kSpaPalmRound;
    h.armTop = kSpaForearmTop;
    h.armBottom = kSpaForearmBottom;
    h.armRadius = kSpaForearmRadius;
    return fingersFrom(h, kSpaNailPoints, kSpaFingerTilt, kSpaFingers);
}

// Unlike the spa hand, this one takes its nail points from the decor layout: the middle of the
// editor nail is mapped through decorNailToView for each finger. The fingers therefore follow when
// kDecorNails changes, and the tilt comes from the same entries.
HandModel decorHand() {
    HandModel h{};
    h.palmCentre = kDecorPalmCentre;
    h.palmHalf = kDecorPalmHalf;
    h.palmRound = kDecorPalmRound;
    h.armTop = kDecorForearmTop;
    h.armBottom = kDecorForearmBottom;
    h.armRadius = kDecorForearmRadius;
    std::array<Vec, 5> nails;
    std::array<float, 5> tilt;
    const Vec nailCentre{kEditorNailAnchor.x, kEditorNailAnchor.y + kEditorNail.h / 2.0f};
    for (int i = 0; i < 5; ++i) {
        nails[i] = decorNailToView(i, nailCentre);
        tilt[i] = kDecorNails[i].rotation;
    }
    return fingersFrom(h, nails, tilt, kDecorFingers);
}

// Mirroring flips x about the model's own zero line before xf is applied. Points get the full
// transform, while the up directions are just flipped and turned, so they keep their length.
HandModel transformed(const HandModel& h, Xf xf, bool mirror) {
    auto m = [&](Vec p) { return xf.world(mirror ? Vec{-p.x, p.y} : p); };
    auto mv = [&](Vec v) { return rotateCw(mirror ? Vec{-v.x, v.y} : v, xf.deg); };
    HandModel o = h;
    o.palmCentre = m(h.palmCentre);
    o.palmHalf = h.palmHalf * xf.scale; // boxes stay upright: keep deg 0 for hands
    o.palmRound = h.palmRound * xf.scale;
    o.armTop = m(h.armTop);
    o.armBottom = m(h.armBottom);
    o.armRadius = h.armRadius * xf.scale;
    for (int f = 0; f < 5; ++f) {
        o.tip[f] = m(h.tip[f]);
        o.base[f] = m(h.base[f]);
        o.nail[f] = m(h.nail[f]);
        o.up[f] = mv(h.up[f]);
        o.radius[f] = h.radius[f] * xf.scale;
    }
    return o;
}

// Paints shadow, skin, creases and then the outline, which has to come last to cover the ragged
// edges of the rest.
void drawHand(Canvas& cv, const HandModel& h, bool shadow, float line) {
    const auto s = handShape(h);
    if (shadow) fill(cv, moved(s, Vec{10, -14}), withAlpha(pal::ink, 0.22f), 16);
    const float top = h.palmCentre.y + h.palmHalf.y * 2;
    const float bottom = h.armBottom.y;
    auto skin = [&](Vec p) {
        const float d = h.distance(p);
        Color c = mix(pal::skinShade, pal::skin, smoothstep(bottom, top, p.y) * 0.5f + 0.5f);
        // The shaded band along the edge grows with the line width: 20 units for a line of 3, 10
        // for 1.5. Small hands drawn with thin lines keep the same look.
        return mix(c, pal::skinShade, smoothstep(-20 * line / 3, 0, d) * 0.7f);
    };
    fill(cv, s, skin);
    // knuckle creases: two on each finger, one on the thumb
    const Color crease = withAlpha(darken(pal::skinShade, 0.15f), 0.85f);
    for (int f = 0; f < 5; ++f) {
        // The axis is not normalised, so the factors below are fractions of the way from base to
        // tip: 0.42 and 0.62 on a finger, 0.45 on the thumb, which is index 4. The up direction
        // turned by a right angle gives the crease its direction.
        const Vec axis = h.tip[f] - h.base[f];
        const Vec across{h.up[f].y, -h.up[f].x};
        const int n = f == 4 ? 1 : 2;
        for (int k = 0; k < n; ++k) {
            const Vec c = h.base[f] + axis * (f == 4 ? 0.45f : 0.42f + 0.2f * k);
            const float w = h.radius[f] * 0.45f;
            fill(cv, capsule(c - across * w, c + across * w, line * 0.45f), crease);
        }
    }
    fill(cv, outline(s, line), pal::ink);
}

// --- nails -----------------------------------------------------------------------------------

namespace {
// Nail coordinates start at the lower left corner of the nail's box, with the cuticle at y = 0 and
// the tip at kNailH.
constexpr float kNailHalfW = kEditorNail.w / 2.0f, kNailH = float(kEditorNail.h);

float coneDistance(Vec p, Vec a, Vec b, float ra, float rb) {
    const Vec pa = p - a, ba = b - a;
    // The radius is blended by the position along the axis. The sign is right, but beside a
    // tapering flank the value is an estimate, because the nearest axis point is found as if the
    // sides were parallel.
    const float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
    return length(pa - ba * h) - mix(ra, rb, h);
}
} // namespace

// Shapes 1 to 4 have their own case, and any other number gets the pointed one. Where a pixel lies
// is decided by this distance alone, so the nail, its gloss and its thumb match when they pass the
// same shape number.
float nailShapeDistance(int shape, Vec q) {
    const Vec c{kNailHalfW, kNailH / 2};
    switch (shape) {
    case 1:
        return roundBoxDistance(q, c, c, 150);
    case 2:
        return roundBoxDistance(q, c, c, 56);
    case 3:
        // The lower circle fills the full width, and the upper one has its centre 84 below the top
        // with a radius of 84, so the shape ends exactly at kNailH.
        return coneDistance(q, {kNailHalfW, kNailHalfW}, {kNailHalfW, kNailH - 84}, kNailHalfW, 84);
    case 4: {
        // The corners are set 30 inside, and taking 30 off the distance grows the shape back and
        // rounds them. The outline thus spans 0 to 315 across and 0 to 480 upward.
        static const Polygon coffin{
            {{30, 30}, {285, 30}, {285, 290}, {224, 450}, {91, 450}, {30, 290}}};
        return coffin(q) - 30;
    }
    default:
        return coneDistance(q, {kNailHalfW, kNailHalfW}, {kNailHalfW, kNailH - 8}, kNailHalfW, 6);
    }
}

// The smallest distance is negative wherever at least one of the nail shapes covers the point, so
// this describes the area they fill together.
float nailUnionDistance(Vec q) {
    float d = nailShapeDistance(1, q);
    for (int s = 2; s <= kNailShapes; ++s) d = std::min(d, nailShapeDistance(s, q));
    return d;
}

namespace {

// Turns a distance into coverage over a ramp one pixel wide. With px = 2, d = -1 gives 1, d = 0
// gives 0.5 and d = 1 gives 0. Both arguments must be in the same units; the floor guards against
// px = 0.
float cover(float d, float px) {
    return clamp01(0.5f - d / std::max(px, 1e-3f));
}
Color over(Color dst, Color src) { // straight source-over
    // Colours are not premultiplied, so the sum has to be divided by the joint alpha, and an empty
    // result must leave before that division. Half over half gives alpha 0.75, with the upper
    // colour weighing two thirds.
    const float a = src.a + dst.a * (1 - src.a);
    if (a <= 0) return {};
    auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}
Color covered(Color c, float k) {
    return withAlpha(c, c.a * k);
}
float fmodPos(float a, float m) {
    // std::fmod keeps the sign of a, which would break a repeating pattern left of or below zero.
    // Adding m mends that: -10 with m = 84 gives 74.
    const float r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}
// Position inside a cell of size (cw, ch) measured from the cell centre, cell index out.
Vec cellOf(Vec q, float cw, float ch, int& ix, int& iy, bool stagger = false) {
    // The row comes first because the stagger depends on it. For cells of 70 and q = (0, 100), the
    // row is 1, x becomes 35 and the result is (0, -5), so odd rows have a cell centre at x = 0.
    // Callers measure against this one cell, so a motif larger than its cell is cut off at the
    // border.
    iy = int(std::floor(q.y / ch));
    const float x = q.x + (stagger && (iy & 1) ? cw / 2 : 0);
    ix = int(std::floor(x / cw));
    return {x - (ix + 0.5f) * cw, q.y - (iy + 0.5f) * ch};
}
float triangleDistance(Vec p, float r) { // equilateral, pointing up, circumradius-ish r
    const float k = std::sqrt(3.0f);
    // Here r is half the length of a side. Taking the absolute x folds the left half onto the
    // right, and the next test reflects points beyond the slanted side, so that a single edge is
    // left to measure.
    p.x = std::abs(p.x) - r;
    p.y = p.y + r / k;
    if (p.x + k * p.y > 0) p = Vec{p.x - k * p.y, -k * p.x - p.y} * 0.5f;
    p.x -= std::clamp(p.x, -2 * r, 0.0f);
    return -length(p) * (p.y < 0 ? -1.0f : 1.0f);
}
float heartDistance(Vec p, float size) {
    return heart(Vec{0, 0}, size)(p);
}
float crescentDistance(Vec p, float r) {
    // The larger of one distance and the negative of another cuts the second disc out of the
    // first. The bite has 0.8 of the radius and sits up and to the right, which leaves the thick
    // side at the lower left.
    return std::max(length(p) - r, -(length(p - Vec{r * 0.45f, r * 0.3f}) - r * 0.8f));
}

} // namespace

// Returns the motif colour at q with alpha 0 between the motifs, so the base paint shows through.
// px is the size of one output pixel in nail units. Nothing is clipped to a nail, and a number
// without its own case gives the argyle.
Color patternColor(int j, Vec q, float px) {
    int ix, iy;
    switch (j) {
    case 1: { // polka dots
        const Vec c = cellOf(q, 70, 70, ix, iy, true);
        return covered(pal::white, cover(length(c) - 17, px));
    }
    case 2: { // diagonal stripes
        // v repeats every 84 along x + y with the stripe centred on 42. The 13 on each side is
        // counted in x + y, so the stripe is 26 / 1.41, about 18 units thick.
        const float v = fmodPos(q.x + q.y, 84);
        return covered(withAlpha(pal::white, 0.92f), cover(std::abs(v - 42) - 13, px));
    }
    case 3: { // hearts
        const Vec c = cellOf(q, 92, 92, ix, iy, true);
        return covered(hex(0xff4f7b), cover(heartDistance(c, 44), px));
    }
    case 4: { // stars
        const Vec c = cellOf(q, 100, 100, ix, iy, true);
        return covered(pal::gold,
                       cover(starDistance(rotateCw(c, (ix + iy) * 17.0f), 30, 5, 2.4f), px));
    }
    case 5: { // French tip
        // t runs from -1 to 1 across the nail, so the edge of the tip is at y = 340 in the middle
        // and 410 at the sides. d is negative above that curve, and the gold line follows it where
        // d is near 0.
        const float t = (q.x - kNailHalfW) / kNailHalfW;
        const float d = (340 + 70 * t * t) - q.y;
        const Color tip = covered(pal::white, cover(d, px));
        return over(tip, covered(pal::gold, cover(std::abs(d) - 5, px)));
    }
    case 6: { // rainbow bands
        static const Color bands[6] = {hex(0xff6b8b), hex(0xffa24c), hex(0xffe066),
                                       hex(0x7ed67a), hex(0x6bb8ff), hex(0xb48cff)};
        const int b = int(fmodPos(std::floor(q.y / 60), 6));
        return withAlpha(bands[b], 0.85f);
    }
    case 7: { // checkerboard
        // The product of the sines changes sign every 60 units, which makes the squares. Near a
        // crossing its slope is at most k, so dividing by k * px * 1.5 spreads the edge over about
        // one and a half pixels, and 0.05 keeps it from getting too hard.
        const float k = geo::kPi / 60;
        const float v = std::sin(q.x * k) * std::sin(q.y * k);
        return withAlpha(hex(0x3a2b45), 0.78f * clamp01(0.5f + v / (k * px * 1.5f + 0.05f)));
    }
    case 8: { // chevrons
        // The inner term goes 40, 0, 40 over each 80 units of x and bends level bands into
        // zigzags. Their peaks point up, at x = 40, 120 and so on.
        const float v = fmodPos(q.y + std::abs(fmodPos(q.x, 80) - 40), 72);
        return covered(hex(0x9a74e0), cover(std::abs(v - 36) - 11, px));
    }
    case 9: { // leopard
        const Vec c = cellOf(q, 82, 82, ix, iy, true);
        // Three different seeds keep shift and size independent. For hashes from 0 to 1 a spot
        // moves by up to 13 and its ring reaches 24 + 5 further, 42 in all, which already uses up
        // the half cell of 41.
        const Vec off{(hashNoise(ix, iy, 9) - 0.5f) * 26, (hashNoise(ix, iy, 19) - 0.5f) * 26};
        const float r = 16 + 8 * hashNoise(ix, iy, 29);
        const float d = length(c - off) - r;
        const Color ring = covered(hex(0x4a2a1a), cover(std::abs(d) - 5, px));
        return over(covered(hex(0xd9a05b), cover(d, px)), ring);
    }
    case 10: { // daisies
        const Vec c = cellOf(q, 106, 106, ix, iy, true);
        const float a = std::atan2(c.y, c.x);
        // The absolute cosine of 2.5a peaks five times in a turn, which gives five petals between
        // 18.6 and 30 long. It is 0 on both sides of the jump in atan2, so no seam shows there.
        const float petal = 30 * (0.62f + 0.38f * std::abs(std::cos(2.5f * a)));
        const Color p = covered(pal::white, cover(length(c) - petal, px * 1.3f));
        return over(p, covered(pal::yellow, cover(length(c) - 10, px)));
    }
    case 11: { // waves
        const float v = q.y + 18 * std::sin(q.x / 34);
        return covered(hex(0x4fb3e8), cover(std::abs(fmodPos(v, 62) - 31) - 10, px));
    }
    case 12: { // glitter
        // One hash decides everything about a speck. Above 0.45 the cell stays empty, and below
        // 0.22 the speck is gold with a radius of 3 to 4.1; the pale ones between are slightly
        // larger.
        const Vec c = cellOf(q, 18, 18, ix, iy);
        const float h = hashNoise(ix, iy, 12);
        if (h > 0.45f) return {};
        const Color g = h < 0.22f ? pal::gold : hex(0xe9eef5);
        return covered(g, cover(length(c) - (3 + 5 * h), px));
    }
    case 13: { // half moon at the cuticle
        const float d = ellipse({kNailHalfW, 0}, 120, 118)(q);
        return over(covered(pal::white, cover(d, px)),
                    covered(pal::gold, cover(std::abs(d) - 4, px)));
    }
    case 14: { // zebra
        const float v = q.y + 26 * std::sin(q.x / 42 + q.y / 90) + 9 * std::sin(q.x / 13);
        return covered(hex(0x2b2233), cover(std::abs(fmodPos(v, 66) - 33) - 9, px));
    }
    case 15: { // plaid
        // The wide red bands go down first and the thin blue lines over them, and being
        // translucent they darken where they cross. The shift of 26 puts thin lines on multiples
        // of 52, so one runs through the middle of the red band centred there.
        Color c{};
        c = over(c, covered(withAlpha(hex(0xe8475f), 0.55f),
                            cover(std::abs(fmodPos(q.x, 105) - 52) - 16, px)));
        c = over(c, covered(withAlpha(hex(0xe8475f), 0.55f),
                            cover(std::abs(fmodPos(q.y, 105) - 52) - 16, px)));
        c = over(c, covered(withAlpha(hex(0x2c3e8a), 0.7f),
                            cover(std::abs(fmodPos(q.x + 26, 52) - 26) - 3, px)));
        c = over(c, covered(withAlpha(hex(0x2c3e8a), 0.7f),
                            cover(std::abs(fmodPos(q.y + 26, 52) - 26) - 3, px)));
        return c;
    }
    case 16: { // moons and stars
        const Vec c = cellOf(q, 96, 110, ix, iy, true);
        if ((ix + iy) & 1) return covered(hex(0xffe27a), cover(crescentDistance(c, 26), px));
        return covered(hex(0xfff3b0), cover(starDistance(c, 18, 5, 2.4f), px));
    }
    case 17: { // triangles
        const Vec c = cellOf(q, 90, 84, ix, iy, true);
        const Color col = (ix + iy) & 1 ? pal::mint : hex(0xff8fb8);
        return covered(col, cover(triangleDistance(c, 34), px));
    }
    case 18: { // scallops
        // Odd rows move by half a scale. c.y counts from the foot of the row, so the ring around c
        // shows as an upper half circle of radius 24 to 32, with a dot 42 above the foot.
        const float row = std::floor(q.y / 60);
        const float x = fmodPos(q.x + (int(row) & 1 ? 30 : 0), 60) - 30;
        const Vec c{x, q.y - row * 60};
        const float d = std::max(std::abs(length(c) - 28) - 4, -c.y);
        return over(covered(pal::white, cover(d, px)),
                    covered(pal::white, cover(length(c - Vec{0, 42}) - 5, px)));
    }
    case 19: { // ombre
        const float t = smoothstep(110, kNailH, q.y);
        return withAlpha(mix(pal::lavenderLight, pal::white, t), 0.9f * t);
    }
    default: { // argyle
        const Vec c = cellOf(q, 105, 150, ix, iy, true);
        // d runs from -1 in the middle to 0 on the diamond's edge, so it is multiplied by 45 to
        // bring it roughly back to nail units for cover(). The factor 1.44 is 72 / 50, which makes
        // the crossing lines run parallel to the diamond's sides.
        const float d = std::abs(c.x) / 50 + std::abs(c.y) / 72 - 1;
        const Color col = (iy & 1) ? hex(0x3fb7a8) : hex(0xff8fb8);
        const float dash = std::abs(std::abs(c.x) * 1.44f - std::abs(c.y)) - 1.5f;
        return over(covered(withAlpha(col, 0.85f), cover(d * 45, px)),
                    covered(withAlpha(pal::white, 0.8f), cover(dash, px)));
    }
    }
}

// Builds a finished nail colour from a gradient, a pattern and the gloss. The base is opaque and
// so is the result, even outside the nail, so the caller has to clip it. Designs repeat after ten:
// 11 looks like 1. j must be 1 or more, as a negative remainder would index before the tables.
Color nailArtColor(int j, Vec q, float px) {
    static const Color base0[10] = {hex(0xff7eb3), hex(0x6f5bd6), hex(0x2f9e9a), hex(0xffb3c7),
                                    hex(0x22305e), hex(0xf6a04d), hex(0xd6336c), hex(0x80cbc4),
                                    hex(0xb8a1e8), hex(0xfff1f5)};
    static const Color base1[10] = {hex(0xffd0e3), hex(0xb39dfa), hex(0x8fe3d0), hex(0xffffff),
                                    hex(0x4a5fa8), hex(0xffe08a), hex(0xff8fa3), hex(0xe0f7f3),
                                    hex(0xf3e5ff), hex(0xffc2d6)};
    static const int pattern[10] = {1, 4, 11, 5, 16, 10, 3, 12, 8, 18};
    const int k = (j - 1) % 10;
    Color c = mix(base0[k], base1[k], smoothstep(0, kNailH, q.y));
    c.a = 1;
    c = over(c, patternColor(pattern[k], q, px));
    return over(c, nailGlossColor(2, q, px));
}

// Layers a long streak, a round glint and a dark rim, then cuts them to the shape. The floors of
// 12 and 4 on the smoothing keep the highlights soft even when the pixels are small.
Color nailGlossColor(int shape, Vec q, float px) {
    const float d = nailShapeDistance(shape, q);
    if (d > px) return {};
    Color c{};
    const float streak = capsuleDistance(q, {72, 120}, {84, 390}, 15);
    c = over(c, withAlpha(pal::white, 0.55f * cover(streak, std::max(px, 12.0f))));
    c = over(
        c, withAlpha(pal::white, 0.7f * cover(length(q - Vec{100, 428}) - 11, std::max(px, 4.0f))));
    // The rim covers the band just inside the edge, 8 units wide at full size. In a thumb with px
    // = 5 the half width becomes 7.5, so the rim is 15 units, or three pixels, and does not
    // vanish.
    c = over(c, withAlpha(pal::ink, 0.45f * cover(std::abs(d + std::max(4.0f, 1.5f * px)) -
                                                      std::max(4.0f, 1.5f * px),
                                                  px)));
    return covered(c, cover(d, px));
}

// --- buttons and symbols ---------------------------------------------------------------------

void drawButton(Canvas& cv, Box b, float round, Color base, float line) {
    const Vec c{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}, half{(b.x1 - b.x0) / 2, (b.y1 - b.y0) / 2};
    const auto body = roundBox(c, half, round);
    fill(cv, moved(body, Vec{0, -line * 1.3f}), withAlpha(pal::ink, 0.3f), line * 2);
    fill(cv, body, vertical(b.y0, darken(base, 0.08f), b.y1, lighten(base, 0.3f)));
    // The shine is inset from the sides by 2.5 line widths and lies in the upper half. With half.y
    // = 40 it reaches from 1.2 to 34.8 above the centre. The corner radius is limited to gh.y,
    // since a larger one would not fit so flat a box.
    const Vec gh{half.x - line * 2.5f, half.y * 0.42f};
    fill(cv, roundBox(c + Vec{0, half.y * 0.45f}, gh, std::min(round, gh.y)),
         vertical(c.y, withAlpha(pal::white, 0.05f), b.y1, withAlpha(pal::white, 0.5f)));
    fill(cv, outline(body, line), pal::ink);
}

void drawRoundButton(Canvas& cv, Vec c, float r, Color base, float line) {
    fill(cv, circle(c + Vec{0, -line * 1.3f}, r), withAlpha(pal::ink, 0.3f), line * 2);
    fill(cv, circle(c, r), vertical(c.y - r, darken(base, 0.08f), c.y + r, lighten(base, 0.35f)));
    fill(cv, ellipse(c + Vec{0, r * 0.42f}, r * 0.68f, r * 0.4f),
         vertical(c.y, withAlpha(pal::white, 0.05f), c.y + r, withAlpha(pal::white, 0.55f)));
    fill(cv, outline(circle(c, r), line), pal::ink);
}

void drawLabel(Canvas& cv, const std::string& text, Vec c, float size, Color fillColor,
               float maxWidth, float outlineWidth) {
    TextStyle st;
    st.size = size;
    st.fill = fillColor;
    st.outlineWidth = outlineWidth;
    st.maxWidth = maxWidth;
    drawText(cv, text, c, st);
}

void drawGear(Canvas& cv, Vec c, float r, Color col) {
    // Each bar runs right through the centre and makes two teeth. Two upright ones and two at 45
    // degrees give eight, and the hole is cut last, through all of them.
    auto teeth = roundBox(c, {r * 0.2f, r}, r * 0.08f);
    auto g = unite(circle(c, r * 0.72f), unite(teeth, roundBox(c, {r, r * 0.2f}, r * 0.08f)));
    auto g2 = unite(roundBox(c, {r * 0.2f, r}, r * 0.08f, 45),
                    roundBox(c, {r * 0.2f, r}, r * 0.08f, -45));
    auto gear = subtract(unite(g, g2), circle(c, r * 0.3f));
    filled(cv, gear, col, 2.5f, pal::ink, false);
}

void drawHouse(Canvas& cv, Vec c, float r, Color col) {
    auto roof = inflate(polygon({c + Vec{-r * 0.85f, r * 0.05f}, c + Vec{0, r * 0.82f},
                                 c + Vec{r * 0.85f, r * 0.05f}}),
                        r * 0.06f);
    auto body = roundBox(c + Vec{0, -r * 0.35f}, {r * 0.58f, r * 0.5f}, r * 0.08f);
    // The door is a hole rather than a painted shape. Its foot is level with the foot of the body,
    // at 0.85 r below c, so it opens downward and shows what lies behind.
    auto house = subtract(unite(roof, body),
                          roundBox(c + Vec{0, -r * 0.52f}, {r * 0.17f, r * 0.33f}, r * 0.08f));
    filled(cv, house, col, 2.5f, pal::ink, false);
}

void drawSpeaker(Canvas& cv, Vec c, float r, Color col, bool on) {
    auto box = roundBox(c + Vec{-r * 0.55f, 0}, {r * 0.22f, r * 0.3f}, r * 0.06f);
    auto horn = inflate(polygon({c + Vec{-r * 0.45f, -r * 0.3f}, c + Vec{0.05f * r, -r * 0.72f},
                                 c + Vec{0.05f * r, r * 0.72f}, c + Vec{-r * 0.45f, r * 0.3f}}),
                        r * 0.05f);
    filled(cv, unite(box, horn), col, 2.5f, pal::ink, false);
    if (on) {
        for (int k = 0; k < 2; ++k) {
            const float rr = r * (0.45f + 0.3f * k);
            // The box starts at the arc's centre and is 0.8 of its radius high on each side, so
            // just the part of the ring facing away from the horn is kept.
            auto arc = intersect(outline(circle(c + Vec{r * 0.05f, 0}, rr), r * 0.13f),
                                 roundBox(c + Vec{r * 0.05f + rr, 0}, {rr, rr * 0.8f}, 0));
            filled(cv, arc, col, 2.0f, pal::ink, false);
        }
    } else {
        const Vec x = c + Vec{r * 0.55f, 0};
        auto cross = unite(
            capsule(x + Vec{-r * 0.25f, -r * 0.25f}, x + Vec{r * 0.25f, r * 0.25f}, r * 0.08f),
            capsule(x + Vec{-r * 0.25f, r * 0.25f}, x + Vec{r * 0.25f, -r * 0.25f}, r * 0.08f));
        filled(cv, cross, pal::red, 2.0f, pal::ink, false);
    }
}

void drawCamera(Canvas& cv, Vec c, float r, Color col) {
    auto body = unite(roundBox(c + Vec{0, -r * 0.1f}, {r * 0.85f, r * 0.55f}, r * 0.15f),
                      roundBox(c + Vec{-r * 0.25f, r * 0.5f}, {r * 0.3f, r * 0.15f}, r * 0.06f));
    filled(cv, body, col, 2.5f, pal::ink, false);
    filled(cv, circle(c + Vec{0, -r * 0.1f}, r * 0.36f), pal::aqua, 2.5f, pal::ink, false);
    fill(cv, circle(c + Vec{-r * 0.1f, 0}, r * 0.1f), pal::white);
}

void drawDots(Canvas& cv, Vec c, float r, Color col) {
    for (int k = -1; k <= 1; ++k)
        filled(cv, circle(c + Vec{k * r * 0.6f, 0}, r * 0.2f), col, 2.5f, pal::ink, false);
}

void drawArrowLeft(Canvas& cv, Vec c, float w, float h, Color col) {
    auto head = inflate(polygon({c + Vec{-w * 0.38f, 0}, c + Vec{w * 0.3f, h * 0.38f},
                                 c + Vec{w * 0.3f, -h * 0.38f}}),
                        std::min(w, h) * 0.08f);
    filled(cv, head, col, 3, pal::ink, true);
}

void drawSparkle(Canvas& cv, Vec c, float r, Color col) {
    fill(cv, star(c, r, 4, 3.4f), col);
}

void drawStar(Canvas& cv, Vec c, float r, Color col, float deg, float line) {
    // The star is drawn at 0.9 r and inflated by 0.08 r, which rounds the points and still stays
    // within r.
    auto s = inflate(star(c, r * 0.9f, 5, 2.4f, deg), r * 0.08f);
    filled(cv, s, Radial{c, r, lighten(col, 0.45f), col}, line);
}

void drawHeart(Canvas& cv, Vec c, float size, Color col, float deg, float line) {
    auto h = heart(c, size, deg);
    // The shading keeps its light at the upper left however the heart is tilted, while the white
    // glint below turns with deg.
    filled(cv, h, Radial{c + Vec{-size * 0.2f, size * 0.2f}, size, lighten(col, 0.45f), col}, line);
    fill(cv,
         ellipse(c + rotateCw(Vec{-size * 0.22f, size * 0.22f}, deg), size * 0.1f, size * 0.06f,
                 deg - 40),
         withAlpha(pal::white, 0.8f));
}

void drawFlower(Canvas& cv, Vec c, float r, Color petal, Color centre, int petals, float deg,
                float line) {
    for (int k = 0; k < petals; ++k) {
        // Petals are centred 0.55 r out and are 0.45 r long to each side, so they end at r. They
        // overlap in drawing order, and the centre goes on last to hide their inner ends.
        const Vec d = rotateCw(Vec{0, r * 0.55f}, deg + 360.0f * k / petals);
        filled(cv, ellipse(c + d, r * 0.3f, r * 0.45f, deg + 360.0f * k / petals),
               Radial{c, r, lighten(petal, 0.5f), petal}, line, pal::ink, k == 0);
    }
    filled(cv, circle(c, r * 0.28f), centre, line, pal::ink, false);
}

void drawBottle(Canvas& cv, Vec c, float h, Color polish, float deg) {
    // The bottle is described in units where it is about 100 high, then scaled and turned as one.
    // The gradient goes through localPaint so that it turns with the glass, and the line widths
    // take the same h / 100.
    const Xf xf{c, h / 100, deg};
    filled(cv, xf(roundBox({0, -18}, {30, 30}, 12)),
           localPaint(Linear{{-30, 0}, {30, 0}, lighten(polish, 0.3f), darken(polish, 0.2f)}, xf),
           3 * h / 100);
    fill(cv, xf(roundBox({-14, -14}, {5, 18}, 5)), withAlpha(pal::white, 0.6f));
    filled(cv, xf(roundBox({0, 18}, {13, 7}, 3)), hex(0xf0e6f0), 3 * h / 100, pal::ink, false);
    filled(cv, xf(roundBox({0, 38}, {11, 16}, 5)), hex(0x4a3a55), 3 * h / 100, pal::ink, false);
}

void drawPointingHand(Canvas& cv, Xf xf, float side) {
    // Only centres and end points are mirrored by side; the half sizes stay positive. The
    // fingertip touches 0, 0, so the place given in xf is the spot the hand points at.
    auto m = [side](float x, float y) { return Vec{x * side, y}; };
    auto finger = xf(capsule(m(0, 13), m(0, 72), 13));
    auto fist = xf(roundBox(m(17, 100), {33, 30}, 18));
    auto thumb = xf(capsule(m(-10, 92), m(-20, 116), 11));
    auto hand = unite(finger, unite(fist, thumb));
    fill(cv, moved(hand, Vec{4, -5}), withAlpha(pal::ink, 0.25f), 6);
    fill(cv, hand, localPaint(Linear{{0, 0}, {0, 130}, pal::skin, lighten(pal::skin, 0.3f)}, xf));
    for (int k = 0; k < 3; ++k)
        fill(cv, xf(capsule(m(8.0f + 12 * k, 80), m(8.0f + 12 * k, 96), 1.6f)),
             withAlpha(pal::skinShade, 0.9f));
    fill(cv, xf(roundBox(m(0, 18), {8, 6}, 4)), pal::nail);
    fill(cv, outline(hand, 3 * xf.scale), pal::ink);
    // The cuff comes after the outline on purpose, as it covers the line at the lower edge of the
    // fist.
    auto cuff = xf(roundBox(m(20, 138), {34, 12}, 6));
    filled(cv, cuff, localPaint(vertical(126, pal::lavender, 150, pal::lavenderLight), xf),
           3 * xf.scale);
}

// --- stickers, decorations, bracelets --------------------------------------------------------

namespace {

const Color kSticker20[20] = {
    hex(0xff5c8a), hex(0xffc23d), hex(0x7a5cff), hex(0x36c2a8), hex(0xff8a3d),
    hex(0x4aa8ff), hex(0xe84393), hex(0x8bd14a), hex(0xb36bff), hex(0xff6b6b),
    hex(0x2ec4d6), hex(0xffd93d), hex(0xff7eb3), hex(0x5b8def), hex(0xf76e9e),
    hex(0x6cd68c), hex(0xffa94d), hex(0x9775fa), hex(0x20c997), hex(0xfa5252),
};

void motif(Canvas& cv, int m, Vec c, float s, Color col, float line) {
    switch (m % 10) {
    case 0:
        drawHeart(cv, c, s * 0.85f, col, 0, line);
        break;
    case 1:
        drawStar(cv, c, s * 0.5f, col, 0, line);
        break;
    case 2:
        drawFlower(cv, c, s * 0.48f, col, pal::yellow, 5, 0, line);
        break;
    case 3: {
        // The point is turned before it is measured, which tilts the moon the opposite way. The
        // box of half size 0.5 s leaves room around the radius of 0.42 s.
        auto moon = shape([=](Vec p) { return crescentDistance(rotateCw(p - c, 20), s * 0.42f); },
                          boxAround(c, s * 0.5f, s * 0.5f));
        filled(cv, moon, Radial{c, s * 0.5f, lighten(col, 0.5f), col}, line);
        break;
    }
    case 4: { // butterfly
        for (int side = -1; side <= 1; side += 2) {
            filled(cv,
                   ellipse(c + Vec{side * s * 0.22f, s * 0.14f}, s * 0.24f, s * 0.2f, side * 25.0f),
                   Radial{c, s * 0.5f, lighten(col, 0.55f), col}, line);
            filled(
                cv,
                ellipse(c + Vec{side * s * 0.18f, -s * 0.18f}, s * 0.16f, s * 0.14f, -side * 25.0f),
                Radial{c, s * 0.5f, lighten(col, 0.3f), darken(col, 0.1f)}, line, pal::ink, false);
        }
        // Drawn after the wings, so the body hides the place where they meet.
        filled(cv, capsule(c + Vec{0, -s * 0.28f}, c + Vec{0, s * 0.26f}, s * 0.05f), pal::ink, 0);
        fill(cv,
             outline(capsule(c + Vec{0, s * 0.26f}, c + Vec{-s * 0.12f, s * 0.42f}, 0.1f),
                     line * 0.8f),
             pal::ink);
        fill(cv,
             outline(capsule(c + Vec{0, s * 0.26f}, c + Vec{s * 0.12f, s * 0.42f}, 0.1f),
                     line * 0.8f),
             pal::ink);
        break;
    }
    case 5: { // bow
        for (int side = -1; side <= 1; side += 2) {
            auto wing = inflate(polygon({c, c + Vec{side * s * 0.42f, s * 0.26f},
                                         c + Vec{side * s * 0.42f, -s * 0.26f}}),
                                s * 0.05f);
            filled(cv, wing, Radial{c, s * 0.5f, lighten(col, 0.5f), col}, line);
        }
        filled(cv, circle(c, s * 0.1f), darken(col, 0.1f), line, pal::ink, false);
        break;
    }
    case 6: { // gem
        auto gem = polygon({c + Vec{-s * 0.4f, s * 0.12f}, c + Vec{-s * 0.22f, s * 0.34f},
                            c + Vec{s * 0.22f, s * 0.34f}, c + Vec{s * 0.4f, s * 0.12f},
                            c + Vec{0, -s * 0.42f}});
        filled(cv, gem,
               Linear{c + Vec{-s * 0.4f, s * 0.3f}, c + Vec{s * 0.4f, -s * 0.4f},
                      lighten(col, 0.6f), col},
               line);
        fill(cv, capsule(c + Vec{-s * 0.4f, s * 0.12f}, c + Vec{s * 0.4f, s * 0.12f}, line * 0.35f),
             withAlpha(pal::ink, 0.6f));
        fill(cv, capsule(c + Vec{-s * 0.12f, s * 0.12f}, c + Vec{0, -s * 0.4f}, line * 0.3f),
             withAlpha(pal::ink, 0.4f));
        fill(cv, capsule(c + Vec{s * 0.12f, s * 0.12f}, c + Vec{0, -s * 0.4f}, line * 0.3f),
             withAlpha(pal::ink, 0.4f));
        drawSparkle(cv, c + Vec{-s * 0.18f, s * 0.22f}, s * 0.09f, pal::white);
        break;
    }
    case 7: { // clover
        for (int k = 0; k < 4; ++k)
            filled(cv, heart(c + rotateCw(Vec{0, s * 0.2f}, 90.0f * k), s * 0.38f, 90.0f * k),
                   Radial{c, s * 0.5f, lighten(col, 0.5f), col}, line, pal::ink, k == 0);
        break;
    }
    case 8: { // crown
        auto crown =
            inflate(polygon({c + Vec{-s * 0.38f, -s * 0.25f}, c + Vec{-s * 0.42f, s * 0.25f},
                             c + Vec{-s * 0.2f, s * 0.02f}, c + Vec{0, s * 0.34f},
                             c + Vec{s * 0.2f, s * 0.02f}, c + Vec{s * 0.42f, s * 0.25f},
                             c + Vec{s * 0.38f, -s * 0.25f}}),
                    s * 0.03f);
        filled(cv, crown,
               vertical(c.y - s * 0.3f, darken(col, 0.1f), c.y + s * 0.3f, lighten(col, 0.5f)),
               line);
        for (int k = -1; k <= 1; ++k)
            filled(cv, circle(c + Vec{k * s * 0.2f, -s * 0.1f}, s * 0.06f), pal::white, line * 0.6f,
                   pal::ink, false);
        break;
    }
    default: { // cherry / twin dots
        for (int side = -1; side <= 1; side += 2) {
            fill(cv,
                 capsule(c + Vec{side * s * 0.18f, -s * 0.05f}, c + Vec{s * 0.05f, s * 0.38f},
                         line * 0.6f),
                 pal::green);
            filled(cv, circle(c + Vec{side * s * 0.2f, -s * 0.18f}, s * 0.2f),
                   Radial{c + Vec{side * s * 0.25f, -s * 0.1f}, s * 0.3f, lighten(col, 0.5f), col},
                   line);
        }
        filled(cv, ellipse(c + Vec{s * 0.16f, s * 0.38f}, s * 0.14f, s * 0.07f, -20), pal::green,
               line * 0.7f, pal::ink, false);
        break;
    }
    }
}

// Faceted gem cut k (0..9) filling a box of size s.
void gem(Canvas& cv, int k, Vec c, float s, Color col) {
    // The line width follows the size, so small bracelet stones are not swamped by ink.
    const float line = s / 45;
    std::vector<Vec> pts;
    switch (k % 10) {
    case 0:
        pts = regularPoints(c, s * 0.45f, 16);
        break;
    case 1:
        pts = regularPoints(c, s * 0.45f, 6, 30);
        break;
    case 2:
        pts = regularPoints(c, s * 0.48f, 4, 45);
        break;
    case 3:
        pts = regularPoints(c, s * 0.46f, 8, 22.5f);
        break;
    case 4:
        pts = regularPoints(c, s * 0.47f, 3);
        break;
    case 5:
        pts = starPoints(c, s * 0.48f, s * 0.26f, 5);
        break;
    case 6:
        pts = {c + Vec{0, s * 0.46f}, c + Vec{s * 0.26f, 0}, c + Vec{0, -s * 0.46f},
               c + Vec{-s * 0.26f, 0}};
        break;
    case 7:
        pts = {c + Vec{-s * 0.3f, s * 0.42f},  c + Vec{s * 0.3f, s * 0.42f},
               c + Vec{s * 0.42f, s * 0.3f},   c + Vec{s * 0.42f, -s * 0.3f},
               c + Vec{s * 0.3f, -s * 0.42f},  c + Vec{-s * 0.3f, -s * 0.42f},
               c + Vec{-s * 0.42f, -s * 0.3f}, c + Vec{-s * 0.42f, s * 0.3f}};
        break;
    case 8:
        pts = regularPoints(c, s * 0.46f, 5);
        break;
    default: {
        // Starts at the top and goes round in 24 steps. The squared term lifts the lower half, so
        // the stone ends about 0.31 s below c but 0.39 s above it.
        for (int i = 0; i < 24; ++i) {
            const float a = geo::kPi * 2 * i / 24;
            const float hx = std::sin(a), hy = std::cos(a);
            pts.push_back(c + Vec{hx * s * 0.42f, (hy * 0.92f - 0.05f * std::abs(hx)) * s * 0.42f +
                                                      (hy < 0 ? hy * hy * s * 0.08f : 0)});
        }
        break;
    }
    }
    auto outer = polygon(pts);
    filled(cv, outer,
           Linear{c + Vec{-s * 0.4f, s * 0.4f}, c + Vec{s * 0.4f, -s * 0.4f}, lighten(col, 0.65f),
                  darken(col, 0.15f)},
           line);
    // facets: an inner table and spokes to the corners
    std::vector<Vec> inner;
    for (Vec p : pts) inner.push_back(c + (p - c) * 0.5f);
    filled(cv, polygon(inner), withAlpha(lighten(col, 0.35f), 0.9f), line * 0.7f, pal::ink, false);
    // The step limits the spokes on stones with many corners: 16 corners give step 2 and 24 give
    // step 3, eight spokes each. With fewer than eight the division gives 0, and without the floor
    // of 1 the loop would never end.
    for (size_t i = 0; i < pts.size(); i += std::max<size_t>(1, pts.size() / 8))
        fill(cv, capsule(inner[i], pts[i], line * 0.3f), withAlpha(pal::ink, 0.35f));
    drawSparkle(cv, c + Vec{-s * 0.17f, s * 0.17f}, s * 0.12f, pal::white);
}

} // namespace

// Paints a sticker in three stages: the motif goes on a canvas of its own, a white rim is grown
// from its alpha, and then rim and motif are laid on cv. Gems, family 5, are drawn straight on cv
// and return early without a rim. j counts from 1.
void drawSticker(Canvas& cv, int family, int j, Vec c, float size) {
    // The step of 7 gives the same j a different colour in each family: for j = 1, families 4, 5
    // and 6 take entries 8, 15 and 2.
    const Color col = kSticker20[(j - 1 + family * 7) % 20];
    const float line = size / 55;
    // a white die-cut rim makes every sticker read as a sticker
    if (family == 5) {
        gem(cv, j - 1, c, size * 0.9f, col);
        return;
    }
    // Family 4 takes the motifs in order. The others step by 3, which shares no factor with 10, so
    // ten stickers in a row still use each motif once: 1, 4, 7, 0, 3 and so on.
    const int m = family == 4 ? (j - 1) : (j - 1) * 3 + 1;
    // The motif needs its own canvas because the rim is made from its alpha alone; on cv the
    // picture behind would be outlined as well. Equal size and origin let the pixels match one to
    // one.
    Canvas tmp(Size{cv.width(), cv.height()}, cv.origin());
    motif(tmp, m, c, size * 0.82f, col, line);
    // Butterfly, bow and twin dots are left out, as they have no broad middle to carry a face. On
    // the moon the face is moved left, onto the thick part of the crescent.
    if (family == 6 && m % 10 != 4 && m % 10 != 5 && m % 10 != 9) { // a happy face
        const float s = size * 0.82f;
        const Vec f = c + Vec{0, m % 10 == 3 ? -s * 0.02f : -s * 0.04f} +
                      Vec{m % 10 == 3 ? -s * 0.1f : 0.0f, 0};
        for (int side = -1; side <= 1; side += 2)
            fill(tmp, circle(f + Vec{side * s * 0.09f, s * 0.04f}, s * 0.035f), pal::ink);
        fill(tmp,
             intersect(outline(circle(f + Vec{0, 0}, s * 0.07f), s * 0.025f),
                       roundBox(f + Vec{0, -s * 0.05f}, {s * 0.1f, s * 0.05f}, 0)),
             pal::ink);
        for (int side = -1; side <= 1; side += 2)
            fill(tmp, ellipse(f + Vec{side * s * 0.16f, -s * 0.03f}, s * 0.04f, s * 0.025f),
                 withAlpha(hex(0xff5c8a), 0.6f));
    }
    // From 11 on the motifs repeat, and the sparkle helps tell them from the first ten. It is
    // added before the alpha is read, so the rim takes it into account.
    if (j > 10) drawSparkle(tmp, c + Vec{size * 0.24f, size * 0.26f}, size * 0.11f, pal::white);
    // white die-cut rim: the motif's alpha grown by r pixels (separable max)
    const int r = std::max(2, int(size / 28)), w = cv.width(), h = cv.height();
    std::vector<float> a(size_t(w) * h), b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[size_t(y) * w + x] = tmp.pixel(x, y)[3];
    // First pass: each pixel takes the largest alpha within r along its row. The second pass does
    // the same down the columns of b, so it must wait until b is complete. Together they cover a
    // square of side 2r + 1, for r = 4 with 18 reads a pixel instead of 81.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 0;
            for (int d = std::max(0, x - r); d <= std::min(w - 1, x + r); ++d)
                m = std::max(m, a[size_t(y) * w + d]);
            b[size_t(y) * w + x] = m;
        }
    Canvas rim(Size{w, h}, cv.origin());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 0;
            for (int d = std::max(0, y - r); d <= std::min(h - 1, y + r); ++d)
                m = std::max(m, b[size_t(d) * w + x]);
            // The grown alpha is used as coverage, so the rim keeps the soft edge of the motif.
            if (m > 0) rim.blend(x, y, pal::white, m);
        }
    cv.draw(rim, cv.origin());
    cv.draw(tmp, cv.origin());
}

void drawDecoration(Canvas& cv, int j, Vec c, float size) {
    static const int motifs[12] = {4, 2, 0, 1, 5, 8, 9, 7, 3, 6, 0, 2};
    static const Color cols[12] = {hex(0x9b6bff), hex(0xff7eb3), hex(0xff4f7b), hex(0xffc23d),
                                   hex(0x4aa8ff), hex(0xf4b942), hex(0xff6b6b), hex(0x6cc070),
                                   hex(0xffd93d), hex(0x36c2a8), hex(0xb36bff), hex(0xffa94d)};
    const int k = (j - 1) % 12;
    // Decorations go straight on cv and get no white rim. Numbers 11 and 12 reuse the heart and
    // the flower in other colours, which the sparkle below sets apart further.
    motif(cv, motifs[k], c, size * 0.9f, cols[k], size / 40);
    if (j > 10) drawSparkle(cv, c + Vec{size * 0.32f, size * 0.32f}, size * 0.1f, pal::white);
}

void drawBracelet(Canvas& cv, int j, Vec c, float halfWidth, float deg) {
    const Vec along = rotateCw(Vec{1, 0}, deg); // across the arm
    const Vec normal = rotateCw(Vec{0, 1}, deg);
    const float line = 2.5f;
    // The offset is 0 at both ends and -10 along normal in the middle. Everything on the bracelet
    // is placed through at(), so it follows the same curve.
    auto at = [&](float t) { // t in [-1, 1]; the band bows a little toward the hand
        return c + along * (t * halfWidth) + normal * (-10 * (1 - t * t));
    };
    const int k = (j - 1) % 10;
    switch (k) {
    case 0:
    case 3:
    case 9: { // beads, pearls, gems
        const int n = k == 3 ? 13 : 9;
        for (int i = 0; i < n; ++i) {
            // Spreads the beads evenly from end to end. With halfWidth = 80, nine beads lie 20
            // apart and thirteen pearls about 13, less than their own width, so they overlap like
            // a tight string.
            const float t = -1 + 2.0f * i / (n - 1);
            const Color col = k == 0 ? kSticker20[i % 5] : k == 3 ? hex(0xfff8f0) : hex(0xbfe9ff);
            if (k == 9)
                gem(cv, 0, at(t), 26, col);
            else
                filled(cv, circle(at(t), k == 3 ? 10.0f : 13.0f),
                       Radial{at(t) + Vec{-4, 4}, 14, pal::white, col}, line);
        }
        break;
    }
    default: {
        // a solid band following the bow
        std::vector<Vec> pts;
        const float thick = k == 1 ? 13 : k == 4 ? 16 : 11;
        // Goes along one edge from left to right and back along the other, giving 34 corners in
        // order around the band. Walking both edges the same way would make the polygon cross
        // itself. thick is half the band's width.
        for (int i = 0; i <= 16; ++i) pts.push_back(at(-1 + i / 8.0f) + normal * thick);
        for (int i = 16; i >= 0; --i) pts.push_back(at(-1 + i / 8.0f) - normal * thick);
        static const Color bands[10] = {{},
                                        hex(0xf4b942),
                                        hex(0xff7eb3),
                                        {},
                                        hex(0x6f5bd6),
                                        hex(0x36c2a8),
                                        hex(0xc9ced6),
                                        hex(0x8bd14a),
                                        hex(0xff5c8a),
                                        {}};
        // Entries 0, 3 and 9 of the colour table are blank because those bracelets are made of
        // beads and never get here.
        filled(cv, polygon(pts),
               vertical(c.y - 20, darken(bands[k], 0.1f), c.y + 20, lighten(bands[k], 0.45f)),
               line);
        if (k == 2)
            for (int i = -1; i <= 1; ++i) drawHeart(cv, at(i * 0.55f) - normal * 22, 22, pal::red);
        if (k == 4) { // watch
            filled(cv, circle(at(0.1f), 26), hex(0xfff8f0), line);
            // The hands are set along plain x and y, so they do not turn with deg.
            fill(cv, capsule(at(0.1f), at(0.1f) + Vec{0, 14}, 2), pal::ink);
            fill(cv, capsule(at(0.1f), at(0.1f) + Vec{10, 0}, 2), pal::ink);
        }
        if (k == 5)
            for (int i = 0; i < 8; ++i)
                fill(cv,
                     capsule(at(-0.9f + i * 0.25f) + normal * 10,
                             at(-0.8f + i * 0.25f) - normal * 10, 2.5f),
                     pal::white);
        if (k == 6)
            for (int i = 0; i < 9; ++i)
                filled(cv, ellipse(at(-0.85f + i * 0.21f), 9, 6, deg), hex(0xe9eef5), 2, pal::ink,
                       false);
        if (k == 7)
            for (int i = -1; i <= 1; ++i)
                drawFlower(cv, at(i * 0.6f), 16, pal::pink, pal::yellow, 5, 0, 2);
        if (k == 8) motif(cv, 5, at(0.15f) - normal * 4, 52, hex(0xff5c8a), 2.5f);
        break;
    }
    }
}

// --- backgrounds -----------------------------------------------------------------------------

Color backgroundColor(int j, Vec p, Vec size, float px) {
    static const Color top[11] = {hex(0xffd6e7), hex(0xe6dcfb), hex(0xd2f2e9), hex(0xd6effc),
                                  hex(0xffe3cf), hex(0xfff1b8), hex(0xf1dcff), hex(0xcfe9ff),
                                  hex(0xffd0dc), hex(0xc8f0ea), hex(0xf6dcc2)};
    static const Color bottom[11] = {hex(0xff9ec4), hex(0xb8a1e8), hex(0x8fd9c4), hex(0x8ccaf0),
                                     hex(0xffb48a), hex(0xffd66b), hex(0xc9a4f0), hex(0x8fc3f5),
                                     hex(0xf78fa7), hex(0x6fc7bb), hex(0xd9a878)};
    // Backgrounds repeat after eleven, and j must be 1 or more. The two colour tables and the
    // cases below are all indexed by k, so they have to stay in step.
    const int k = (j - 1) % 11;
    Color c = mix(bottom[k], top[k], smoothstep(0, size.y, p.y));
    c.a = 1;
    // Motif sizes are given for a picture 768 wide. At 1536, s is 2, so p.x = 200 becomes 100 and
    // a pixel of 1 becomes 0.5, and the edges stay one real pixel soft. size.x must not be 0.
    const float s = size.x / 768; // motifs scale with the picture
    const Vec q = p * (1 / s);
    const float qpx = px / s;
    Color m{};
    int ix, iy;
    switch (k) {
    case 0:
        m = covered(withAlpha(pal::white, 0.45f),
                    cover(length(cellOf(q, 90, 90, ix, iy, true)) - 18, qpx));
        break;
    case 1:
        m = covered(withAlpha(pal::white, 0.3f), cover(std::abs(fmodPos(q.x, 96) - 48) - 18, qpx));
        break;
    case 2:
        m = covered(withAlpha(pal::white, 0.45f),
                    cover(heartDistance(cellOf(q, 120, 120, ix, iy, true), 40), qpx));
        break;
    case 3:
        m = covered(withAlpha(pal::white, 0.35f),
                    cover(std::abs(fmodPos(q.y + 22 * std::sin(q.x / 60), 90) - 45) - 12, qpx));
        break;
    case 4: {
        const Vec cc = cellOf(q, 130, 130, ix, iy, true);
        m = covered(
            withAlpha(pal::white, 0.5f),
            cover(starDistance(rotateCw(cc, (ix * 7 + iy * 13) % 40 - 20.0f), 24, 5, 2.4f), qpx));
        break;
    }
    case 5: {
        const float v = std::sin(q.x * geo::kPi / 80) * std::sin(q.y * geo::kPi / 80);
        // The factor 8 makes the squares solid once v passes 1 / 16, so just a narrow soft edge is
        // left between them.
        m = withAlpha(pal::white, 0.3f * clamp01(0.5f + v * 8));
        break;
    }
    case 6: {
        const Vec cc = cellOf(q, 140, 140, ix, iy, true);
        const float a = std::atan2(cc.y, cc.x);
        m = covered(
            withAlpha(pal::white, 0.45f),
            cover(length(cc) - 30 * (0.6f + 0.4f * std::abs(std::cos(2.5f * a))), qpx * 1.5f));
        break;
    }
    case 7: {
        const Vec cc = cellOf(q, 260, 200, ix, iy, true);
        // The cloud is the union of a flat ellipse and two circles, found as the smallest of the
        // three distances, and its edge is softened over two pixels.
        float d = ellipse({0, 0}, 60, 26)(cc);
        d = std::min(d, length(cc - Vec{-22, 14}) - 28);
        d = std::min(d, length(cc - Vec{20, 20}) - 34);
        m = covered(withAlpha(pal::white, 0.75f), cover(d, qpx * 2));
        break;
    }
    case 8:
        m = covered(withAlpha(pal::white, 0.3f),
                    cover(std::abs(fmodPos(q.x - q.y, 110) - 55) - 20, qpx));
        break;
    case 9: {
        const Vec cc = cellOf(q, 70, 70, ix, iy, true);
        const float h = hashNoise(ix, iy, 77);
        // About four cells in ten get a star if the hash is evenly spread, and the same hash sets
        // its size, from 6 to 10.
        if (h < 0.4f)
            m = covered(withAlpha(pal::white, 0.7f),
                        cover(starDistance(cc, 6 + 10 * h, 4, 3.2f), qpx));
        break;
    }
    default: { // warm planks
        const float plank = std::floor(q.y / 128);
        // Stretching the noise, slow in x and fast in y, makes long level streaks. The jump of 31
        // for each plank keeps the grain from running on into the next one.
        const float grain = valueNoise(Vec{q.x * 0.05f, q.y * 0.6f + plank * 31}, 1, 5);
        c = mix(c, darken(c, 0.12f), grain * 0.6f);
        // Only the last 2 units on each side of a plank's border pass this test, which leaves a
        // dark joint 4 units wide.
        m = covered(withAlpha(darken(bottom[k], 0.35f), 0.6f),
                    cover(std::abs(fmodPos(q.y, 128) - 64) - 62, qpx));
        break;
    }
    }
    return over(c, m);
}

} // namespace assetgen
