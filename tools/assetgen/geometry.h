// Geometry of the placeholder pictures: every fixed point the game places a picture at, and the
// picture sizes derived from them. Positions are design units of the tall layout (768 x 1024),
// origin at the bottom left, y up; 1 picture pixel = 1 design unit. Rotations are degrees,
// positive = clockwise on screen.
//
// The drawing code and the tests read these constants; nothing is placed by eye elsewhere.
#pragma once

#include "game/app/asset_catalog.h"
#include "game/decoration/nail_places.h"

#include <array>
#include <cmath>

namespace assetgen::geo {

struct Vec {
    float x = 0, y = 0;
};
struct Size {
    int w = 0, h = 0;
};
struct Rect {
    float x = 0, y = 0, w = 0, h = 0; // lower left corner, size
};

constexpr float kPi = 3.14159265358979f;
constexpr float kDesignW = 768, kDesignH = 1024;
constexpr Size kScreen{768, 1024}; // backgrounds, splash, the editor's design pictures

// Point (x, y) of a node's content carried to its parent: translate(pos) * rotate(deg, cw) *
// scale(s) * translate(-anchorPoint). Matches the engine's node transform.
inline Vec nodeToParent(Vec local, Vec anchorPoint, Vec pos, float scale, float deg) {
    const float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    const float x = (local.x - anchorPoint.x) * scale, y = (local.y - anchorPoint.y) * scale;
    return {pos.x + x * c + y * s, pos.y - x * s + y * c};
}
inline Vec parentToNode(Vec p, Vec anchorPoint, Vec pos, float scale, float deg) {
    const float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    const float x = p.x - pos.x, y = p.y - pos.y;
    return {anchorPoint.x + (x * c - y * s) / scale, anchorPoint.y + (x * s + y * c) / scale};
}
// Unit vector of a finger pointing "up" turned clockwise by deg.
inline Vec tiltUp(float deg) {
    const float a = deg * kPi / 180.0f;
    return {std::sin(a), std::cos(a)};
}

// ---------------------------------------------------------------------------------------------
// Zoom editor. The editor's picture is W x H; the nail bed is the rectangle below.
constexpr Rect kEditorNailRect{224, 407, 315, 480}; // the decoration view's nail hit rectangle
constexpr Vec kEditorNailAnchor{380, 407};          // bottom centre of the nail pictures
constexpr Size kEditorNail{315, 480};               // ZV_Nails_%d_1/2, UseItem_3_%d
// Lower left corner of the nail pictures in the editor picture.
constexpr Vec kEditorNailOrigin{kEditorNailAnchor.x - kEditorNail.w / 2.0f, kEditorNailAnchor.y};
constexpr int kNailShapes = assets::decor::kNailShapes;

constexpr Vec kEditorFingerPos{384, 363}; // ZV_Finger.png, centred
constexpr Size kEditorFinger{460, 1160};
constexpr float kEditorFingerRadius = 212; // half width of the drawn finger
constexpr Size kPillow{660, 600};          // ZV_pillow.png at the centre

constexpr Vec kStickerPos{380, 665};   // a new sticker
constexpr Size kSticker{220, 220};     // UseItem_4_%d, UseItem_5_%d (icon scale 0.35)
constexpr Size kStickerCute{200, 200}; // UseItem_6_%d (icon scale 0.4)
constexpr Vec kStickerPanelPos{670, 630};
constexpr std::array<float, 7> kStickerPanelOffsets{190, 130, 70, 0, -70, -130, -190};
constexpr Size kStickerPanel{104, 470}; // Item_panel.png: entries 190 above and below the centre
constexpr Size kStickerPanelEntry{60, 60};

// Category strip and item panel (shared by the decoration view and the editor).
constexpr Size kPanelStrip{768, 150};   // ZV_panel_1.png, anchor (0.5, 0) at (W/2, -shiftY)
constexpr float kPanelButtonY = 62;     // category buttons and arrows
constexpr float kPanelFirstSlotX = 158; // slots 158 + 150 i
constexpr float kPanelArrowInset = 40;  // arrows at 40 and width - 40
constexpr Size kItemPanel{768, 180};    // ZV_panel_2.png, anchor (0.5, 0) at (w/2, h - 10)
constexpr float kItemFirstSlotX = 155;  // slots 155 + 150 j
constexpr float kItemArrowInset = 50;   // arrows at 50 and width - 50
constexpr Size kPanelButton{128, 120};  // ZV_button_2.png, MV_MainThumb_%d, MV_ThumbItem_%d_%d
constexpr Size kArrowBig{56, 96};       // ZV_NextPrev1.png (points left)
constexpr Size kArrowSmall{52, 88};     // ZV_NextPrev2.png (points left)
constexpr Size kCategoryIcon{96, 96};   // ZV_MainPanel_%d.png, on a ZV_button_2
constexpr Size kSwatch{88, 88};         // UseItem_1_%d, UseItem_2_%d (icon scale 1)
// Where a swatch shows its paint colour unshaded, from the picture centre.
constexpr Vec kSwatchColourPoint{14, -14}, kFineSwatchColourPoint{8, -14};
constexpr Size kPatternThumb{84, 104};  // ThumbItem_3_%d (icon scale 1)
constexpr Size kCornerButton{124, 124}; // btnLeg.png, btnApplyAll.png
constexpr Size kHistoryButton{96, 96};  // btnUndo.png, btnRedo.png, below btnLeg.png

// The 20 paint colours of the editor, in table order.
struct Rgb {
    unsigned char r, g, b;
};
constexpr std::array<Rgb, 20> kPaintColours{{
    {138, 23, 139}, {71, 0, 41},    {163, 16, 71},  {190, 195, 38}, {77, 0, 89},
    {35, 0, 208},   {32, 125, 124}, {205, 86, 9},   {95, 213, 9},   {206, 38, 9},
    {45, 100, 10},  {72, 0, 205},   {205, 0, 120},  {210, 0, 89},   {13, 93, 54},
    {205, 0, 9},    {31, 214, 215}, {26, 163, 192}, {97, 145, 13},  {23, 152, 34},
}};

// ---------------------------------------------------------------------------------------------
// Decoration view. The left hand "MV_Leg.png" hangs from anchor (1, 0.7) at kDecorHandPos; the
// right hand is the same picture flipped with anchor (0, 0.7).
constexpr Vec kDecorHandPos{kDesignW / 2, kDesignH / 2 + 68};
constexpr Vec kDecorHandAnchor{1.0f, 0.7f};
constexpr Size kDecorHand{384, 1000};
constexpr Vec kDecorHandOrigin{kDecorHandPos.x - kDecorHandAnchor.x * kDecorHand.w,
                               kDecorHandPos.y - kDecorHandAnchor.y* kDecorHand.h};

// Nail i: a design sprite of W x H (anchor at its centre) at pos, scaled and turned; the right
// hand's points of the game's table count from the right edge.
struct DecorNail {
    Vec pos;
    float scale;
    float rotation;
};
constexpr std::array<DecorNail, decoration::kNailPlaces.size()> kDecorNails = [] {
    std::array<DecorNail, decoration::kNailPlaces.size()> nails{};
    for (size_t i = 0; i < nails.size(); ++i) {
        const decoration::NailPlace& n = decoration::kNailPlaces[i];
        nails[i] = {{n.fromRight ? kDesignW - n.x : n.x, n.y}, n.scale, n.rotation};
    }
    return nails;
}();
constexpr Vec kScreenCentre{kDesignW / 2, kDesignH / 2};

// Editor picture point -> decoration view point for nail i.
inline Vec decorNailToView(int nail, Vec editorPoint) {
    const DecorNail& n = kDecorNails[nail];
    return nodeToParent(editorPoint, kScreenCentre, n.pos, n.scale, n.rotation);
}
inline Vec viewToDecorNail(int nail, Vec viewPoint) {
    const DecorNail& n = kDecorNails[nail];
    return parentToNode(viewPoint, kScreenCentre, n.pos, n.scale, n.rotation);
}

// "Nail_%d.png", "NailUp_%d.png", "MV_UseItem_4_%d.png": centred at kDecorNailSetPos (the left
// hand's five nails), flipped at (W - x, y) for the right hand. The size holds the five nail
// rectangles of nails 0-4 carried through their transforms.
constexpr Vec kDecorNailSetPos{204, 691};
constexpr Size kDecorNailSet{400, 350};
constexpr Vec kDecorNailSetOrigin{kDecorNailSetPos.x - kDecorNailSet.w / 2.0f,
                                  kDecorNailSetPos.y - kDecorNailSet.h / 2.0f};

constexpr Vec kMatPos{kDesignW / 2, kDesignH / 2 + 100}; // MV_Mat.png (child of the background)
constexpr Size kMat{740, 620};
constexpr Vec kOverlay3Pos{119, 326}; // MV_UseItem_3_%d.png: on the left wrist
constexpr Size kOverlay3{240, 170};
constexpr std::array<Vec, 2> kDecorationDrops{{{215, 558}, {566, 554}}}; // MV_UseItem_6_%d
constexpr Size kDecoration{120, 120};
constexpr Size kTapHint{120, 150}; // btnTapHear.png; fingertip at the anchor point
constexpr Vec kTapHintAnchor{0.695f, 0.047f};
constexpr Size kAdStrip{768, 130}; // AdPatiyu.png, anchor (0.5, 1) at (W/2, -shiftY)

// Left decoration hand: finger capsules from the nail centre down to the palm, the palm and the
// forearm running down-left through the wrist at kOverlay3Pos. View coordinates.
struct Finger {
    float length; // nail centre to the knuckle
    float radius;
};
constexpr std::array<Finger, 5> kDecorFingers{{
    {130, 21},
    {175, 24},
    {195, 25},
    {168, 25},
    {112, 26},
}};
constexpr Vec kDecorPalmCentre{176, 548};
constexpr Vec kDecorPalmHalf{124, 96};
constexpr float kDecorPalmRound = 64;
constexpr Vec kDecorForearmTop{185, 470};
constexpr Vec kDecorForearmBottom{-99, -150};
constexpr float kDecorForearmRadius = 96;

// ---------------------------------------------------------------------------------------------
// Hand spa. The left hand pictures are centred at kSpaHandAnchor; the right hand is mirrored at
// (W - x, y). Nail layer pictures "HSpa_Nail_%d_%d.png" are centred on the nail points, the
// nails drawn turned by the finger's tilt (the right hand's are mirrored by the game).
constexpr Vec kSpaHandAnchor{156, 354.25f};
constexpr Size kSpaHand{680, 1070};
constexpr Vec kSpaHandOrigin{kSpaHandAnchor.x - kSpaHand.w / 2.0f,
                             kSpaHandAnchor.y - kSpaHand.h / 2.0f};
constexpr std::array<Vec, 5> kSpaNailPoints{{
    {51.6f, 702.42f},
    {180, 803.83f},
    {253.2f, 837.63f},
    {333.6f, 784.68f},
    {450, 521.01f},
}};
constexpr std::array<float, 5> kSpaFingerTilt{-19, -2, -1, 5, 34};
constexpr std::array<Finger, 5> kSpaFingers{{
    {182, 25},
    {232, 29},
    {252, 30},
    {218, 29},
    {152, 34},
}};
constexpr Vec kSpaPalmCentre{218, 430};
constexpr Vec kSpaPalmHalf{128, 175};
constexpr float kSpaPalmRound = 70;
constexpr Vec kSpaForearmTop{215, 330};
constexpr Vec kSpaForearmBottom{175, -200};
constexpr float kSpaForearmRadius = 105;
constexpr Size kSpaNailLayer{120, 150};
// Nail body (layer 1) relative to its finger: width and length as multiples of the radius.
constexpr float kSpaNailWidth = 1.5f, kSpaNailLength = 1.9f;
constexpr float kSpaNailTipLength = 1.3f; // layer 2 grows this far (x radius) past the nail

constexpr Vec kSpaCreamOffset{40, 70}; // HSpa_TubeCream.png at the anchor + this (mirrored)
constexpr Size kSpaCream{96, 70};
constexpr Size kBubble{46, 46}; // BubblePink.png
constexpr Size kDrop{26, 36};   // Drop.png, hangs from anchor (0.5, 1)
constexpr Size kRoundHint{92, 92};
constexpr Size kHandHint{110, 130}; // HandHint.png: fingertip at the top left corner (0, 1)
constexpr Vec kSpaWaterPos{398.4f, 507.49f};
constexpr Size kSpaWater{740, 660};
constexpr Size kBottomPanel{768, 300}; // anchor (0.5, 0) at (W/2, -shiftY); slots near y 180
constexpr Size kBrush{48, 48};         // brush.png: soft white dab (stroke width)

// Held tools. Each holds the point the game acts with at the place the game looks for it.
constexpr Size kUseTube{92, 210};          // nozzle at (w/2, h - 10)
constexpr Size kUseSoap{130, 90};          // circle of 30 around the centre
constexpr Size kUseShower{180, 240};       // held at the bottom centre (grip (0, h/2))
constexpr Vec kShowerSprayOffset{-25, 60}; // water leaves here (from the picture centre)
constexpr Size kUseTowel{150, 110};
// Mask brush: stamps 30 units inside the right end and is mirrored at the centre line, so its
// 48-unit dab reaches across that line only while the picture is at most 108 wide.
constexpr Size kUseMaskBrush{100, 64};
// Polisher: working face around (w/3, h/2), mirrored at the centre line, so that point cannot
// reach the w/3 units about the line; at most 125 wide it reaches every drawn nail (the index
// fingers' nails are drawn from 21 units off the line).
constexpr Size kUsePolisher{120, 64};
// Cutter: jaws at (10, 10), the picture mirrored at the centre line, so the jaws cannot reach
// the w - 20 units about that line. The index fingers' nails, the nearest, are drawn from 21
// units off the line, so the picture is at most 60 wide: the jaws then reach every drawn nail. Its
// centre is held 65 above the finger, so the jaws stand 75 - h/2 above it.
constexpr Size kUseCutter{60, 120};  // both frames
constexpr Size kPanelIcon{150, 150}; // panel pictures of the tools
constexpr Size kSoapDish{180, 80};
constexpr Size kMaskBowl{180, 100};

// ---------------------------------------------------------------------------------------------
// Title screen, overlays, buttons.
constexpr Size kTitle{640, 230};
constexpr Vec kTitleHandsPos{kDesignW / 2, 509};
constexpr Size kTitleHands{768, 1300}; // reaches below the screen's bottom edge
constexpr Vec kPlayButtonPos{377, 527};
constexpr Size kPlayButton{300, 130};
constexpr Size kSettingButton{72, 72}; // 80 apart in the open panel
constexpr Size kNextButton{104, 104};

constexpr Size kPopup{765, 400}; // Popup.png: labels at (382.5, 310.5) and (382.5, 211.5)
constexpr std::array<Vec, 2> kPopupButtonPos{{{233.5f, 17.5f}, {543.5f, 17.5f}}}; // yes, no
constexpr Size kPopupButton{210, 86};
constexpr Size kExitPopup{515, 340};
constexpr std::array<Vec, 2> kExitPopupButtonPos{{{367.1f, 81.69f}, {147.5f, 81.69f}}}; // yes, no
constexpr Size kExitPopupButton{190, 84};

// Photo frames: one size, an opening that shows a W x H photo at 0.9 scale.
constexpr float kPhotoScale = 0.9f;
constexpr float kFrameBorder = 44;
constexpr Size kFrame{int(kDesignW * kPhotoScale + 2 * kFrameBorder + 0.5f),
                      int(kDesignH* kPhotoScale + 2 * kFrameBorder + 0.5f)};

} // namespace assetgen::geo
