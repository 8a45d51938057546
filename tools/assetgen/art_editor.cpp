// Zoom editor pictures: the finger on its pillow, the nail shapes and gloss, patterns, colour
// swatches, stickers, the panel buttons and the sticker control panel.
#include "tools/assetgen/art.h"
#include "tools/assetgen/art_parts.h"

namespace assetgen {

using namespace geo;

namespace {

// j counts from 1 and wraps past the end of the table, so size() + 1 gives the first colour again.
// The modulo is unsigned, so j must not be below 1.
Color paint(int j) {
    const Rgb& c = kPaintColours[(j - 1) % kPaintColours.size()];
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1};
}

// Works in the coordinates of kEditorNailRect, so the canvas origin must be set to match. The
// capsule ends rad below tipY, which puts its round end exactly at tipY, 26 above the nail.
void finger(Canvas& cv) {
    const Rect& r = kEditorNailRect;
    const float cx = r.x + r.w / 2, tipY = r.y + r.h + 26;
    const float rad = kEditorFingerRadius;
    auto f = capsule({cx, -400}, {cx, tipY - rad}, rad);
    fill(cv, moved(f, Vec{12, -14}), withAlpha(pal::ink, 0.25f), 18);
    // f(p) is the signed distance, negative inside. Shading starts 40 in from the edge and reaches
    // 0.8 at the edge; 20 in, smoothstep gives 0.5 and so a mix of 0.4.
    fill(cv, f, [=](Vec p) {
        const float d = f(p);
        const Color c = mix(pal::skinShade, pal::skin, 0.6f + 0.4f * smoothstep(-200, 900, p.y));
        return mix(c, pal::skinShade, smoothstep(-40, 0, d) * 0.8f);
    });
    // nail bed: the nail rectangle, a little pinker, with the cuticle below it
    auto bed = roundBox({cx, r.y + r.h / 2}, {r.w / 2, r.h / 2}, 60);
    fill(cv, bed, withAlpha(hex(0xf7a9a8), 0.55f), 3);
    // The ellipse spans r.y - 28 to r.y + 68 and the box stops at r.y + 20, which leaves just the
    // lower arc. The knuckle creases below are cut the same way.
    fill(cv,
         intersect(outline(ellipse({cx, r.y + 20}, r.w / 2 + 10, 48), 6),
                   roundBox({cx, r.y - 20}, {r.w, 40}, 0)),
         withAlpha(darken(pal::skinShade, 0.1f), 0.7f), 2);
    for (float y : {150.0f, 118.0f, -120.0f}) // knuckle creases
        fill(cv,
             intersect(outline(ellipse({cx, y + 40}, rad * 0.55f, 40), 5),
                       roundBox({cx, y}, {rad, 20}, 0)),
             withAlpha(darken(pal::skinShade, 0.12f), 0.75f), 2);
    fill(cv, outline(f, 4), pal::ink);
}

// c serves both as the centre and as the half size, so it must be the middle of a canvas whose
// origin is (0, 0). The edges then stay 14 clear of the border.
void pillow(Canvas& cv, Vec c) {
    const Vec half = c - Vec{14, 14};
    auto p = shape(
        [=](Vec q) { // puffy: the edges bulge out between pinched corners
            const Vec d = q - c;
            const float bulge =
                40 * std::max(std::cos(std::clamp(d.x / half.x, -1.0f, 1.0f) * kPi / 2),
                              std::cos(std::clamp(d.y / half.y, -1.0f, 1.0f) * kPi / 2));
            // At the middle of an edge one cosine is 1, so the box, shrunk by 40, swells back by
            // 40 to half. At a corner both cosines reach 0 and nothing is added. The clamp keeps
            // them from going negative outside the pillow.
            return roundBox(c, half - Vec{40, 40}, 30)(q) - bulge;
        },
        grow(boxAround(c, half.x, half.y), 10));
    fill(cv, moved(p, Vec{0, -12}), withAlpha(pal::ink, 0.25f), 20);
    fill(cv, p, [=](Vec q) {
        const float d = p(q);
        const Color base =
            mix(pal::lavenderLight, pal::white, 0.35f + 0.3f * valueNoise(q, 80, 21));
        return mix(base, pal::lavender, smoothstep(-60, 0, d) * 0.6f);
    });
    auto seam = outline(inflate(p, -28), 3);
    // Adding 9 to the distance pushes the 3 wide line out of reach wherever the sine is not
    // positive, which cuts it into dashes. The sine repeats about every 21 units of x + y, so
    // horizontal and vertical runs get dashes of about 10.
    fill(cv,
         shape([=](Vec q) { return seam(q) + (std::sin((q.x + q.y) * 0.3f) > 0 ? 0.0f : 9.0f); },
               seam.box),
         withAlpha(pal::lavender, 0.9f));
    for (Vec t : {Vec{-150, 130}, Vec{150, 130}, Vec{-150, -130}, Vec{150, -130}, Vec{0, 0}}) {
        fill(cv, circle(c + t, 9), withAlpha(pal::lavender, 0.9f));
        for (int k = 0; k < 4; ++k) // the quilting pulls the cloth into the tuft
            fill(cv,
                 capsule(c + t + rotateCw(Vec{0, 12}, 45.0f + 90 * k),
                         c + t + rotateCw(Vec{0, 30}, 45.0f + 90 * k), 1.5f),
                 withAlpha(pal::lavender, 0.6f));
    }
    fill(cv, outline(p, 4), pal::ink);
}

// The lower right of each swatch shows the paint colour exactly.
void swatch(Canvas& cv, Vec c, Color col, bool fine) {
    if (!fine) {
        // The gradient starts up and to the left and ends after 30 units. The lower right edge
        // lies about 48 from its start, so plain col is reached well inside the disc.
        filled(cv, circle(c, 34), Radial{c + Vec{-10, 10}, 30, lighten(col, 0.35f), col}, 3);
        fill(cv, ellipse(c + Vec{-12, 14}, 10, 6, -30), withAlpha(pal::white, 0.75f));
        return;
    }
    // the fine brush: a drop of the colour with a thin ring round it
    fill(cv, outline(circle(c, 36), 3), withAlpha(col, 0.6f));
    auto drop = cone({c.x, c.y - 8}, {c.x, c.y + 24}, 17, 3);
    filled(cv, drop, Radial{c + Vec{-6, 0}, 14, lighten(col, 0.35f), col}, 2.5f);
    fill(cv, ellipse(c + Vec{-6, -8}, 4, 6), withAlpha(pal::white, 0.75f));
}

// c should be the canvas centre: the nail is scaled to the canvas height less 6 above and 6 below.
// A canvas 104 high gives s = 92 / 480, about 0.19. xf puts the origin of nail units at the nail's
// lower left corner.
void nailThumb(Canvas& cv, Vec c, int pattern) {
    const float s = (cv.height() - 12.0f) / kEditorNail.h;
    const Xf xf{c - Vec{kEditorNail.w * s / 2, kEditorNail.h * s / 2}, s, 0};
    for (int j = 0; j < cv.height(); ++j)
        for (int i = 0; i < cv.width(); ++i) {
            const Vec q = xf.local(cv.pixelCentre(i, j));
            const float d = nailShapeDistance(1, q) * s;
            // d is in pixels after the scaling by s. Base coat and outline have both faded out at
            // d = 0.5, so this skip cuts nothing off them.
            if (d > 2) continue;
            // a painted base, so that white motifs show as they do on a painted nail
            static const Color base[4] = {hex(0xff8fb8), hex(0xb39dfa), hex(0x7fc8e8),
                                          hex(0xffc2d6)};
            Color col = mix(base[pattern % 4], pal::nail, 0.35f * clamp01(q.y / kEditorNail.h));
            const float k = clamp01(0.5f - d);
            cv.blend(i, j, col, k);
            cv.blend(i, j, patternColor(pattern, q, 1 / s), k);
            cv.blend(i, j, nailGlossColor(1, q, 1 / s), 1);
            // Drawn last, over paint and gloss. The line lies just inside the nail: full at d =
            // -1, half at d = 0, gone at d = 0.5.
            cv.blend(i, j, pal::ink, clamp01(0.5f - (std::abs(d + 1) - 1)));
        }
}

// Local y runs from handle to bristles. The fine brush scales the widths by 0.55 but keeps the
// fixed extra, so its handle end has radius 4.75 instead of 7.
void brushIcon(Canvas& cv, Vec c, bool fine, Color tipColor) {
    const Xf xf{c, 1, 35};
    const float w = fine ? 0.55f : 1.0f;
    filled(cv, xf(cone({0, -40}, {0, 10}, 5 * w + 2, 7 * w + 2)), hex(0xc98a55), 2.5f, pal::ink,
           false);
    filled(cv, xf(roundBox({0, 16}, {8 * w + 2, 7}, 2)), pal::white, 2.5f, pal::ink, false);
    filled(cv, xf(cone({0, 24}, {0, 44}, 9 * w + 1, 2)), tipColor, 2.5f, pal::ink, false);
}

// Closed, both legs end at c.y + 4, the top of the body. Open, the shackle moves 8 right and 5 up
// and its left leg is made longer, so that leg still meets the body while the right one ends free
// at c.y + 9.
void lockIcon(Canvas& cv, Vec c, bool closed) {
    const Vec shackle = c + Vec{closed ? 0.0f : 8.0f, closed ? 8.0f : 13.0f};
    fill(cv, intersect(outline(circle(shackle, 9), 4), roundBox(shackle + Vec{0, 6}, {12, 8}, 0)),
         pal::ink);
    fill(cv, capsule(shackle + Vec{-9, 6}, shackle + Vec{-9, closed ? -2.0f : -7.0f}, 2), pal::ink);
    fill(cv, capsule(shackle + Vec{9, 6}, shackle + Vec{9, -2}, 2), pal::ink);
    filled(cv, roundBox(c + Vec{0, -6}, {13, 10}, 3), closed ? pal::gold : pal::yellow, 2.5f,
           pal::ink, false);
    fill(cv, circle(c + Vec{0, -5}, 2.5f), pal::ink);
}

// The box removes the upper quarter of the ring on the given side, and the arrow head sits at the
// top pointing into that gap, so the two must be changed together.
void rotateIcon(Canvas& cv, Vec c, float side) {
    // three quarters of a ring with an arrow head, clockwise for side 1
    fill(cv, subtract(outline(circle(c, 12), 5), roundBox(c + Vec{side * 8, 8}, {8, 8}, 0)),
         pal::ink);
    const Vec end = c + Vec{0, 12};
    fill(cv,
         inflate(
             polygon({end + Vec{side * 7, 0}, end + Vec{-side * 2, 7}, end + Vec{-side * 2, -7}}),
             1),
         pal::ink);
}

// Opposite actions share a look: 0 and 7 are the open and closed lock, 1 and 5 the two turns, 2
// and 4 plus and minus. 3 is a blank disc, and any other number gets the bin.
void entryIcon(Canvas& cv, int e, Vec c) {
    switch (e) {
    case 0:
        drawRoundButton(cv, c, 26, pal::mintLight, 2.5f);
        lockIcon(cv, c, false);
        break;
    case 7:
        drawRoundButton(cv, c, 26, pal::yellow, 2.5f);
        lockIcon(cv, c, true);
        break;
    case 1:
        drawRoundButton(cv, c, 26, pal::aquaLight, 2.5f);
        rotateIcon(cv, c, 1);
        break;
    case 5:
        drawRoundButton(cv, c, 26, pal::aquaLight, 2.5f);
        rotateIcon(cv, c, -1);
        break;
    case 2:
    case 4: {
        drawRoundButton(cv, c, 26, pal::pinkLight, 2.5f);
        fill(cv, roundBox(c, {12, 3.5f}, 2), pal::ink);
        if (e == 2) fill(cv, roundBox(c, {3.5f, 12}, 2), pal::ink);
        break;
    }
    case 3:
        drawRoundButton(cv, c, 27, pal::white, 2.5f);
        break;
    default: {
        drawRoundButton(cv, c, 26, pal::red, 2.5f);
        fill(cv, roundBox(c + Vec{0, -3}, {9, 10}, 2), pal::white);
        fill(cv, roundBox(c + Vec{0, 10}, {12, 2.5f}, 1), pal::white);
        fill(cv, roundBox(c + Vec{0, 14}, {4, 2}, 1), pal::white);
        for (int k = -1; k <= 1; ++k)
            fill(cv, capsule(c + Vec{k * 4.0f, -9}, c + Vec{k * 4.0f, 3}, 1), pal::red);
        break;
    }
    }
}

} // namespace

// The default case returns false with cv untouched, which matters because drawPicture hands the
// same canvas on to the next draw function.
bool drawEditorArt(const Asset& a, Canvas& cv) {
    const Vec centre{a.size.w / 2.0f, a.size.h / 2.0f};
    switch (a.art) {
    case Art::EditorBackground: {
        fill(cv, roundBox(centre, centre, 0), [](Vec p) {
            Color c = mix(hex(0xc7b3f0), hex(0xf6e9ff), p.y / 1024);
            return mix(c, lighten(c, 0.3f), valueNoise(p, 120, 31) * 0.5f);
        });
        // The fixed seed repeats the same sparkles on every run. The braces of Vec c also fix the
        // order of the two draws, x before y, which plain function arguments would leave open.
        Rng rng(3);
        for (int k = 0; k < 40; ++k) {
            const Vec c{rng.uniform(10, 758), rng.uniform(10, 1014)};
            drawSparkle(cv, c, rng.uniform(5, 14), withAlpha(pal::white, 0.8f));
        }
        return true;
    }
    case Art::Pillow:
        pillow(cv, centre);
        return true;
    case Art::EditorFinger:
        // The new origin puts kEditorFingerPos at the middle of the picture, so finger() can draw
        // in its own coordinates.
        cv = Canvas(a.size, kEditorFingerPos - centre);
        finger(cv);
        return true;
    case Art::EditorNail: {
        const int s = a.a;
        fill(cv,
             shape([s](Vec q) { return nailShapeDistance(s, q); },
                   boxAround(centre, centre.x, centre.y)),
             [](Vec q) { return mix(pal::pinkLight, pal::nail, clamp01(q.y / kEditorNail.h)); });
        return true;
    }
    case Art::EditorNailGloss:
        for (int j = 0; j < cv.height(); ++j)
            for (int i = 0; i < cv.width(); ++i)
                cv.blend(i, j, nailGlossColor(a.a, cv.pixelCentre(i, j), 1), 1);
        return true;
    case Art::Swatch:
        swatch(cv, centre, paint(a.b), false);
        return true;
    case Art::FineSwatch:
        swatch(cv, centre, paint(a.b), true);
        return true;
    case Art::Pattern:
        // Fills the whole rectangle at one nail unit per pixel, unlike the thumbnail, which masks
        // the pattern to a nail shape.
        for (int j = 0; j < cv.height(); ++j)
            for (int i = 0; i < cv.width(); ++i)
                cv.blend(i, j, patternColor(a.b, cv.pixelCentre(i, j), 1), 1);
        return true;
    case Art::PatternThumb:
        nailThumb(cv, centre, a.b);
        return true;
    case Art::Sticker:
        drawSticker(cv, a.a, a.b, centre, a.size.w - 8.0f);
        return true;
    case Art::PanelButton:
        drawButton(cv, grow(boxAround(centre, centre.x, centre.y), -6), 22, pal::white);
        return true;
    case Art::CategoryIcon:
        switch (a.a) {
        case 1:
            brushIcon(cv, centre, false, paint(1));
            break;
        case 2:
            brushIcon(cv, centre, true, paint(6));
            break;
        case 3: {
            // nailThumb sizes the nail from the canvas height and walks over the whole canvas, so
            // it gets a small canvas of its own, which is then scaled into the icon.
            Canvas t(Size{84, 104});
            nailThumb(t, {42, 52}, 2);
            cv.drawScaled(t, centre, 0.85f);
            break;
        }
        case 4:
            drawSticker(cv, 4, 1, centre, 80);
            break;
        case 5:
            drawSticker(cv, 5, 1, centre, 80);
            break;
        default:
            drawSticker(cv, 6, 1, centre, 80);
            break;
        }
        return true;
    case Art::CloseEditor: { // back to both hands: a small open hand and an arrow
        drawRoundButton(cv, centre, centre.x - 8, pal::lavender);
        const Vec h = centre + Vec{8, -6};
        auto palm = roundBox(h + Vec{0, -10}, {19, 17}, 9);
        // The parts are united before drawing, so one outline runs round the hand instead of
        // crossing it at every finger.
        auto hand =
            unite(palm, unite(capsule(h + Vec{-14, 0}, h + Vec{-17, 24}, 5.5f),
                              unite(capsule(h + Vec{-5, 4}, h + Vec{-5, 33}, 6),
                                    unite(capsule(h + Vec{5, 4}, h + Vec{6, 31}, 6),
                                          unite(capsule(h + Vec{14, 0}, h + Vec{17, 22}, 5.5f),
                                                capsule(h + Vec{16, -18}, h + Vec{30, -4}, 6))))));
        filled(cv, hand, vertical(h.y - 30, pal::skinShade, h.y + 30, pal::skin), 2.5f);
        drawArrowLeft(cv, centre + Vec{-26, -24}, 30, 30, pal::yellow);
        return true;
    }
    case Art::ApplyAll: {
        drawRoundButton(cv, centre, centre.x - 8, pal::mint);
        const Color five[5] = {pal::pink, pal::lavender, pal::yellow, pal::aqua, pal::red};
        for (int k = 0; k < 5; ++k) {
            // The nails fan from -48 to 48 degrees in steps of 24, and each is turned by its own
            // angle to point outwards; k = 2 stands upright at the top.
            const Vec p = centre + rotateCw(Vec{0, 30}, -48 + 24.0f * k) + Vec{0, -4};
            filled(cv, roundBox(p, {6, 9}, 5, -48 + 24.0f * k), five[k], 2, pal::ink, false);
        }
        drawLabel(cv, "ALL", centre + Vec{0, -18}, 30, pal::white, 80, 3);
        return true;
    }
    case Art::HistoryButton: { // a hooked arrow: back to the left (undo, -1) or on to the right
        // side is 1 or -1 and multiplies the x offsets, so one drawing serves both directions.
        const float side = float(a.a);
        drawRoundButton(cv, centre, centre.x - 6, pal::aquaLight);
        // Moved 4 away from the arrow head, which reaches 29 out on its side against 19.5 for the
        // tail, to balance the symbol on the button.
        const Vec c = centre + Vec{-side * 4, -6};
        // The upper half of a ring, its far end turned down into a short tail.
        fill(cv, subtract(outline(circle(c, 16), 7), roundBox(c + Vec{0, -14}, {26, 14}, 0)),
             pal::ink);
        fill(cv, capsule(c + Vec{-side * 16, 0}, c + Vec{-side * 16, -8}, 3.5f), pal::ink);
        const Vec tip = c + Vec{side * 16, -12};
        fill(cv, inflate(polygon({tip, tip + Vec{side * 12, 10}, tip + Vec{-side * 12, 10}}), 1),
             pal::ink);
        return true;
    }
    case Art::StickerPanel: {
        auto p = roundBox(centre, centre - Vec{4, 4}, 46);
        fill(cv, moved(p, Vec{0, -6}), withAlpha(pal::ink, 0.25f), 10);
        fill(cv, p,
             vertical(0, withAlpha(pal::pinkLight, 0.95f), float(a.size.h),
                      withAlpha(pal::white, 0.95f)));
        fill(cv, outline(p, 3.5f), pal::ink);
        return true;
    }
    case Art::StickerEntry:
        entryIcon(cv, a.a, centre);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen
