// Splash, title screen, settings buttons, popups and particle textures.
#include "tools/assetgen/art.h"
#include "tools/assetgen/art_parts.h"

namespace assetgen {

using namespace geo;

namespace {

// Pink polish on the five nails of a hand drawn through `xf` (decoration hand units).
void paintedNails(Canvas& cv, Xf xf, bool mirror, Color polish) {
    // Each canvas pixel is carried back into hand units and tested against all five nails, so the
    // work grows with canvas area, not nail size.
    for (int j = 0; j < cv.height(); ++j)
        for (int i = 0; i < cv.width(); ++i) {
            Vec v = xf.local(cv.pixelCentre(i, j));
            // A uniform scale and a turn cannot reflect one axis, so mirroring is a separate flip
            // here, done in hand units after the inverse transform.
            if (mirror) v.x = -v.x;
            for (int n = 0; n < 5; ++n) {
                const Vec q = viewToDecorNail(n, v) - kEditorNailOrigin;
                // Canvas units per nail unit: it turns the nail-space distance into a canvas
                // distance, and its inverse gives the gloss its edge softness.
                const float s = kDecorNails[n].scale * xf.scale;
                const float d = nailShapeDistance(1, q) * s;
                // Polish coverage is already zero from d = 0.5 outwards, so this skip only limits
                // how far the gloss is evaluated past the edge.
                if (d > 2) continue;
                // The edge fades over one unit: d = 0.2 gives coverage 0.3, and d = -0.5 or less
                // is full polish.
                cv.blend(i, j, mix(polish, lighten(polish, 0.4f), clamp01(q.y / kEditorNail.h)),
                         clamp01(0.5f - d));
                // Gloss goes on after the polish so that it stays on top; its own alpha decides
                // how much shows.
                cv.blend(i, j, nailGlossColor(1, q, 1 / s), 1);
            }
        }
}

void hearts(Canvas& cv, uint64_t seed, int n, Color col) {
    Rng rng(seed);
    for (int k = 0; k < n; ++k) {
        // Braces evaluate left to right, so x takes its random number before y and the layout does
        // not depend on the compiler.
        const Vec c{rng.uniform(0, float(cv.width())), rng.uniform(0, float(cv.height()))};
        const float s = rng.uniform(18, 44);
        // Every third item from k = 0 is a white sparkle that ignores `col`: n = 40 gives 14
        // sparkles and 26 hearts. Only hearts draw an angle from the generator, so changing this
        // test also shifts all later items.
        if (k % 3 == 0)
            drawSparkle(cv, c, s * 0.4f, withAlpha(pal::white, 0.85f));
        else
            fill(cv, heart(c, s, rng.uniform(-25, 25)), col);
    }
}

void logo(Canvas& cv, Vec c, float size) {
    drawLabel(cv, "Nail Spa", c, size, pal::white, 0, size / 14);
    drawSparkle(cv, c + Vec{size * 2.1f, size * 0.45f}, size * 0.22f, pal::yellow);
    drawSparkle(cv, c + Vec{-size * 2.1f, -size * 0.3f}, size * 0.16f, pal::white);
}

// Layers go from back to front: shadow, pink frame, cream inset, outlines, corner hearts. The
// inset takes 18 off each half size, so `half` must be larger than that on both axes.
void popupPanel(Canvas& cv, Vec c, Vec half) {
    auto panel = roundBox(c, half, 40);
    fill(cv, moved(panel, Vec{0, -10}), withAlpha(pal::ink, 0.3f), 16);
    fill(cv, panel, vertical(c.y - half.y, pal::pink, c.y + half.y, pal::pinkLight));
    fill(cv, roundBox(c, half - Vec{18, 18}, 26),
         vertical(c.y - half.y, pal::cream, c.y + half.y, pal::white));
    fill(cv, outline(roundBox(c, half - Vec{18, 18}, 26), 3), withAlpha(pal::pinkDeep, 0.8f));
    fill(cv, outline(panel, 4), pal::ink);
    for (float x : {c.x - half.x + 40, c.x + half.x - 40})
        drawHeart(cv, {x, c.y + half.y - 34}, 30, pal::pinkDeep);
}

// A corner radius equal to the half height makes the ends semicircles. The label limit of 1.6 half
// widths is 80% of the button's width.
void pillButton(Canvas& cv, Vec c, Vec half, bool yes) {
    drawButton(cv, boxAround(c, half.x, half.y), half.y, yes ? pal::green : pal::red);
    drawLabel(cv, yes ? "YES" : "NO", c, half.y * 1.05f, pal::white, half.x * 1.6f, 3.5f);
}

} // namespace

// Returns false without touching the canvas when the art kind is not handled here, so the result
// tells the caller whether anything was drawn.
bool drawScreenArt(const Asset& a, Canvas& cv) {
    const Vec centre{a.size.w / 2.0f, a.size.h / 2.0f};
    switch (a.art) {
    case Art::Splash: {
        // Using the centre as the half size too makes the box cover the whole picture.
        fill(cv, roundBox(centre, centre, 0),
             Radial{centre + Vec{0, 80}, 700, pal::pinkPale, pal::lavender});
        hearts(cv, 101, 40, withAlpha(pal::white, 0.35f));
        drawBottle(cv, centre + Vec{-120, -40}, 190, pal::pink, -12);
        drawBottle(cv, centre + Vec{0, -10}, 230, pal::lavender, 0);
        drawBottle(cv, centre + Vec{120, -40}, 190, pal::mint, 12);
        logo(cv, centre + Vec{0, 210}, 96);
        drawLabel(cv, "a manicure game", centre + Vec{0, -210}, 34, pal::white, 0, 3);
        return true;
    }
    case Art::TitleBackground: {
        fill(cv, roundBox(centre, centre, 0),
             vertical(0, pal::pink, float(a.size.h), pal::pinkPale));
        fill(cv, roundBox(centre, centre, 0), [](Vec p) {
            // Diagonal stripes: the value is constant where x - y is, and repeats about every 314
            // units along x. Alpha is 0 below 0.2 and reaches 0.12 at 0.4.
            const float v = std::sin((p.x - p.y) * 0.02f);
            return withAlpha(pal::white, 0.12f * smoothstep(0.2f, 0.4f, v));
        });
        hearts(cv, 202, 46, withAlpha(pal::white, 0.45f));
        return true;
    }
    case Art::TitleHands: {
        // Replaces the canvas before any drawing, since earlier pixels would be lost. The offset
        // lets the hands be placed in design coordinates, such as kDesignW - 20.
        cv = Canvas(a.size, kTitleHandsPos - centre);
        const Xf left{{20, 150}, 0.72f, 0};
        const Xf right{{kDesignW - 20, 150}, 0.72f, 0};
        const HandModel h = decorHand();
        drawHand(cv, transformed(h, left, false), true, 3);
        drawHand(cv, transformed(h, right, true), true, 3);
        // Nails follow both hands so that skin cannot cover them, and must reuse the same
        // transform and mirror flag as their hand to line up.
        paintedNails(cv, left, false, pal::pink);
        paintedNails(cv, right, true, pal::lavender);
        return true;
    }
    case Art::Title: {
        // The 8-unit drop leaves margins of 28 below and 44 above, making room for the shadow,
        // which sits another 8 lower.
        auto ribbon = roundBox(centre + Vec{0, -8}, centre - Vec{14, 36}, 60);
        fill(cv, moved(ribbon, Vec{0, -8}), withAlpha(pal::ink, 0.3f), 14);
        fill(cv, ribbon, vertical(0, pal::pinkDeep, float(a.size.h), pal::pink));
        fill(cv, outline(roundBox(centre + Vec{0, -8}, centre - Vec{30, 52}, 46), 3),
             withAlpha(pal::white, 0.7f));
        fill(cv, outline(ribbon, 4), pal::ink);
        logo(cv, centre + Vec{0, -6}, 104);
        return true;
    }
    case Art::PlayButton: {
        drawButton(cv, grow(boxAround(centre, centre.x, centre.y), -8), centre.y - 8, pal::mint, 4);
        const Vec t = centre + Vec{-96, 0};
        // The triangle's point, before inflating, is 74 left of centre; a 160-wide label centred
        // at +30 starts at -50, clear of it.
        filled(cv, inflate(polygon({t + Vec{-14, 24}, t + Vec{22, 0}, t + Vec{-14, -24}}), 4),
               pal::white, 3, pal::ink, false);
        drawLabel(cv, "PLAY", centre + Vec{30, 0}, 64, pal::white, 160, 5);
        return true;
    }
    case Art::SettingGear:
        drawRoundButton(cv, centre, centre.x - 4, pal::lavender);
        drawGear(cv, centre, 20, pal::white);
        return true;
    case Art::SettingHome:
        drawRoundButton(cv, centre, centre.x - 4, pal::pink);
        drawHouse(cv, centre, 22, pal::white);
        return true;
    case Art::SettingSoundOn:
        drawRoundButton(cv, centre, centre.x - 4, pal::mint);
        drawSpeaker(cv, centre, 22, pal::white, true);
        return true;
    case Art::SettingSoundOff:
        drawRoundButton(cv, centre, centre.x - 4, pal::grey);
        drawSpeaker(cv, centre, 22, pal::white, false);
        return true;
    case Art::SettingPhoto:
        drawRoundButton(cv, centre, centre.x - 4, pal::aqua);
        drawCamera(cv, centre, 22, pal::white);
        return true;
    case Art::SettingMore:
        drawRoundButton(cv, centre, centre.x - 4, pal::yellow);
        drawDots(cv, centre, 24, pal::white);
        return true;
    case Art::Popup:
        // Raised by 16 with 22 off the half height, the panel keeps 6 units free above and 38
        // below.
        popupPanel(cv, centre + Vec{0, 16}, centre - Vec{6, 22});
        return true;
    case Art::PopupButton:
    case Art::ExitPopupButton:
        pillButton(cv, centre, centre - Vec{6, 6}, a.a == 1);
        return true;
    case Art::ExitPopup: {
        popupPanel(cv, centre, centre - Vec{6, 6});
        const TextStyle st{40, hex(0xa60045), {}, 0, false, a.size.w - 80.0f};
        drawText(cv, "Do you want", centre + Vec{0, 92}, st);
        drawText(cv, "to exit the game?", centre + Vec{0, 42}, st);
        return true;
    }
    case Art::ParticleStar:
        // The halo falls from alpha 0.5 at the centre to 0.25 at distance 8 and nothing at 16; the
        // star is drawn over it.
        fill(cv, circle(centre, centre.x), [centre](Vec p) {
            return withAlpha(pal::white, 0.5f * (1 - smoothstep(0, 1, length(p - centre) / 16)));
        });
        fill(cv, star(centre, 15, 4, 3.0f), pal::white);
        return true;
    case Art::ParticleDrop:
        // Opaque out to 4.5 units (0.3 of 15), then fading to nothing at 15.
        fill(cv, circle(centre, centre.x), [centre](Vec p) {
            return withAlpha(pal::white, 1 - smoothstep(0.3f, 1, length(p - centre) / 15));
        });
        return true;
    default:
        return false;
    }
}

} // namespace assetgen
