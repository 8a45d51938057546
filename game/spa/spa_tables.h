// Fixed data of the hand spa: the bubble points, the mask-brush path, the tools and the props.
// Points are tall-layout design units (768 x 1024) and are used unchanged in the wide layout.
#pragma once

#include "engine/math.h"

#include <array>

namespace spa {

// Hand anchor of the left hand; the right hand stands at (W - x, y).
constexpr engine::Vec2 kHandAnchor{156, 354.25f};
// Nail points of the left hand, fingers 1 to 5; the right hand's are at (W - x, y).
constexpr std::array<engine::Vec2, 5> kNailPoints{
    {{51.6f, 702.42f}, {180, 803.83f}, {253.2f, 837.63f}, {333.6f, 784.68f}, {450, 521.01f}}};
// Cream blob of the left hand at the anchor + this; mirrored for the right hand.
constexpr engine::Vec2 kCreamOffset{40, 70};

constexpr int kBubbleCount = 133;
constexpr int kMaskPathCount = 83;

// Fingers first, nail end down (left hand finger 1 first), then the backs of the hands.
extern const std::array<engine::Vec2, kBubbleCount> kBubblePoints;
// Left back first, then the right back; the brush must cover every point. The brush's bristles
// jump across the centre line with its picture, so the path keeps its points at x <= 310.8 on
// the left and x >= 458.4 on the right, clear of the centre line whatever the brush's width.
extern const std::array<engine::Vec2, kMaskPathCount> kMaskPath;

constexpr int kToolCount = 8;
enum Tool : int {
    kTube = 0,
    kSoap = 1,
    kShower = 2,
    kTowel = 3,
    kMaskBrush = 4,
    kRinseShower = 5,
    kNailPolisher = 6,
    kNailCutter = 7,
};

// Grip of a held tool: a fixed offset plus fractions of the held picture's size.
struct Grip {
    engine::Vec2 fixed;
    float widthFraction = 0, heightFraction = 0;
};

struct ToolInfo {
    const char* panelIcon;
    const char* heldPicture;
    engine::Vec2 slot; // before the shiftY drop
    int hint;          // setIndication kind shown on pick-up
    Grip grip;         // before shiftY/2
};
extern const std::array<ToolInfo, kToolCount> kTools;

constexpr int kPropCount = 2;
enum Prop : int { kSoapDish = 0, kMaskBowl = 1 };
struct PropInfo {
    const char* picture;
    engine::Vec2 slot;
    int standsUnder; // the tool it is shown, enabled and disabled with
};
extern const std::array<PropInfo, kPropCount> kProps;

// --- the order of treatment ----------------------------------------------------------------

constexpr float kFinishDelay = 0.49f; // from a tool's finish to what it disables and opens
constexpr float kEnableDelay = 1.0f;  // from a stage's start to its first tool being available
constexpr int kNoTool = -1, kNoStage = 0;
constexpr int kFinaleStage = 5; // no tools: the celebration, then the hand-over

// A row per tool, in the order of treatment. A stage shows its two tools (each with the prop
// standing under it); the first opens kEnableDelay after the stage begins, the second when the
// first finishes. Finishing a tool disables it and its prop kFinishDelay after it is put back,
// opens `opens` (with its prop) `opensAfter` after the finish, and begins `nextStage`
// kFinishDelay after the finish. Timers are set in that order, one per icon and stage.
struct TreatmentStep {
    int stage;        // 1..4: the stage whose panel shows the tool
    int opens;        // the stage's second tool, or kNoTool
    float opensAfter; // seconds from the finish to `opens` being available
    int nextStage;    // the stage the finish leads to, or kNoStage
};
constexpr std::array<TreatmentStep, kToolCount> kTreatment{{
    {1, kSoap, kFinishDelay, kNoStage},        // tube
    {1, kNoTool, 0, 2},                        // soap
    {2, kTowel, kEnableDelay, kNoStage},       // shower: the towel waits a little longer
    {2, kNoTool, 0, 3},                        // towel
    {3, kRinseShower, kFinishDelay, kNoStage}, // mask brush
    {3, kNoTool, 0, 4},                        // rinse shower
    {4, kNailCutter, kFinishDelay, kNoStage},  // nail polisher
    {4, kNoTool, 0, kFinaleStage},             // nail cutter
}};

} // namespace spa
