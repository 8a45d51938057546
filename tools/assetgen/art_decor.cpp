// Decoration view pictures: backgrounds, the mat, the hand, the five-nail sets and their art,
// wrist overlays, decorations, the panels, their buttons and the photo frames.
#include "tools/assetgen/art.h"
#include "tools/assetgen/art_parts.h"

namespace assetgen {

using namespace geo;

namespace {

// For a view point, the nail (0..4) it falls on and the point in nail picture units, with
// the nail's scale (view units per nail unit). Returns the distance (view units) to the
// nearest nail of `distance(q)`.
template <class D> float nearestNail(Vec p, D distance, int& nail, Vec& q) {
    // Callers leave nail and q unset, so best starts far above the distances that occur and the
    // first nail already fills both.
    float best = 1e9f;
    for (int i = 0; i < 5; ++i) {
        const Vec local = viewToDecorNail(i, p) - kEditorNailOrigin;
        // Nail units are turned into view units before the comparison, so nails of different
        // scales compete fairly: 10 nail units at scale 0.2 count as 2. The strict test below
        // keeps the lower index on a tie.
        const float d = distance(local) * kDecorNails[i].scale;
        if (d < best) {
            best = d;
            nail = i;
            q = local;
        }
    }
    return best;
}

// The canvas starts at kDecorNailSetOrigin, so pixelCentre gives the view points that nearestNail
// expects. The nail colour, its gloss and its art share this canvas and therefore line up.
Canvas nailSetCanvas() {
    return Canvas(kDecorNailSet, kDecorNailSetOrigin);
}

void nailSet(Canvas& cv, int s) {
    int nail;
    Vec q;
    auto dist = [s](Vec local) { return nailShapeDistance(s, local); };
    // The box must not cut off a nail, and the five are spread over the canvas, so it is simply
    // made huge.
    const Box all{-1e4f, -1e4f, 1e4f, 1e4f};
    fill(cv, shape([&](Vec p) { return nearestNail(p, dist, nail, q); }, all), [&](Vec p) {
        // The lookup is repeated for the colour because nail and q are shared by both lambdas.
        // Without it q would belong to whichever point was measured last.
        nearestNail(p, dist, nail, q);
        // The blend runs from pinkLight at q.y = 0 to nail at kEditorNail.h. The clamp covers edge
        // pixels that lie slightly outside that range.
        return mix(pal::pinkLight, pal::nail, clamp01(q.y / kEditorNail.h));
    });
}

void nailSetTop(Canvas& cv, int s) {
    int nail;
    Vec q;
    auto dist = [s](Vec local) { return nailShapeDistance(s, local); };
    for (int j = 0; j < cv.height(); ++j)
        for (int i = 0; i < cv.width(); ++i) {
            const Vec p = cv.pixelCentre(i, j);
            // The call also sets nail and q, which the next lines use. Pixels more than 2 view
            // units outside the nearest nail are skipped.
            if (nearestNail(p, dist, nail, q) > 2) continue;
            // 1 / scale is the size of one view unit in nail units, for example 4 at scale 0.25.
            // The same value is called px in nailArt.
            const Color c = nailGlossColor(s, q, 1 / kDecorNails[nail].scale);
            cv.blend(i, j, c, 1);
        }
}

void nailArt(Canvas& cv, int art) {
    int nail;
    Vec q;
    // This distance takes no set number, unlike the one in nailSet, so the art's outline is the
    // same whatever nail set lies beneath it.
    auto dist = [](Vec local) { return nailUnionDistance(local); };
    for (int j = 0; j < cv.height(); ++j)
        for (int i = 0; i < cv.width(); ++i) {
            const Vec p = cv.pixelCentre(i, j);
            const float d = nearestNail(p, dist, nail, q);
            if (d > 2) continue;
            const float px = 1 / kDecorNails[nail].scale;
            // Coverage falls from 1 at d = -0.5 through 0.5 on the edge to 0 at d = 0.5, a soft
            // edge one view unit wide. The cut at 2 above therefore loses nothing.
            cv.blend(i, j, nailArtColor(art, q, px), clamp01(0.5f - d));
            // The ink line lies inside the edge: the inner term is at most 0 for d from -1.2 to 0,
            // so the line does not widen the nail.
            cv.blend(i, j, pal::ink, clamp01(0.5f - (std::abs(d + 0.6f) - 0.6f)));
        }
}

void mat(Canvas& cv, Vec c) {
    const Vec half{c.x - 8, c.y - 8};
    auto m = roundBox(c, half, 60);
    // The blurred shadow is drawn first, shifted by -8 in y, so that the mat covers all but its
    // rim.
    fill(cv, moved(m, Vec{0, -8}), withAlpha(pal::ink, 0.25f), 14);
    fill(cv, m, [c](Vec p) {
        // weave stays within 0.25 to 0.75 and so adds 0.15 to 0.45 to the mix below; the noise
        // breaks up the regular pattern.
        const float weave = 0.5f + 0.25f * std::sin(p.x * 0.9f) * std::sin(p.y * 0.9f);
        return mix(pal::cream, hex(0xffe9d6), weave * 0.6f + 0.4f * valueNoise(p, 30, 14));
    });
    auto border = outline(roundBox(c, half - Vec{22, 22}, 44), 4);
    fill(cv,
         shape(
             [=](Vec p) { // dashed stitching
                 // Adding 10 pushes the point outside the 4 wide line, which leaves a gap. The
                 // sine repeats about every 18 units of x + y, so dashes and gaps are each about 9
                 // long on a straight side. Distances only grow, so border.box still fits.
                 const float dash = std::sin((p.x + p.y) * 0.35f) > 0 ? 0.0f : 10.0f;
                 return border(p) + dash;
             },
             border.box),
         withAlpha(pal::pinkDeep, 0.7f));
    fill(cv, outline(m, 4), pal::ink);
}

// Icons of the decoration view's categories, on their buttons.
void categoryIcon(Canvas& cv, int k, Vec c) {
    switch (k) {
    case 1: { // background: a little picture
        filled(cv, roundBox(c, {34, 26}, 6), pal::aquaLight, 3);
        fill(cv,
             polygon({c + Vec{-30, -22}, c + Vec{-8, 8}, c + Vec{8, -10}, c + Vec{18, 0},
                      c + Vec{30, -22}}),
             pal::green);
        fill(cv, circle(c + Vec{14, 12}, 7), pal::yellow);
        // The picture's edge is drawn last, over the hills and the sun.
        fill(cv, outline(roundBox(c, {34, 26}, 6), 3), pal::ink);
        break;
    }
    case 2: { // nail shape
        // xf.local turns a canvas point into nail units at scale 0.13. Each distance is multiplied
        // by xf.scale again, so that line widths and soft edges count in canvas units.
        const Xf xf{c + Vec{-20, -30}, 0.13f, 0};
        fill(cv,
             shape([=](Vec p) { return nailShapeDistance(1, xf.local(p)) * xf.scale; },
                   boxAround(c, 40, 40)),
             pal::nail);
        fill(cv,
             shape(
                 [=](Vec p) {
                     return std::abs(nailShapeDistance(1, xf.local(p)) * xf.scale) - 1.5f;
                 },
                 boxAround(c, 40, 40)),
             pal::ink);
        drawBottle(cv, c + Vec{22, -6}, 48, pal::pink, 12);
        break;
    }
    case 3:
        drawBracelet(cv, 1, c + Vec{0, 6}, 34, 0);
        break;
    case 4: {
        const Xf xf{c + Vec{-20, -31}, 0.13f, 0};
        for (int j = 0; j < cv.height(); ++j)
            for (int i = 0; i < cv.width(); ++i) {
                const Vec p = cv.pixelCentre(i, j);
                const Vec q = xf.local(p);
                const float d = nailUnionDistance(q) * xf.scale;
                if (d > 2) continue;
                cv.blend(i, j, nailArtColor(2, q, 1 / xf.scale), clamp01(0.5f - d));
                cv.blend(i, j, pal::ink, clamp01(0.5f - (std::abs(d + 0.75f) - 0.75f)));
            }
        break;
    }
    default:
        drawDecoration(cv, 1, c, 70);
        break;
    }
}

void frame(Canvas& cv, int f) {
    const Vec c{cv.width() / 2.0f, cv.height() / 2.0f};
    // the opening is a little smaller than the photo at 0.9, so no gap shows
    const Vec hole{kDesignW * kPhotoScale / 2 - 6, kDesignH * kPhotoScale / 2 - 6};
    // Cutting the opening out of the outer box leaves it transparent, so the photo can show
    // through.
    auto border = subtract(roundBox(c, c - Vec{4, 4}, 30), roundBox(c, hole, 10));
    static const Color base[3] = {pal::pink, pal::gold, pal::mint};
    // f counts from 1; 0 would index before the array. Colours repeat after three frames but the
    // ornaments below do not: f = 4 would be pink again, with flowers.
    const Color col = base[(f - 1) % 3];
    fill(cv, border, vertical(0, darken(col, 0.1f), float(cv.height()), lighten(col, 0.35f)));
    fill(cv, outline(roundBox(c, c - Vec{4, 4}, 30), 4), pal::ink);
    fill(cv, outline(roundBox(c, hole, 10), 4), pal::ink);
    fill(cv, outline(roundBox(c, c - Vec{24, 24}, 20), 3), withAlpha(pal::white, 0.6f));
    // corner ornaments, different for each frame
    const Vec corners[4] = {{30, 30},
                            {cv.width() - 30.0f, 30},
                            {30, cv.height() - 30.0f},
                            {cv.width() - 30.0f, cv.height() - 30.0f}};
    for (int k = 0; k < 4; ++k) {
        if (f == 1)
            drawHeart(cv, corners[k], 44, pal::red);
        else if (f == 2)
            drawStar(cv, corners[k], 26, pal::yellow);
        else
            drawFlower(cv, corners[k], 26, pal::white, pal::yellow);
    }
    // k runs from 1 to 7, which leaves out both ends, where the corner ornaments sit. At a height
    // of 800 the dots fall at 100, 200 and so on to 700.
    for (int k = 1; k < 8; ++k) { // small dots along the long sides
        const float y = cv.height() * k / 8.0f;
        for (float x : {22.0f, cv.width() - 22.0f})
            fill(cv, circle({x, y}, 5), withAlpha(pal::white, 0.85f));
    }
}

} // namespace

// Picks the drawing by a.art; a.a is the number within that kind, and for item thumbnails a.b is
// the item. Cases that need view coordinates replace cv with a canvas that has its own origin. Art
// of another kind returns false with cv untouched, so drawPicture can offer the same canvas to the
// next function.
bool drawDecorArt(const Asset& a, Canvas& cv) {
    const Vec centre{a.size.w / 2.0f, a.size.h / 2.0f};
    switch (a.art) {
    case Art::DecorBackground: {
        const Vec size{float(a.size.w), float(a.size.h)};
        const int j = a.a;
        fill(cv, roundBox(centre, centre, 0),
             [=](Vec p) { return backgroundColor(j, p, size, 1); });
        return true;
    }
    case Art::Mat:
        mat(cv, centre);
        return true;
    case Art::DecorHand:
        // The new canvas replaces the caller's, so kDecorHand has to equal the asset's size for
        // drawPicture to keep its promise.
        cv = Canvas(kDecorHand, kDecorHandOrigin);
        drawHand(cv, decorHand(), true, 2.5f);
        return true;
    case Art::NailSet:
        cv = nailSetCanvas();
        nailSet(cv, a.a);
        return true;
    case Art::NailSetTop:
        cv = nailSetCanvas();
        nailSetTop(cv, a.a);
        return true;
    case Art::NailArt:
        cv = nailSetCanvas();
        nailArt(cv, a.a);
        return true;
    case Art::Overlay3: {
        // With this origin kOverlay3Pos falls on the middle of the picture, and the bracelet can
        // be drawn in view coordinates.
        cv = Canvas(a.size, kOverlay3Pos - centre);
        const Vec arm = kDecorForearmTop - kDecorForearmBottom;
        // x comes before y in atan2, so the angle is measured from the y axis: an upright arm
        // gives 0 and an arm along (1, 1) gives 45.
        const float deg = std::atan2(arm.x, arm.y) * 180 / kPi; // the arm's lean, clockwise
        drawBracelet(cv, a.a, kOverlay3Pos, kDecorForearmRadius + 6, deg);
        return true;
    }
    case Art::Decoration:
        drawDecoration(cv, a.a, centre, a.size.w - 8.0f);
        return true;
    case Art::CategoryThumb:
        drawButton(cv, grow(boxAround(centre, centre.x, centre.y), -6), 22, pal::pinkPale);
        categoryIcon(cv, a.a, centre + Vec{0, 2});
        return true;
    // a.a uses the same category numbers as categoryIcon, and a.b selects the item within the
    // category.
    case Art::ItemThumb: {
        drawButton(cv, grow(boxAround(centre, centre.x, centre.y), -6), 22, pal::white);
        const int j = a.b;
        switch (a.a) {
        case 1: {
            const Box b = boxAround(centre, 36, 42);
            fill(cv, roundBox(centre, {36, 42}, 8), [=](Vec p) {
                // Maps the 72 x 84 window onto a 768 x 1024 background: 36 units in from the left
                // becomes 384. The factors are about 10.7 and 12.2, so the picture is slightly
                // squeezed in height.
                const Vec local{(p.x - b.x0) * 768 / 72, (p.y - b.y0) * 1024 / 84};
                return backgroundColor(j, local, {768, 1024}, 10);
            });
            fill(cv, outline(roundBox(centre, {36, 42}, 8), 3), pal::ink);
            break;
        }
        case 2: {
            // The scale makes the nail 72 high, and the offset of -36 centres that height on the
            // button.
            const Xf xf{centre + Vec{-22.5f, -36}, 72.0f / kEditorNail.h, 0};
            auto nail = shape([=](Vec p) { return nailShapeDistance(j, xf.local(p)) * xf.scale; },
                              boxAround(centre, 40, 44));
            fill(cv, moved(nail, Vec{2, -3}), withAlpha(pal::ink, 0.25f), 4);
            fill(cv, nail, vertical(centre.y - 36, pal::pinkLight, centre.y + 36, pal::nail));
            fill(cv, nail, [=](Vec p) { return nailGlossColor(j, xf.local(p), 1 / xf.scale); });
            fill(cv, outline(nail, 2.5f), pal::ink);
            break;
        }
        case 3: {
            // The origin is minus half the size, so (0, 0) is the middle of this canvas. The
            // bracelet is drawn there at the radius used on the arm, without the lean, and then
            // shrunk to 0.42.
            Canvas big(kOverlay3, Vec{-kOverlay3.w / 2.0f, -kOverlay3.h / 2.0f});
            drawBracelet(big, j, {0, 0}, kDecorForearmRadius + 6, 0);
            cv.drawScaled(big, centre + Vec{0, 4}, 0.42f);
            break;
        }
        case 4: {
            const Xf xf{centre + Vec{-23.6f, -36}, 72.0f / kEditorNail.h, 0};
            for (int y = 0; y < cv.height(); ++y)
                for (int x = 0; x < cv.width(); ++x) {
                    const Vec q = xf.local(cv.pixelCentre(x, y));
                    const float d = nailUnionDistance(q) * xf.scale;
                    if (d > 2) continue;
                    cv.blend(x, y, nailArtColor(j, q, 1 / xf.scale), clamp01(0.5f - d));
                    // The line is 2 wide and lies inside the edge, from d = -2 to 0.
                    cv.blend(x, y, pal::ink, clamp01(0.5f - (std::abs(d + 1) - 1)));
                }
            break;
        }
        default:
            drawDecoration(cv, j, centre, 84);
            break;
        }
        return true;
    }
    case Art::TapHint:
        drawPointingHand(
            cv, Xf{{a.size.w * kTapHintAnchor.x, a.size.h * kTapHintAnchor.y}, 0.86f, 0}, -1);
        return true;
    case Art::AdStrip: {
        auto strip = roundBox(centre, centre - Vec{2, 2}, 10);
        fill(cv, strip, vertical(0, hex(0xd9d2e3), float(a.size.h), hex(0xf3eff7)));
        fill(cv, outline(strip, 3), pal::inkSoft);
        drawLabel(cv, "advertisement", centre, 34, hex(0xa99bb8), 0, 0);
        return true;
    }
    case Art::PanelStrip: {
        // The strip is larger than the picture: it spans x from -30 to the width + 30 and y from
        // -40 to the full height. Its sides and its lower edge, with their outline, thus fall
        // outside the canvas.
        auto strip = roundBox(centre + Vec{0, -20}, Vec{centre.x + 30, centre.y + 20}, 40);
        fill(cv, strip, vertical(0, pal::pinkDeep, float(a.size.h), pal::pink));
        fill(cv, roundBox({centre.x, kPanelButtonY}, {centre.x - 70, 58}, 30),
             withAlpha(pal::white, 0.3f));
        fill(cv, roundBox({centre.x, a.size.h - 10.0f}, {centre.x - 20, 4}, 4),
             withAlpha(pal::white, 0.5f));
        fill(cv, outline(strip, 4), pal::ink);
        return true;
    }
    case Art::ItemPanel: {
        // The panel spans y from -36 to the height - 4. With a corner radius of 36 the corners at
        // the low end lie wholly outside the picture, and only the other two show.
        auto panel = roundBox(centre + Vec{0, -20}, Vec{centre.x - 4, centre.y + 16}, 36);
        fill(cv, panel, vertical(0, hex(0xffd6e7), float(a.size.h), pal::pinkPale));
        fill(cv,
             outline(roundBox(centre + Vec{0, -14}, Vec{centre.x - 16, centre.y + 4}, 28), 2.5f),
             withAlpha(pal::white, 0.8f));
        fill(cv, outline(panel, 4), pal::ink);
        return true;
    }
    case Art::ArrowBig:
    case Art::ArrowSmall:
        drawArrowLeft(cv, centre, a.size.w - 6.0f, a.size.h - 8.0f, pal::yellow);
        return true;
    case Art::Frame:
        frame(cv, a.a);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen
