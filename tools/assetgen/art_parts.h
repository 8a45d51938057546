// Drawing parts shared by several pictures: placement transforms, the hand model, the five nail
// shapes, the twenty nail patterns, buttons and small symbols.
#pragma once

#include "tools/assetgen/raster.h"
#include "tools/assetgen/text.h"

#include <array>

namespace assetgen {

// Local drawing units carried to the canvas: world = pos + rotateCw(local * scale, deg).
struct Xf {
    Vec pos{0, 0};
    float scale = 1, deg = 0;
    Vec world(Vec local) const { return pos + rotateCw(local * scale, deg); }
    Vec local(Vec world) const { return rotateCw(world - pos, -deg) * (1 / scale); }
    template <class S> auto operator()(S s) const { return placed(s, pos, scale, deg); }
    Xf then(Xf inner) const { return {world(inner.pos), scale * inner.scale, deg + inner.deg}; }
};
// Paint given in local units, seen through a transform.
template <class P> struct LocalPaint {
    P p;
    Xf xf;
    Color operator()(Vec w) const { return p(xf.local(w)); }
};
template <class P> LocalPaint<P> localPaint(P p, Xf xf) {
    return {p, xf};
}

// --- hands -----------------------------------------------------------------------------------
// A hand seen from the back: a palm, a forearm and five finger capsules (index 4 the thumb).
struct HandModel {
    Vec palmCentre, palmHalf;
    float palmRound;
    Vec armTop, armBottom;
    float armRadius;
    std::array<Vec, 5> tip, base; // capsule ends of each finger
    std::array<Vec, 5> nail;      // nail centre
    std::array<Vec, 5> up;        // unit vector towards the fingertip
    std::array<float, 5> radius;
    float distance(Vec p) const; // whole hand
    float fingerDistance(int f, Vec p) const;
};
// Finger f runs from the nail centre `nail[f]` along `up` (tip end 0.35 r beyond) down by length.
HandModel spaHand();
HandModel decorHand();
// The decoration hand shrunk/moved for the title picture.
HandModel transformed(const HandModel& h, Xf xf, bool mirror);

// Draws the hand: shadow (optional), skin with rim shading, outline, knuckle creases.
void drawHand(Canvas& cv, const HandModel& h, bool shadow = true, float line = 3);
inline auto handShape(const HandModel& h) {
    return shape([h](Vec p) { return h.distance(p); }, Box{-1e4f, -1e4f, 1e4f, 1e4f});
}

// --- nails -----------------------------------------------------------------------------------
// Nail shape s (1..5) in nail units: the 315 x 480 nail picture, origin at its lower left.
float nailShapeDistance(int shape, Vec q);
// Any of the five shapes (their union): nail art covers whatever hole the shape cut.
float nailUnionDistance(Vec q);
// Pattern j (1..20) at nail point q; `px` = nail units per output pixel (edge softness).
Color patternColor(int j, Vec q, float px);
// Design of nail art item j (1..10) at nail point q.
Color nailArtColor(int j, Vec q, float px);
// Gloss overlay of a nail (white highlights, faint rim) at q for shape s.
Color nailGlossColor(int shape, Vec q, float px);

// --- buttons and symbols ---------------------------------------------------------------------
// Rounded button with a soft gradient, a gloss band and an ink outline.
void drawButton(Canvas& cv, Box b, float round, Color base, float line = 3);
void drawRoundButton(Canvas& cv, Vec c, float r, Color base, float line = 3);
void drawLabel(Canvas& cv, const std::string& text, Vec c, float size, Color fill = pal::white,
               float maxWidth = 0, float outline = 4);
// Symbols drawn in an r-sized box around c (white with ink outline unless said otherwise).
void drawGear(Canvas& cv, Vec c, float r, Color col);
void drawHouse(Canvas& cv, Vec c, float r, Color col);
void drawSpeaker(Canvas& cv, Vec c, float r, Color col, bool on);
void drawCamera(Canvas& cv, Vec c, float r, Color col);
void drawDots(Canvas& cv, Vec c, float r, Color col);
void drawArrowLeft(Canvas& cv, Vec c, float w, float h, Color col);
void drawSparkle(Canvas& cv, Vec c, float r, Color col);
void drawStar(Canvas& cv, Vec c, float r, Color col, float deg = 0, float line = 2.5f);
void drawHeart(Canvas& cv, Vec c, float size, Color col, float deg = 0, float line = 2.5f);
void drawFlower(Canvas& cv, Vec c, float r, Color petal, Color centre, int petals = 5,
                float deg = 0, float line = 2.5f);
void drawBottle(Canvas& cv, Vec c, float h, Color polish, float deg = 0);
// Fingertip at local (0, 0), finger pointing down, fist above; side -1 mirrors it.
void drawPointingHand(Canvas& cv, Xf xf, float side = 1);

// Sticker family (4, 5, 6) item j (1..20) filling a box of `size` around c.
void drawSticker(Canvas& cv, int family, int j, Vec c, float size);
// Free decoration j (1..12) of the decoration view.
void drawDecoration(Canvas& cv, int j, Vec c, float size);
// Bracelet j (1..10) around a wrist: band centred at c, across the arm turned by deg.
void drawBracelet(Canvas& cv, int j, Vec c, float halfWidth, float deg);

// Background j (1..11) of the decoration view, also used small for its thumbnails.
Color backgroundColor(int j, Vec p, Vec size, float px);

} // namespace assetgen
