// Hand spa pictures: the hands and their overlays, the nail layers, bubbles and the tools.
#include "tools/assetgen/art.h"
#include "tools/assetgen/art_parts.h"

namespace assetgen {

using namespace geo;

namespace {

// --- tools, drawn in local units around their picture centre ---------------------------------

void tube(Canvas& cv, Xf xf) {
    // Line widths are given in canvas units and are not scaled by xf, so each tool multiplies its
    // own by the scale. At the panel's 0.62 this line is 1.86 wide.
    const float line = 3 * xf.scale;
    auto body = xf(inflate(polygon({{-34, -96}, {34, -96}, {24, 58}, {-24, 58}}), 4));
    // localPaint carries canvas points back to local units before asking the gradient, so the
    // shading turns and shrinks with the tool. A bare gradient would be read in canvas coordinates
    // and miss the shape.
    filled(cv, body, localPaint(Linear{{-36, 0}, {36, 0}, pal::pinkLight, pal::pink}, xf), line);
    filled(cv, xf(roundBox({0, -88}, {40, 10}, 4)), pal::pinkDeep, line, pal::ink, false); // crimp
    fill(cv, xf(roundBox({0, -10}, {26, 20}, 6)), withAlpha(pal::white, 0.9f));            // label
    fill(cv, xf(heart({0, -12}, 22)), pal::pink);
    filled(cv, xf(roundBox({0, 68}, {20, 12}, 5)), pal::white, line, pal::ink, false); // shoulder
    filled(cv, xf(cone({0, 78}, {0, 96}, 9, 4)), pal::white, line, pal::ink, false);   // nozzle
    fill(cv, xf(capsule({-16, -70}, {-12, 40}, 4)), withAlpha(pal::white, 0.55f));
}

// The bubbles rise to y = 53 while the bar ends at y = -34, so the drawing is not centred on its
// origin.
void soap(Canvas& cv, Xf xf) {
    const float line = 3 * xf.scale;
    filled(cv, xf(roundBox({0, 0}, {58, 34}, 22)),
           localPaint(vertical(-34, pal::lavender, 34, pal::lavenderLight), xf), line);
    fill(cv, xf(roundBox({0, 4}, {40, 18}, 14)), withAlpha(pal::white, 0.35f));
    for (Vec b : {Vec{-30, 34}, Vec{-8, 42}, Vec{20, 36}})
        filled(cv, xf(circle(b, 11)), withAlpha(pal::white, 0.75f), 2 * xf.scale, pal::ink, false);
}

void soapDish(Canvas& cv, Xf xf) {
    const float line = 3 * xf.scale;
    filled(cv, xf(ellipse({0, 0}, 84, 26)),
           localPaint(vertical(-26, pal::mint, 26, pal::mintLight), xf), line);
    fill(cv, xf(ellipse({0, 6}, 64, 14)), withAlpha(darken(pal::mint, 0.15f), 0.6f));
}

void showerHead(Canvas& cv, Xf xf) {
    const float line = 3 * xf.scale;
    // handle from the grip at the bottom up to the head, the head facing down-left
    filled(cv, xf(cone({14, -112}, {-8, 30}, 15, 11)),
           localPaint(Linear{{-15, 0}, {15, 0}, pal::white, pal::grey}, xf), line);
    const Vec head{-22, 62};
    filled(cv, xf(roundBox(head, {46, 26}, 20, 45)),
           localPaint(Linear{{-60, 90}, {20, 30}, pal::white, pal::aqua}, xf), line);
    // Turned clockwise by 45 degrees, the offset (0, -20) becomes about (-14, -14), down and to
    // the left. The face, its tilt and the row of holes share this angle with the head and must
    // turn together.
    const Vec face = head + rotateCw(Vec{0, -20}, 45);
    filled(cv, xf(ellipse(face, 40, 10, 45)), pal::aquaLight, line, pal::ink, false);
    for (int k = -2; k <= 2; ++k)
        fill(cv, xf(circle(face + rotateCw(Vec{k * 13.0f, 0}, 45), 3)), darken(pal::aqua, 0.3f));
}

void towel(Canvas& cv, Xf xf) {
    const float line = 3 * xf.scale;
    filled(cv, xf(roundBox({0, -8}, {64, 40}, 14)),
           localPaint(vertical(-48, pal::aqua, 32, pal::aquaLight), xf), line);
    // The upper fold spans y from 2 to 42 and is drawn second, so its outline covers the top of
    // the lower fold and reads as cloth lying over it.
    filled(cv, xf(roundBox({0, 22}, {64, 20}, 12)),
           localPaint(vertical(2, pal::aquaLight, 42, pal::white), xf), line, pal::ink, false);
    for (float y : {-30.0f, -20.0f})
        fill(cv, xf(roundBox({0, y}, {60, 3}, 1.5f)), withAlpha(pal::white, 0.85f));
    for (int k = -4; k <= 4; ++k)
        fill(cv, xf(capsule({k * 14.0f, -48}, {k * 14.0f, -54}, 2)), pal::aqua);
}

void maskBrush(Canvas& cv, Xf xf) {
    // Short, with the bristles around the stamp point (see kUseMaskBrush).
    const float line = 3 * xf.scale;
    filled(cv, xf(cone({-42, 0}, {-4, 0}, 5, 8)),
           localPaint(vertical(-8, hex(0xc98a55), 8, hex(0xf0c28e)), xf), line);
    filled(cv, xf(roundBox({2, 0}, {7, 15}, 3)),
           localPaint(vertical(-15, pal::grey, 15, pal::white), xf), line, pal::ink, false);
    // Inflating by 3 rounds the corners and carries the tip from x = 40 to 43, which is where the
    // gradient reaches mint.
    auto bristles = xf(inflate(polygon({{10, -13}, {32, -18}, {40, 0}, {32, 18}, {10, 13}}), 3));
    filled(cv, bristles, localPaint(Linear{{10, 0}, {43, 0}, pal::cream, pal::mint}, xf), line,
           pal::ink, false);
}

void maskBowl(Canvas& cv, Xf xf) {
    const float line = 3 * xf.scale;
    // The box ends at y = 10 and keeps the lower part of the ellipse, down to y = -44. The flat
    // cut is hidden by the surface ellipse drawn next, which has the same half width of 82 and is
    // centred at y = 8.
    auto bowl = xf(intersect(ellipse({0, 8}, 82, 52), roundBox({0, -30}, {90, 40}, 0)));
    filled(cv, bowl, localPaint(vertical(-44, pal::pinkDeep, 8, pal::pink), xf), line);
    filled(cv, xf(ellipse({0, 8}, 82, 18)),
           localPaint(vertical(-10, darken(pal::mint, 0.1f), 26, pal::mintLight), xf), line,
           pal::ink, false);
    fill(cv, xf(ellipse({-22, 12}, 22, 6)), withAlpha(pal::white, 0.6f));
}

// A short buffer, its length set by kUsePolisher; the grit marks lie on the working face.
void polisher(Canvas& cv, Xf xf) {
    // The half length stops 5 short of the picture's half width to leave room for the outline. The
    // bands on the face end 6 earlier still, while the grit marks keep fixed places near the
    // middle.
    const float line = 3 * xf.scale, half = kUsePolisher.w / 2.0f - 5;
    filled(cv, xf(roundBox({0, 0}, {half, 26}, 12)),
           localPaint(vertical(-26, pal::pinkDeep, 26, pal::pink), xf), line);
    fill(cv, xf(roundBox({0, 8}, {half - 6, 10}, 8)),
         localPaint(Linear{{-half, 0}, {half, 0}, pal::white, pal::pinkPale}, xf));
    fill(cv, xf(roundBox({0, -10}, {half - 6, 6}, 5)), withAlpha(pal::white, 0.35f));
    for (int k = 0; k < 4; ++k)
        fill(cv, xf(capsule({-38.0f + k * 12, 14}, {-30.0f + k * 12, 2}, 1.5f)),
             withAlpha(pal::pinkDeep, 0.6f));
}

// Nail clipper with its jaws at local (0, 0) and its body up-right; open lifts the lever.
// Held, it is drawn smaller and steeper than on the panel to fit kUseCutter.
constexpr float kHeldCutterScale = 0.8f, kHeldCutterTurn = -26;
void cutter(Canvas& cv, Xf xf, bool open) {
    const float line = 3 * xf.scale;
    // The turn adds to that of xf: the panel's 0 gives a body rising at 45 degrees, and the held
    // tool's -26 gives 71.
    const Xf body = xf.then(Xf{{0, 0}, 1, -45}); // local x runs from the jaws along the body
    filled(cv, body(roundBox({70, -6}, {68, 11}, 10)),
           localPaint(vertical(-17, pal::grey, 5, pal::white), body), line);
    // The lever has its own frame with the origin at the hinge, 120 along the body. Changing its
    // angle therefore swings it round the hinge pin, which is drawn at nearly the same point.
    const Xf lever = body.then(Xf{{120, 10}, 1, open ? -14.0f : -3.0f});
    filled(cv, lever(roundBox({-52, 8}, {62, 9}, 8)),
           localPaint(vertical(-2, pal::pink, 16, pal::pinkLight), lever), line);
    filled(cv, body(circle({120, 4}, 9)), pal::white, line, pal::ink, false);
    // Drawn last so that the jaw block covers the front end of the body. It spans local x from -4
    // to 20, round the origin that callers place on the point to cut.
    filled(cv, body(roundBox({8, 2}, {12, 12}, 4)),
           localPaint(vertical(-10, pal::grey, 14, pal::white), body), line, pal::ink, false);
}

// --- nails -----------------------------------------------------------------------------------

struct SpaNailFrame {
    // Centre, tilt and finger radius of one nail, in the coordinates of the spa hand.
    Vec centre;
    float deg, radius;
};
// finger is an index from 0 into three tables that must keep the same finger order. It is not
// checked, so callers with asset numbers from 1 subtract 1 first.
SpaNailFrame spaNail(int finger) {
    return {kSpaNailPoints[finger], kSpaFingerTilt[finger], kSpaFingers[finger].radius};
}

// Layer 1 is the clean nail, 2 the overgrowth, and any other number the dull coat. The layers
// share one frame and size, so their pictures line up when laid over each other.
void nailLayer(Canvas& cv, int finger, int layer) {
    const SpaNailFrame n = spaNail(finger);
    const Xf xf{n.centre, 1, n.deg};
    // Half width and half length, both in proportion to the finger's radius, so the thumb and the
    // little finger get nails that suit them from the same two ratios.
    const float w = n.radius * kSpaNailWidth / 2, l = n.radius * kSpaNailLength / 2;
    auto body = xf(roundBox({0, 0}, {w, l}, w * 0.85f));
    if (layer == 1) { // the clean nail
        fill(cv, body, localPaint(vertical(-l, pal::pinkLight, l, pal::nail), xf));
        // The pale patch is an ellipse centred on the lower end of the nail, so half of it would
        // hang over the edge; the intersection with body cuts that off.
        fill(cv, xf(intersect(ellipse({0, -l}, w * 0.8f, l * 0.55f), body)),
             withAlpha(pal::white, 0.6f));
        fill(cv, xf(capsule({-w * 0.45f, -l * 0.3f}, {-w * 0.4f, l * 0.6f}, w * 0.16f)),
             withAlpha(pal::white, 0.7f));
        fill(cv, outline(body, 2.5f), pal::ink);
    } else if (layer == 2) { // long, ragged overgrowth
        const float top = l + n.radius * kSpaNailTipLength;
        // The polygon starts just above the nail's centre and its upper points vary between 0.8
        // and 1.02 of top, which makes the ragged edge. top is measured from the nail centre, not
        // from the nail's end.
        auto tip = xf(inflate(polygon({{-w * 0.95f, l * 0.1f},
                                       {-w * 1.02f, top * 0.8f},
                                       {-w * 0.55f, top},
                                       {-w * 0.2f, top * 0.86f},
                                       {w * 0.15f, top * 1.02f},
                                       {w * 0.5f, top * 0.84f},
                                       {w * 0.98f, top * 0.95f},
                                       {w * 0.95f, l * 0.1f}}),
                              2));
        fill(cv, tip, localPaint(vertical(l * 0.1f, hex(0xfff6e4), top, hex(0xf1e2bf)), xf));
        fill(cv, xf(roundBox({0, l * 0.95f}, {w * 0.9f, 2.5f}, 2)), withAlpha(hex(0xb89a6a), 0.7f));
        fill(cv, outline(tip, 2.5f), pal::ink);
    } else { // dull coat over the nail
        // Grown by 2 so that the coat also hides the clean nail's outline, which reaches 1.25
        // beyond the nail's edge.
        auto coat = xf(inflate(roundBox({0, 0}, {w, l}, w * 0.85f), 2));
        const Vec o = n.centre;
        // The noise is taken relative to the nail centre, so the grain does not depend on where
        // the finger lies on the hand.
        fill(cv, coat, [o](Vec p) {
            const float g = valueNoise(p - o, 5, 33);
            return withAlpha(mix(hex(0xc9bea7), hex(0xa99d86), g), 0.92f);
        });
        for (int k = 0; k < 4; ++k)
            fill(cv,
                 xf(capsule({-w * 0.7f, -l * 0.5f + k * l * 0.33f},
                            {w * 0.5f, -l * 0.3f + k * l * 0.33f}, 1.2f)),
                 withAlpha(pal::white, 0.45f));
        fill(cv, outline(coat, 2), withAlpha(pal::ink, 0.6f));
    }
}

// --- hand overlays ---------------------------------------------------------------------------

void handDirt(Canvas& cv, const HandModel& h) {
    // Drawn in by 4 so that the dirt stays clear of the hand's outline.
    const auto s = inflate(handShape(h), -4);
    fill(cv, s, [](Vec p) {
        // Broad patches with some finer detail. Noise up to 0.5 leaves the skin bare, 0.61 gives
        // an alpha of 0.3, and from 0.72 on it stays at 0.6.
        const float n = valueNoise(p, 42, 7) * 0.75f + valueNoise(p, 19, 8) * 0.25f;
        const float a = smoothstep(0.5f, 0.72f, n) * 0.6f;
        return withAlpha(mix(hex(0x8a6a4a), hex(0x6e5238), valueNoise(p, 6, 9)), a);
    });
    fill(cv, s, [](Vec p) { // round specks
        // floor, not a plain cast, because the hand's canvas may reach below zero and a cast would
        // merge the cells on both sides of it.
        const int ix = int(std::floor(p.x / 16)), iy = int(std::floor(p.y / 16));
        if (hashNoise(ix, iy, 10) < 0.82f) return Color{};
        // The speck's centre stays between 0.3 and 0.7 of its 16 wide cell, at least 4.8 from the
        // border. With a radius of 3.5 it never crosses into a neighbour, which would cut it off,
        // as a pixel looks up just its own cell.
        const Vec c{(ix + 0.3f + 0.4f * hashNoise(ix, iy, 11)) * 16,
                    (iy + 0.3f + 0.4f * hashNoise(ix, iy, 12)) * 16};
        return withAlpha(hex(0x5e4530), 0.75f * clamp01(3.5f - length(p - c)));
    });
}

void handMask(Canvas& cv, const HandModel& h) {
    const auto hand = inflate(handShape(h), -3);
    // The paste covers the palm and the first quarter of the forearm, blended so that no notch
    // shows at the wrist.
    const auto back = smoothUnite(
        roundBox(h.palmCentre + Vec{0, -10}, h.palmHalf + Vec{4, 6}, h.palmRound),
        capsule(h.armTop, h.armTop + (h.armBottom - h.armTop) * 0.25f, h.armRadius), 30);
    // The maximum of two distances is their intersection, so the paste stays on the hand. The
    // noise moves its edge by up to 5 either way. back.box bounds the work, as the box of
    // handShape is 20000 wide.
    auto paste = shape(
        [=](Vec p) { return std::max(hand(p), back(p) + 10 * (valueNoise(p, 26, 4) - 0.5f)); },
        back.box);
    fill(cv, paste, [](Vec p) {
        const float n = valueNoise(p, 24, 3) * 0.7f + valueNoise(p, 60, 5) * 0.3f;
        return withAlpha(mix(hex(0x9fe0b8), hex(0xc9f2d6), n), 0.96f);
    });
    fill(cv, outline(paste, 2.5f), withAlpha(hex(0x4f9b74), 0.8f));
    Rng rng(42);
    for (int k = 0; k < 9; ++k) { // cucumber slices
        const Vec c{
            rng.uniform(h.palmCentre.x - h.palmHalf.x * 0.6f, h.palmCentre.x + h.palmHalf.x * 0.6f),
            rng.uniform(h.palmCentre.y - h.palmHalf.y * 0.6f,
                        h.palmCentre.y + h.palmHalf.y * 0.6f)};
        // The position is drawn before this test, so six of the nine are thrown away but still
        // advance the generator. Moving the test up would shift the slices that remain, k = 0, 3
        // and 6.
        if (k % 3) continue;
        filled(cv, circle(c, 20), Radial{c, 20, hex(0xe8f7c8), hex(0x6cb85a)}, 2.5f, hex(0x3f7f3a),
               false);
        for (int s = 0; s < 6; ++s)
            fill(cv, circle(c + rotateCw(Vec{0, 9}, s * 60.0f), 2), hex(0xf3ffe0));
    }
}

// The hand and its overlays use this one size and origin, so they fit when stacked. The size comes
// from kSpaHand and not from the asset, so the two have to agree.
Canvas spaCanvas() {
    return Canvas(kSpaHand, kSpaHandOrigin);
}

} // namespace

bool drawSpaArt(const Asset& a, Canvas& cv) {
    const Vec centre{a.size.w / 2.0f, a.size.h / 2.0f};
    switch (a.art) {
    case Art::SpaBackground: {
        fill(cv, roundBox(centre, centre, 0), [](Vec p) {
            const Vec t{std::fmod(p.x, 96.0f), std::fmod(p.y, 96.0f)};
            // Distance to the nearest tile border: at x = 100 the point is 4 into its tile, so at
            // most 4 away. Within 1 of a border the joint colour is full, and by 3 it has faded
            // into the tile.
            const float grout = std::min(std::min(t.x, 96 - t.x), std::min(t.y, 96 - t.y));
            Color c = mix(hex(0x9fd8ea), hex(0xe3f6fb), p.y / 1024);
            c = mix(c, lighten(c, 0.25f), valueNoise(p, 48, 2) * 0.5f);
            return mix(withAlpha(lighten(c, 0.5f), 1), c, smoothstep(1, 3, grout));
        });
        // A fixed seed gives the same bubbles on every run. Adding or reordering draws in the loop
        // moves the bubbles that follow.
        Rng rng(7);
        for (int k = 0; k < 26; ++k) {
            const Vec c{rng.uniform(20, 748), rng.uniform(40, 1000)};
            const float r = rng.uniform(6, 18);
            fill(cv, outline(circle(c, r), 2.5f), withAlpha(pal::white, 0.75f));
            fill(cv, circle(c + Vec{-r * 0.35f, r * 0.35f}, r * 0.2f), withAlpha(pal::white, 0.8f));
        }
        return true;
    }
    case Art::SpaWater: {
        const auto pool = ellipse(centre, centre.x - 6, centre.y - 6);
        fill(
            cv, pool,
            Radial{centre, centre.x, withAlpha(pal::aquaLight, 0.55f), withAlpha(pal::aqua, 0.75f)},
            8);
        for (int k = 1; k <= 4; ++k)
            fill(cv,
                 outline(ellipse(centre + Vec{0, -20}, centre.x * 0.22f * k, centre.y * 0.2f * k),
                         3),
                 withAlpha(pal::white, 0.35f), 2);
        fill(cv, outline(pool, 5), withAlpha(pal::white, 0.6f), 3);
        return true;
    }
    case Art::SpaHand:
        cv = spaCanvas();
        // Drawn without its shadow, which is a picture of its own and shares this canvas frame.
        drawHand(cv, spaHand(), false);
        return true;
    case Art::SpaHandShadow: {
        cv = spaCanvas();
        fill(cv, moved(handShape(spaHand()), Vec{12, -16}), withAlpha(pal::ink, 0.3f), 22);
        // Fades out before the picture's edges: the right hand's copy lies over the left hand,
        // where a cut-off edge would show as a hard line.
        constexpr float kFade = 32, kClear = 8; // fade width, clear margin at the edge
        // The clip fades over kFade centred on its edge, so half a fade is taken off here. The
        // shadow is then gone at exactly kClear from the border: 8 + 16 inside it, plus 16 of
        // fade.
        const Vec half{kSpaHand.w / 2.0f - kClear - kFade / 2,
                       kSpaHand.h / 2.0f - kClear - kFade / 2};
        cv.clip(roundBox(kSpaHandAnchor, half, 0), kFade);
        return true;
    }
    case Art::SpaHandDirt:
        cv = spaCanvas();
        handDirt(cv, spaHand());
        return true;
    case Art::SpaMask:
        cv = spaCanvas();
        handMask(cv, spaHand());
        return true;
    case Art::SpaNail: {
        // Asset numbers start at 1 and the tables at 0. The origin below puts the nail's centre at
        // the middle of the picture while nailLayer keeps drawing in hand coordinates.
        const Vec n = kSpaNailPoints[a.a - 1];
        cv = Canvas(a.size, n - Vec{a.size.w / 2.0f, a.size.h / 2.0f});
        nailLayer(cv, a.a - 1, a.b);
        return true;
    }
    case Art::Cream: {
        auto blob = smoothUnite(
            ellipse(centre + Vec{0, -10}, 40, 18),
            smoothUnite(ellipse(centre + Vec{-4, 6}, 28, 14), circle(centre + Vec{4, 20}, 10), 6),
            6);
        filled(cv, blob, vertical(centre.y - 30, hex(0xfbe9f1), centre.y + 30, pal::white), 3);
        fill(cv, ellipse(centre + Vec{-14, 4}, 9, 4, -15), withAlpha(pal::white, 0.9f));
        return true;
    }
    case Art::Bubble: {
        const float r = centre.x - 3;
        // The film is thinner in the middle, 0.35, than at the rim, 0.65, so what lies behind
        // shows through the centre.
        fill(cv, circle(centre, r),
             Radial{centre + Vec{4, -4}, r, withAlpha(pal::pinkPale, 0.35f),
                    withAlpha(pal::pink, 0.65f)});
        fill(cv, outline(circle(centre, r), 2.5f), withAlpha(pal::pinkDeep, 0.85f));
        fill(cv, ellipse(centre + Vec{-r * 0.35f, r * 0.4f}, r * 0.3f, r * 0.16f, -35),
             withAlpha(pal::white, 0.9f));
        return true;
    }
    case Art::Drop: { // shown at 0.2: drawn five times larger than it is seen
        // The radius leaves 8 free at the sides and, with the cone's lower end at r + 8, also at
        // the bottom. The line grows with the picture so that it survives the reduction.
        const float r = a.size.w / 2.0f - 8, line = a.size.w / 20.0f;
        auto drop = cone({centre.x, r + 8}, {centre.x, a.size.h - 10.0f}, r, 4);
        filled(cv, drop, vertical(0, darken(pal::aqua, 0.15f), float(a.size.h), pal::aquaLight),
               line, pal::ink, false);
        fill(cv, ellipse({centre.x - r * 0.35f, r + 20}, r * 0.2f, r * 0.38f),
             withAlpha(pal::white, 0.85f));
        return true;
    }
    case Art::RoundHint: {
        const float r = centre.x - 8;
        // The wider ink ring goes first; the 8 wide ring on top leaves 2 of ink showing on either
        // side.
        fill(cv, outline(circle(centre, r), 12), withAlpha(pal::ink, 0.8f));
        fill(cv, outline(circle(centre, r), 8), Radial{centre, r + 4, pal::white, pal::yellow});
        return true;
    }
    case Art::HandHint:
        // The fingertip is the local origin, so it lands 4 in from the upper left corner. The
        // finger points down before the turn, and 135 degrees clockwise makes it point up and to
        // the left.
        drawPointingHand(cv, Xf{{4, float(a.size.h) - 4}, 0.92f, 135});
        return true;
    case Art::Brush:
        // Solid white up to 0.55 of the radius, then fading to nothing at the rim, so that stamps
        // laid side by side blend without hard edges.
        fill(cv, circle(centre, centre.x), [centre](Vec p) {
            const float t = length(p - centre) / centre.x;
            return withAlpha(pal::white, 1 - smoothstep(0.55f, 1.0f, t));
        });
        return true;
    case Art::BottomPanel: {
        const float top = a.size.h - 12.0f;
        // The shelf is 20 wider than the picture on both sides, which puts the upright parts of
        // its outline out of view.
        auto shelf = roundBox({centre.x, top / 2}, {centre.x + 20, top / 2}, 40);
        fill(cv, shelf, vertical(0, hex(0xf7a8c8), top, hex(0xffe0ec)));
        fill(cv, roundBox({centre.x, top - 6}, {centre.x + 20, 6}, 6), withAlpha(pal::white, 0.6f));
        fill(cv, outline(shelf, 4), pal::ink);
        for (float x = 12; x < a.size.w; x += 26)
            fill(cv, capsule({x, top - 22}, {x + 12, top - 22}, 1.6f), withAlpha(pal::white, 0.8f));
        for (float x : {205.0f, 535.0f})
            fill(cv, ellipse({x, 140}, 120, 26), withAlpha(pal::pinkDeep, 0.25f), 10);
        return true;
    }
    case Art::NextButton:
        drawRoundButton(cv, centre, centre.x - 5, pal::mint);
        // The same triangle is built again for the outline, so a change to its points has to be
        // made in both places.
        fill(cv,
             inflate(polygon({centre + Vec{-14, 22}, centre + Vec{20, 6}, centre + Vec{-14, -10}}),
                     3),
             pal::white);
        fill(cv,
             outline(inflate(polygon({centre + Vec{-14, 22}, centre + Vec{20, 6},
                                      centre + Vec{-14, -10}}),
                             3),
                     3),
             pal::ink);
        drawLabel(cv, "NEXT", centre + Vec{0, -26}, 20, pal::white, 70, 3);
        return true;
    case Art::PanelTube:
        tube(cv, Xf{centre, 0.62f, 40});
        return true;
    case Art::PanelSoap:
        soap(cv, Xf{centre, 0.95f, 0});
        return true;
    case Art::SoapDish:
        soapDish(cv, Xf{centre, 1, 0});
        return true;
    case Art::PanelShower:
        showerHead(cv, Xf{centre + Vec{8, -2}, 0.58f, 0});
        return true;
    case Art::PanelTowel:
        towel(cv, Xf{centre, 1, 0});
        return true;
    case Art::PanelPolisher:
        polisher(cv, Xf{centre, 1, -30});
        return true;
    case Art::PanelCutter:
        // The cutter's origin is at its jaws, not its middle, so it starts 48 down and left of the
        // centre to bring the body into the picture.
        cutter(cv, Xf{centre + Vec{-48, -48}, 0.72f, 0}, true);
        return true;
    case Art::MaskBowl:
        maskBowl(cv, Xf{centre, 1, 0});
        return true;
    case Art::UseTube:
        // The nozzle reaches 100 above the tube's origin, so an origin 110 below the top edge
        // leaves the opening 10 from it.
        tube(cv, Xf{{centre.x, float(a.size.h) - 110}, 1, 0});
        return true;
    case Art::UseSoap:
        // Lowered by 6 to make room for the bubbles on top of the bar.
        soap(cv, Xf{centre + Vec{0, -6}, 1, 0});
        return true;
    case Art::UseShower:
        showerHead(cv, Xf{centre, 1, 0});
        return true;
    case Art::UseTowel:
        towel(cv, Xf{centre, 1, 0});
        return true;
    case Art::UseMaskBrush:
        maskBrush(cv, Xf{centre, 1, 0});
        return true;
    case Art::UsePolisher:
        polisher(cv, Xf{centre, 1, 0});
        return true;
    case Art::UseCutterOpen:
    case Art::UseCutterClosed: // the jaws on the tip point, the body standing steeply up-right
        // Both states use the same placement, so the jaws stay put when the pictures are swapped
        // and just the lever moves.
        cutter(cv, Xf{{10, 10}, kHeldCutterScale, kHeldCutterTurn}, a.art == Art::UseCutterOpen);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen
