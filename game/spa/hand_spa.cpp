/*
 * Plays a hand treatment in which tools are dragged from a panel over two hands. setTool slides a
 * stage's icons in and enables its first tool; touching an enabled icon makes it whichTool, and
 * each finger move then runs that tool's use function. Progress is kept mostly in the pictures
 * themselves, as opacities and tags, and a use function that finds its goal met calls finishTool,
 * which opens the next tool or stage. The finale, the next button and the back key all leave
 * through handOver, which acts once.
 */
#include "game/spa/hand_spa.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/decoration/main_view.h"
#include "game/overlays/setting_panel.h"
#include "game/screens/level_screen.h"

using engine::Rect;
using engine::Sprite;
using engine::Vec2;
using namespace spa;
namespace pictures = assets::spa;

namespace {

constexpr Vec2 kWaterPosition{398.4f, 507.49f};
constexpr float kWaterBreathSeconds = 1.0f;
constexpr float kWaterBreathScale = 1.01f;

// The background, hands, dirt, masks and creams share z 0, so the order in which they are added
// decides what covers what. The erase texture at 3 lies over all of them and under the nails at 4.
constexpr int kBackZ = 0, kEraseZ = 3, kNailZ = 4, kBubbleZ = 5, kPanelZ = 5, kHintZ = 5;
constexpr int kPropZ = 7, kIconZ = 8, kHeldZ = 10, kShowerZ = 11, kNextZ = 100;
constexpr int kSettingPanelZ = 1000, kBrushZ = -100;

constexpr float kSlideDistance = 1500;
constexpr float kSlideSeconds = 0.5f;
// Opacity doubles as the state of a panel icon: onTouchBegan picks a tool up only at exactly 255,
// so any other value locks it.
constexpr uint8_t kOpacityAvailable = 255, kOpacityDisabled = 100, kOpacityInHand = 0;
constexpr float kStageHoldSeconds = 1.5f;
constexpr float kFlyBackSeconds = 0.5f;
constexpr float kFinaleSeconds = 2.0f;
constexpr float kNextFadeSeconds = 0.5f, kNextHoldSeconds = 0.5f;
constexpr float kFinaleFadeSeconds = 1.0f, kBackFadeSeconds = 0.5f;

constexpr float kHintPulseSeconds = 0.3f, kHintFadeSeconds = 0.4f, kHintPulseScale = 1.5f;
constexpr float kHandHintStepSeconds = 0.5f;
constexpr std::array<Vec2, 4> kHandHintSteps{{{50, 50}, {-100, 50}, {100, 50}, {-50, 100}}};

constexpr float kCreamHalf = 25; // the tube's target square is 50 x 50
constexpr float kCreamPopSeconds = 0.2f;
constexpr float kNozzleInset = 10; // below the middle of the tube's top edge
constexpr float kRubRadius = 30;   // soap and towel
constexpr float kWobbleScale = 1.05f;
constexpr double kWobbleBase = 0.3, kWobbleSpread = 0.2;
constexpr double kDropBase = 0.7, kDropSpread = 0.4;
constexpr float kDropScale = 0.2f, kDropStep = 5;
// With the shower picture at (400, 500) the spray covers x 275 to 345 and y 450 to 500.
constexpr Rect kSprayArea{-125, -50, 70, 50}; // relative to the shower picture's position
constexpr Vec2 kShowerWaterOffset{-25, 60};
// A bubble's opacity is its state, compared for equality. 254 looks like 255 but marks a water
// drop, so a fade action on a bubble would break the soap, shower and towel checks.
constexpr uint8_t kBubbleClean = 0, kBubbleLathered = 255, kBubbleDrop = 254;
constexpr int kWashStep = 10;       // masks and dirt
// From 255, 24 steps of 10 lead to 15: at 25 a step still applies, and 15 is below the floor.
constexpr int kWashFloor = 21;      // steps apply from here up; below it a mask counts as washed
constexpr float kBristleInset = 30; // from the far end of the mask brush
constexpr float kPolishHalfW = 50, kPolishHalfH = 15;
// From 255, 42 steps of 5 reach 45, which is at or below kVanishOpacity, and the coat is then set
// to 0.
constexpr int kPolishStep = 5;
constexpr float kCutterTip = 10, kCutHalf = 10;
// Three cuts take a nail tip from 255 over 175 and 95 to 15, which then becomes 0.
constexpr int kCutStep = 80;
constexpr float kCutCoolDown = 0.3f, kCutterFrameSeconds = 0.1f;
constexpr int kWorkableOpacity = 41; // nails below this are not worked on
// This limit must stay above kWorkableOpacity - 1: a worked layer that falls to 49 or less goes
// straight to 0, so it cannot rest between 11 and 40, too faint to work on yet too strong to count
// as done.
constexpr int kVanishOpacity = 49;   // a nail layer at or below this is set to 0
constexpr int kDoneOpacity = 11;     // every layer below this finishes the tool

double randomSpread(double base, double spread) {
    // The divisor is the largest 32-bit value, so a 32-bit random number gives base to base +
    // spread, both included: 0.3 and 0.2 give 0.3 to 0.5.
    return base + spread * double(engine::random()) / 4294967295.0;
}

// The rectangle reaching halfW and halfH from c on either side.
Rect around(Vec2 c, float halfW, float halfH) {
    // For c = (100, 200) and halves of 25 this is the origin (75, 175) with size 50 x 50.
    return {c.x - halfW, c.y - halfH, 2 * halfW, 2 * halfH};
}

// The subtraction is done in int and stopped at 0; in uint8_t, 5 - 10 would wrap to 251 and the
// layer would reappear.
void lowerOpacity(engine::Node* n, int by) {
    n->setOpacity(uint8_t(std::max(0, int(n->opacity()) - by)));
}

// The stage's first tool in the order of treatment.
int firstToolOf(int stage) {
    for (int tool = 0; tool < kToolCount; ++tool)
        if (kTreatment[size_t(tool)].stage == stage) return tool;
    // The result is no index in this case. setTool returns for the finale before it asks for a
    // first tool.
    return kNoTool;
}

} // namespace

HandSpa::~HandSpa() = default;

void HandSpa::update(float) {}

// --- initialisation ------------------------------------------------------------------------

void HandSpa::build() {
    const engine::Size d = windowDesignSize();
    engine::playBackgroundMusic(assets::sounds::kPlayMusic, true);

    settingPanel = SettingPanel::create();
    addChild(settingPanel, kSettingPanelZ);
    settingPanel->createSettingPanel(SettingPanel::TopRightRow, true, true);

    // Added before the play area, whose pictures share its z and must lie over it. It also serves
    // as the back key's guard.
    background = addSprite(this, pictures::kBackground, {d.width / 2, d.height / 2}, kBackZ);
    waterSprite = addSprite(this, pictures::kWater, kWaterPosition, kBackZ);
    waterSprite->runAction(engine::RepeatForever::create(engine::Sequence::create(
        {engine::ScaleTo::create(kWaterBreathSeconds, 1.0f),
         engine::ScaleTo::create(kWaterBreathSeconds, kWaterBreathScale)})));

    createPlayArea();
    createPanel();

    // As large as the design area and centred on it, so a position on this screen is the same
    // position in the texture and neither the hands nor the brush stamps need converting.
    eraseTexture = engine::RenderTarget::create(int(d.width), int(d.height));
    eraseTexture->setPosition(d.width / 2, d.height / 2);
    addChild(eraseTexture, kEraseZ);

    // Never seen: only stamped into eraseTexture.
    brush = addSprite(this, pictures::kBrush, kParkingPoint, kBrushZ);
    // drawTexture copies this blend function to its stamps, which is what makes them take the
    // drawn hands away instead of painting over them.
    brush->setBlendFunc(engine::kBlendEraseColor);

    // The line "ABC : 5" is part of the game's design and must stay as it is.
    engine::debugLog("game", "ABC : 5");

    // There is one ring per nail; the cream hint borrows the first kHands of them.
    for (int i = 0; i < kNails; ++i) {
        Sprite* ring = addSprite(this, pictures::kRoundHint, kParkingPoint, kHintZ);
        // One round lasts 0.7 s: the ring grows for 0.3 s and is faded out after 0.4 s, shrinks
        // back unseen for 0.3 s, and then becomes visible again at once.
        ring->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::Parallel::create({engine::ScaleTo::create(kHintPulseSeconds, kHintPulseScale),
                                       engine::FadeTo::create(kHintFadeSeconds, 0)}),
             engine::ScaleTo::create(kHintPulseSeconds, 1.0f), engine::FadeTo::create(0, 255)})));
        roundHints.pushBack(ring);
        if (i < kHands) {
            Sprite* hand = addSprite(this, pictures::kHandHint, kParkingPoint, kHintZ);
            handHints.pushBack(hand);
            // The top-left corner of the picture sits at its position, so that corner is what
            // setIndication places on the cream.
            hand->setAnchorPoint({0, 1});
        }
    }

    nextButton =
        addSprite(this, pictures::kNextButton, {d.width - 60, d.height - 160 + shiftY}, kNextZ);

    endedTouchCount = 0;
    setTool(1);
    reSetWhichTool();
    // setTouchRegister follows 2.0 s after initialisation (kConfig).
}

// Builds both hands from one set of points. The second is a mirror image: x becomes W - x and the
// horizontal scale is negated, so with W = 800 a nail at x 100 has its twin at 700.
void HandSpa::createPlayArea() {
    const float W = windowDesignSize().width;
    const std::array<Vec2, kHands> anchors{{kHandAnchor, {W - kHandAnchor.x, kHandAnchor.y}}};
    for (int h = 0; h < kHands; ++h) {
        const Vec2 a = anchors[size_t(h)];
        Sprite* shadow = addSprite(this, pictures::kHandShadow, a, kBackZ);
        handShadows.pushBack(shadow);
        Sprite* hand = addSprite(this, pictures::kHand, a, kBackZ);
        hands.pushBack(hand);
        for (int f = 1; f <= kFingers; ++f) {
            Vec2 p = kNailPoints[size_t(f - 1)];
            if (h == 1) p.x = W - p.x;
            for (int k = 1; k <= kNailLayers; ++k) {
                Sprite* layer =
                    addSprite(this, engine::format(pictures::kNailLayers.format, f, k), p, kNailZ);
                // Nails of the second hand follow those of the first: with five fingers, its
                // finger 1 is nail 5. Layers go in from k = 1 upward, which nailLayer relies on.
                nails[size_t(h * kFingers + f - 1)].pushBack(layer);
                if (h == 1) layer->setScaleX(-layer->scaleX());
            }
        }
        Sprite* dirt = addSprite(this, pictures::kHandDirt, a, kBackZ);
        handDirts.pushBack(dirt);
        Sprite* mask = addSprite(this, pictures::kMask, a, kBackZ);
        masks.pushBack(mask);
        Sprite* cream = addSprite(this, pictures::kCream, a + kCreamOffset, kBackZ);
        creams.pushBack(cream);
        if (h == 1) {
            // The cream only moves to the mirrored side of its hand; unlike the other pictures it
            // is not flipped.
            cream->setPosition(a.x - kCreamOffset.x, a.y + kCreamOffset.y);
            for (Sprite* s : {shadow, hand, dirt, mask}) s->setScaleX(-s->scaleX());
        }
        // Scale 0 means not put down yet, which the cream hint looks for; the mask stays unseen
        // until putOnMasks.
        cream->setScale(0);
        mask->setOpacity(0);
    }
    for (const Vec2& p : kBubblePoints) {
        Sprite* bubble = addSprite(this, pictures::kBubble, p, kBubbleZ);
        bubble->setOpacity(kBubbleClean);
        bubbles.pushBack(bubble);
    }
    maskPath.assign(kMaskPath.begin(), kMaskPath.end());
}

void HandSpa::createPanel() {
    const float W = windowDesignSize().width;
    const Vec2 drop{0, -shiftY};
    // Icons wait 1500 to the right of their slots, the length of one slide. An icon for x 200
    // starts at 1700, arrives at 200 with its stage and leaves for -1300 when the next stage
    // begins.
    const Vec2 waiting = Vec2{kSlideDistance, 0} + drop;
    bottomPanel = addSprite(this, pictures::kBottomPanel, drop + Vec2{W / 2, 0}, kPanelZ);
    bottomPanel->setAnchorPoint({0.5f, 0});
    for (int i = 0; i < kToolCount; ++i) {
        const ToolInfo& t = kTools[size_t(i)];
        Sprite* icon = addSprite(this, t.panelIcon, t.slot + waiting, kIconZ);
        panelTools.pushBack(icon);
        disableTool(icon);
        // Here i counts props, not tools; the loop is merely shared. The tool a prop belongs to is
        // given by standsUnder and looked up in iconsOf.
        if (i < kPropCount) {
            Sprite* prop = addSprite(this, kProps[size_t(i)].picture,
                                     kProps[size_t(i)].slot + waiting, kPropZ);
            panelExtras.pushBack(prop);
            disableTool(prop);
        }
        // Added for each tool in turn, so whichTool indexes this list as well as panelTools.
        toolsInUse.pushBack(addSprite(this, t.heldPicture, kParkingPoint, kHeldZ));
    }
    showerParticles = engine::ParticleSystem::create(assets::particles::kShower);
    addChild(showerParticles, kShowerZ);
    showerParticles->setStartSize(10);
    showerParticles->setAngleVar(70);
    showerParticles->setSpeedVar(100);
    showerParticles->setGravity({-500, -500});
    showerParticles->setPosVar({20, 20});
    // No water runs until pickTool restarts the system for one of the two showers.
    showerParticles->stopSystem();
}

// --- stages --------------------------------------------------------------------------------

void HandSpa::setTool(int stage) {
    // A stage outside 1 to kFinaleStage changes nothing.
    if (stage < 1 || stage > kFinaleStage) return;
    if (stage == kTreatment[kMaskBrush].stage) putOnMasks();
    HoldTouchOFF(kStageHoldSeconds);
    if (stage == kFinaleStage) setParticle(this, {windowDesignSize().width / 2, 0 - shiftY}, true);
    slideStage(stage - 1); // out to the left
    slideStage(stage);     // in from the right
    if (stage == kFinaleStage) {
        // The player may have left by another way within these 2 s; handOver then ignores the late
        // call.
        after(kFinaleSeconds, [this] { ViewComplete(); });
        return;
    }
    enableLater(firstToolOf(stage), kEnableDelay); // the second opens when the first finishes
}

void HandSpa::finishTool(int tool) {
    // Must be set before the delayed callback of toolTouchEnd runs, since that makes the icon
    // available again unless the tool is done.
    toolDone[size_t(tool)] = true;
    // Puts the tool down although the finger may still be on the screen. whichTool becomes -1, so
    // further moves do nothing and the tool cannot finish twice.
    toolTouchEnd();
    const TreatmentStep& step = kTreatment[size_t(tool)];
    disableLater(tool, kFinishDelay);
    if (step.opens != kNoTool) enableLater(step.opens, step.opensAfter);
    if (step.nextStage != kNoStage)
        after(kFinishDelay, [this, next = step.nextStage] { setTool(next); });
}

// The tool's own icon and the props that stand under it, so that they slide, light up and dim
// together.
std::vector<Sprite*> HandSpa::iconsOf(int tool) const {
    std::vector<Sprite*> icons{panelTools[size_t(tool)]};
    for (int p = 0; p < kPropCount; ++p)
        if (kProps[size_t(p)].standsUnder == tool) icons.push_back(panelExtras[size_t(p)]);
    return icons;
}

// A stage number that no tool carries moves nothing; setTool(1) asks for stage 0 in this way.
void HandSpa::slideStage(int stage) {
    for (int tool = 0; tool < kToolCount; ++tool)
        if (kTreatment[size_t(tool)].stage == stage)
            for (Sprite* icon : iconsOf(tool)) slideTool(icon);
}

// Each slide moves the icon from wherever it stands, so a stage never waits for the last.
void HandSpa::slideTool(Sprite* icon) {
    icon->runAction(engine::MoveBy::create(kSlideSeconds, {-kSlideDistance, 0}));
}

void HandSpa::enableLater(int tool, float seconds) {
    for (Sprite* icon : iconsOf(tool)) after(seconds, [this, icon] { enableTool(icon); });
}

void HandSpa::disableLater(int tool, float seconds) {
    for (Sprite* icon : iconsOf(tool)) after(seconds, [this, icon] { disableTool(icon); });
}

// The masks go on as the mask brush's stage begins, hidden under the clean hands.
void HandSpa::putOnMasks() {
    fillEraseTextureWithHands();
    // Full opacity is also where the rinse shower starts washing from.
    for (Sprite* m : masks) m->setOpacity(255);
}

// The clean hands, drawn as they stand on screen, cover the masks until the brush erases them.
void HandSpa::fillEraseTextureWithHands() {
    const float sx = scaleX(), sy = scaleY();
    // The texture is a child of this screen and is scaled with it, so hands drawn at the screen's
    // present scale would have that scale applied twice. The flush comes before the scale is put
    // back, so the drawing is carried out at 1.
    setScale(1, 1);
    eraseTexture->begin();
    for (Sprite* hand : hands) eraseTexture->drawNode(hand);
    eraseTexture->end();
    engine::flushRenderer();
    setScale(sx, sy);
}

// For a tool icon this permits picking it up; for a prop it is only a matter of looks, as touches
// are tested against panelTools alone.
void HandSpa::enableTool(Sprite* icon) {
    icon->setOpacity(kOpacityAvailable);
}
void HandSpa::disableTool(Sprite* icon) {
    icon->setOpacity(kOpacityDisabled);
}
void HandSpa::reSetWhichTool() {
    whichTool = -1;
}
bool HandSpa::checkWhichTool(int tool) const {
    return whichTool == tool;
}

Vec2 HandSpa::adjustPosition() const {
    Vec2 grip{0, 0};
    if (whichTool >= 0) {
        const Grip& g = kTools[size_t(whichTool)].grip;
        const engine::Size s = toolsInUse[size_t(whichTool)]->contentSize();
        grip = g.fixed + Vec2{g.widthFraction * s.width, g.heightFraction * s.height};
    }
    return grip + Vec2{0, shiftY / 2};
}

void HandSpa::toolTouchEnd() {
    // This is the usual case when the finger lifts after finishTool has already put the tool down.
    if (whichTool == -1) return;
    // Copied because the callback below runs after whichTool has been reset.
    const int tool = whichTool;
    setIndication(0);
    Sprite* icon = panelTools[size_t(tool)];
    const Vec2 slot = icon->position();
    // The icon keeps opacity 0 during the delay, so the tool cannot be picked up again at once. A
    // finished tool is left alone here and dimmed by disableLater.
    icon->runAction(engine::Sequence::create(
        {engine::Delay::create(kFinishDelay), engine::CallBack::create([this, icon, tool] {
             if (!toolDone[size_t(tool)]) icon->setOpacity(kOpacityAvailable);
         })}));
    toolsInUse[size_t(tool)]->runAction(engine::Sequence::create(
        {engine::MoveTo::create(kFlyBackSeconds, slot), engine::MoveTo::create(0, kParkingPoint)}));
    if (tool == kShower || tool == kRinseShower) showerParticles->stopSystem();
    reSetWhichTool();
}

// Clears the old hints first, so kind 0 simply hides them; the use functions pass it as soon as a
// tool takes effect.
void HandSpa::setIndication(int kind) {
    for (Sprite* ring : roundHints) ring->setPosition(kParkingPoint);
    for (Sprite* hand : handHints) {
        // The hand's endless moves are relative and would carry it on from the parking point. The
        // rings only scale and fade, so theirs may keep running there.
        hand->stopAllActions();
        hand->setScale(1.0f);
        hand->setPosition(kParkingPoint);
    }
    switch (kind) {
    case 1:
        for (int j = 0; j < kHands; ++j)
            if (creams[size_t(j)]->scaleX() < 1)
                roundHints[size_t(j)]->setPosition(creams[size_t(j)]->position());
        break;
    case 2:
        for (int i = 0; i < kHands; ++i) {
            const Vec2 c = creams[size_t(i)]->position();
            std::vector<engine::Action*> steps;
            for (Vec2 step : kHandHintSteps)
                steps.push_back(engine::MoveBy::create(kHandHintStepSeconds, step));
            // The steps add up to (0, 250), not to zero, so without this jump back the hand would
            // climb 250 higher in each 2 s round.
            steps.push_back(engine::MoveTo::create(0, c));
            handHints[size_t(i)]->setPosition(c);
            handHints[size_t(i)]->runAction(
                engine::RepeatForever::create(engine::Sequence::create(steps)));
        }
        break;
    case 3:
    case 4: {
        // Kind 3 marks the coat that the polisher removes, kind 4 the tip that the cutter
        // shortens; a layer at opacity 0 is finished and gets no ring.
        const int layer = kind == 3 ? 3 : 2;
        for (int n = 0; n < kNails; ++n)
            if (nailLayer(n, layer)->opacity() > 0)
                roundHints[size_t(n)]->setPosition(nailLayer(n, layer)->position());
        break;
    }
    default:
        break;
    }
}

// n counts from 0 but k from 1: nailLayer(0, 3) is nails[0][2].
Sprite* HandSpa::nailLayer(int n, int k) const {
    return nails[size_t(n)][size_t(k - 1)];
}

// The running number gives each wait a name of its own, so several can be pending at the same
// time.
void HandSpa::after(float seconds, std::function<void()> fn) {
    scheduleOnce([fn = std::move(fn)](float) { fn(); },
                 engine::format("HandSpa.after.%d", timerSerial_++), seconds);
}

void HandSpa::sparklesOnCreams() {
    for (Sprite* cream : creams) setParticle(this, cream->position(), false);
}

// --- hand-over -----------------------------------------------------------------------------

void HandSpa::handOver(engine::Scene* (*sceneFactory)(), float fadeSeconds) {
    // Once, and only from the running scene: after the home popup's yes has replaced it (its
    // fade may still show the spa), a late ViewComplete would undo the player's choice.
    if (handOverStarted || scene() != engine::Director::instance().runningScene()) return;
    // Set before the new scene is made, so a further request returns at the check above.
    handOverStarted = true;
    engine::Director::instance().replaceScene(sceneFactory(), fadeSeconds);
}

void HandSpa::ViewComplete() {
    handOver(&MainView::createScene, kFinaleFadeSeconds);
}

engine::Node* HandSpa::backKeyGuard() {
    return background;
}

void HandSpa::onBackKey() {
    handOver(&LevelScreen::createScene, kBackFadeSeconds);
}

// --- touches -------------------------------------------------------------------------------

bool HandSpa::onTouchBegan(engine::Touch*, engine::InputEvent*) {
    // With a tool in hand the icons are not tested, so a second touch cannot swap it.
    if (whichTool == -1) {
        for (int i = 0; i < kToolCount; ++i) {
            Sprite* icon = panelTools[size_t(i)];
            if (hitTest(icon) && icon->opacity() == kOpacityAvailable) {
                pickTool(i);
                break;
            }
        }
    }
    // Tested whether or not a tool is held, and independent of how far the treatment has come. The
    // flag keeps the button silent once leaving has begun.
    if (hitTest(nextButton) && !handOverStarted) {
        TapButton();
        HoldTouchOFF(kNextHoldSeconds);
        handOver(&MainView::createScene, kNextFadeSeconds);
    }
    return true;
}

void HandSpa::pickTool(int tool) {
    TapItem();
    panelTools[size_t(tool)]->setOpacity(kOpacityInHand);
    // Must come before adjustPosition, which reads whichTool to find the grip.
    whichTool = tool;
    Sprite* held = toolsInUse[size_t(tool)];
    held->setPosition(touchPoint + adjustPosition());
    setIndication(kTools[size_t(tool)].hint);
    if (tool == kShower || tool == kRinseShower) {
        // Placed before the restart, so the water begins at the shower and not where it last ran.
        showerParticles->setPosition(held->position() + kShowerWaterOffset);
        showerParticles->resetSystem();
    }
}

void HandSpa::onTouchMoved(engine::Touch* touch, engine::InputEvent*) {
    if (whichTool == -1) return;
    // The picture moves first because the use functions measure from its position, not from the
    // finger.
    toolsInUse[size_t(whichTool)]->setPosition(touchPoint + adjustPosition());
    switch (whichTool) {
    case kTube:
        useTube();
        break;
    case kSoap:
        useSoap();
        break;
    case kShower:
        useShower(false);
        break;
    case kTowel:
        useTowel();
        break;
    case kMaskBrush:
        useMaskBrush(touch);
        break;
    case kRinseShower:
        useShower(true);
        break;
    case kNailPolisher:
        useNailPolisher();
        break;
    case kNailCutter:
        useNailCutter();
        break;
    default:
        break;
    }
}

void HandSpa::onTouchEnded(engine::Touch*, engine::InputEvent*) {
    toolTouchEnd();
}

void HandSpa::onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) {
    onTouchEnded(touch, event);
}

// --- the tools -----------------------------------------------------------------------------

// A point of a held picture, in this screen's coordinates (the picture's own scale counts).
Vec2 HandSpa::heldPoint(Sprite* held, Vec2 local) const {
    return convertToNodeSpace(held->convertToWorldSpace(local));
}

void HandSpa::useTube() {
    Sprite* tube = toolsInUse[kTube];
    const engine::Size s = tube->contentSize();
    // Near the tube's top edge: for a 60 x 120 picture the point is (30, 110).
    const Vec2 nozzle = heldPoint(tube, {s.width / 2, s.height - kNozzleInset});
    for (Sprite* cream : creams) {
        const Vec2 c = cream->position();
        if (!around(c, kCreamHalf, kCreamHalf).containsPoint(nozzle) ||
            cream->tag() == kCreamPutDownTag)
            continue;
        setIndication(0);
        // The tag counts the cream as down at once, while its scale still needs 0.2 s to grow;
        // testing the scale would let further moves start the growth again.
        cream->setTag(kCreamPutDownTag);
        setParticle(this, c, false);
        cream->runAction(
            engine::EaseBackOut::create(engine::ScaleTo::create(kCreamPopSeconds, 1.0f)));
    }
    int down = 0;
    for (Sprite* cream : creams) down += cream->tag() == kCreamPutDownTag;
    if (down < kHands) return;
    finishTool(kTube);
}

void HandSpa::useSoap() {
    const Vec2 p = toolsInUse[kSoap]->position();
    bool clean = false;
    for (Sprite* bubble : bubbles) {
        if (bubble->opacity() == kBubbleClean &&
            bubble->boundingBox().intersectsCircle(p, kRubRadius)) {
            setIndication(0);
            // The new state holds from this moment, though the bubble is still at scale 0 and only
            // grows in.
            bubble->setOpacity(kBubbleLathered);
            bubble->setScale(0);
            // Two random times of 0.3 to 0.5 s for each bubble keep the foam from pulsing in step.
            const float d1 = float(randomSpread(kWobbleBase, kWobbleSpread));
            const float d2 = float(randomSpread(kWobbleBase, kWobbleSpread));
            bubble->runAction(engine::RepeatForever::create(engine::Sequence::create(
                {engine::ScaleTo::create(d1, kWobbleScale), engine::ScaleTo::create(d2, 1.0f)})));
        }
        // Read after the change above, so the move that lathers the last bubble also finishes the
        // tool.
        clean = clean || bubble->opacity() == kBubbleClean;
    }
    if (clean) return;
    // Hidden by opacity only: the creams keep their positions, which sparklesOnCreams still uses
    // later.
    for (Sprite* cream : creams) cream->setOpacity(0);
    sparklesOnCreams();
    finishTool(kSoap);
}

// Serves both showers. The first turns foam into drops and is done when no bubble is lathered; the
// rinse also fades the masks and is done when both count as washed.
void HandSpa::useShower(bool rinse) {
    const int tool = rinse ? kRinseShower : kShower;
    const Vec2 p = toolsInUse[size_t(tool)]->position();
    showerParticles->setPosition(p + kShowerWaterOffset);
    const Rect spray{p + kSprayArea.origin, kSprayArea.size};
    for (Sprite* bubble : bubbles) {
        // A bubble leaves this state when sprayed, so it acts once per shower. In the rinse it
        // therefore lowers a mask by 10 at most once, and a mask at 255 needs 24 such hits.
        if (bubble->opacity() != kBubbleLathered || !bubble->boundingBox().intersectsRect(spray))
            continue;
        setIndication(0);
        bubble->stopAllActions();
        bubble->setOpacity(kBubbleDrop);
        // Needed for the rinse, because the towel has hidden the bubbles.
        bubble->setVisible(true);
        bubble->setTexture(pictures::kDrop);
        bubble->setScale(0);
        // With the anchor at the top centre the drop grows downward from its point.
        bubble->setAnchorPoint({0.5f, 1});
        const float d = float(randomSpread(kDropBase, kDropSpread));
        // The drop sinks 5 while growing and 5 while shrinking, then jumps up by 10, so it does
        // not drift over the rounds.
        bubble->runAction(engine::RepeatForever::create(engine::Sequence::create({
            engine::Parallel::create({engine::ScaleTo::create(d, kDropScale),
                                      engine::MoveBy::create(d, {0, -kDropStep})}),
            engine::Parallel::create(
                {engine::ScaleTo::create(d, 0), engine::MoveBy::create(d, {0, -kDropStep})}),
            engine::MoveBy::create(0, {0, 2 * kDropStep}),
        })));
        if (!rinse) continue;
        for (Sprite* mask : masks)
            if (mask->opacity() >= kWashFloor &&
                mask->boundingBox().intersectsRect(bubble->boundingBox()))
                lowerOpacity(mask, kWashStep);
    }

    bool finished = true;
    if (rinse) {
        for (Sprite* mask : masks) finished = finished && mask->opacity() < kWashFloor;
    } else {
        for (Sprite* bubble : bubbles) finished = finished && bubble->opacity() != kBubbleLathered;
    }
    if (!finished) return;
    sparklesOnCreams();
    if (rinse) {
        for (Sprite* bubble : bubbles) {
            bubble->stopAllActions();
            bubble->setVisible(false);
        }
        // Removes the faint rest, such as 15, that washing leaves behind.
        for (Sprite* mask : masks) mask->setOpacity(0);
    }
    finishTool(tool);
}

void HandSpa::useTowel() {
    const Vec2 p = toolsInUse[kTowel]->position();
    bool wet = false;
    for (Sprite* bubble : bubbles) {
        if (bubble->opacity() == kBubbleDrop &&
            bubble->boundingBox().intersectsCircle(p, kRubRadius)) {
            setIndication(0);
            bubble->stopAllActions();
            // A dried bubble goes back to the lathered state but unseen, because the rinse shower
            // acts only on bubbles in that state.
            bubble->setOpacity(kBubbleLathered);
            bubble->setVisible(false);
            // The drop's scale was somewhere between 0 and 0.2; full size is restored before its
            // box is tested against the dirt.
            bubble->setScale(1.0f);
            for (Sprite* dirt : handDirts)
                if (dirt->opacity() >= kWashFloor &&
                    dirt->boundingBox().intersectsRect(bubble->boundingBox()))
                    lowerOpacity(dirt, kWashStep);
        }
        // Only the drops decide when the towel is done; dirt that is still visible does not hold
        // it up.
        wet = wet || bubble->opacity() == kBubbleDrop;
    }
    if (wet) return;
    sparklesOnCreams();
    finishTool(kTowel);
}

void HandSpa::drawTexture(engine::Touch* touch, Vec2 offset) {
    const Vec2 l = convertToNodeSpace(touch->location());
    const Vec2 lp = convertToNodeSpace(touch->previousLocation());
    const float d = l.distance(lp);
    // Moves of one unit or less leave no stamp, and the brush stays where it was.
    if (d <= 1) return;
    eraseTexture->begin();
    // Stamps one unit apart from the new point back towards the previous one. For d = 3.5 there
    // are four, at 0, 1, 2 and 3 units. The brush is left at the last of them, which is where
    // useMaskBrush tests the path.
    for (int i = 0; float(i) < d; ++i) {
        brush->setPosition(l + (lp - l) * (float(i) / d) + offset);
        Sprite* stamp = Sprite::createWithTexture(brush->texture());
        stamp->setBlendFunc(brush->blendFunc());
        stamp->setPosition(brush->position());
        stamp->setScale(brush->scaleX(), brush->scaleY());
        eraseTexture->drawNode(stamp);
    }
    eraseTexture->end();
    engine::flushRenderer();
}

// Mirrors a held picture on one side of the centre line (horizontal scale -1), plain on the other.
void HandSpa::mirrorHeld(Sprite* held, bool mirrorLeftOfCentre) {
    const bool left = held->position().x < windowDesignSize().width / 2;
    // The mask brush passes true and gets -1 on the left half; the polisher and the cutter pass
    // false and get -1 on the right half.
    held->setScaleX(left == mirrorLeftOfCentre ? -1.0f : 1.0f);
}

void HandSpa::useMaskBrush(engine::Touch* touch) {
    Sprite* held = toolsInUse[kMaskBrush];
    const float w = held->contentSize().width;
    // Comes first because the sign of the scale decides below on which side the bristles are.
    mirrorHeld(held, true);
    const Vec2 reach{w / 2 - kBristleInset, 0};
    // Measured from the finger, since drawTexture adds it to touch points. A 200 wide brush has
    // its bristles 70 from its middle.
    const Vec2 bristles = held->scaleX() < 0 ? adjustPosition() - reach : adjustPosition() + reach;
    drawTexture(touch, bristles);
    const Rect stamp = brush->boundingBox();
    for (size_t k = 0; k < maskPath.size(); ++k) {
        // Painted points stay painted, so the path may be covered in any order and over several
        // strokes.
        if (pathPainted[k] || !stamp.containsPoint(maskPath[k])) continue;
        setIndication(0);
        pathPainted[k] = true;
    }
    for (bool painted : pathPainted)
        if (!painted) return;
    // Painting the path points is enough: whatever is left of the covering hands is wiped here and
    // the masks show in full.
    eraseTexture->clear({0, 0, 0, 0});
    finishTool(kMaskBrush);
    sparklesOnCreams();
}

void HandSpa::useNailPolisher() {
    Sprite* held = toolsInUse[kNailPolisher];
    mirrorHeld(held, false);
    const engine::Size s = held->contentSize();
    // Converted through the held picture, so the point follows the mirroring done just before.
    const Vec2 tip = heldPoint(held, {s.width / 3, s.height / 2});
    const Rect face = around(tip, kPolishHalfW, kPolishHalfH);
    bool done = true;
    for (int n = 0; n < kNails; ++n) {
        Sprite* coat = nailLayer(n, 3);
        if (coat->opacity() >= kWorkableOpacity && coat->boundingBox().intersectsRect(face)) {
            setIndication(0);
            lowerOpacity(coat, kPolishStep);
            if (coat->opacity() <= kVanishOpacity) {
                coat->setOpacity(0);
                setParticle(this, coat->position(), false);
            }
        }
        // Each nail is checked on each move, so the tool finishes only when all coats are gone, in
        // whatever order they were polished.
        done = done && coat->opacity() < kDoneOpacity;
    }
    if (!done) return;
    finishTool(kNailPolisher);
}

void HandSpa::useNailCutter() {
    Sprite* held = toolsInUse[kNailCutter];
    mirrorHeld(held, false);
    const Vec2 tip = heldPoint(held, {kCutterTip, kCutterTip});
    const Rect jaws = around(tip, kCutHalf, kCutHalf);
    bool done = true;
    for (int n = 0; n < kNails; ++n) {
        Sprite* tip2 = nailLayer(n, 2);
        // The Delay started below counts as a running action and blocks this nail for 0.3 s.
        // Without it, three quick moves over a tip would remove it.
        if (tip2->opacity() >= kWorkableOpacity && tip2->numberOfRunningActions() == 0 &&
            tip2->boundingBox().intersectsRect(jaws)) {
            // The cutter's snap is not restarted while one is running, for instance when two nails
            // are cut in the same move.
            if (held->numberOfRunningActions() == 0) {
                auto& cache = engine::TextureCache::instance();
                held->runAction(
                    engine::FrameAnimation::create({cache.addImage(kTools[kNailCutter].heldPicture),
                                                    cache.addImage(pictures::kUseCutterClosed)},
                                                   kCutterFrameSeconds));
            }
            setIndication(0);
            tip2->runAction(engine::Delay::create(kCutCoolDown));
            lowerOpacity(tip2, kCutStep);
            if (tip2->opacity() <= kVanishOpacity) {
                tip2->setOpacity(0);
                setParticle(this, tip2->position(), false);
            }
        }
        done = done && tip2->opacity() < kDoneOpacity;
    }
    if (!done) return;
    finishTool(kNailCutter);
}
