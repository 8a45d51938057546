// The decoration view's scene: creation, the nail cut-out, the advertisement squeeze and the hint.
#include "game/decoration/main_view.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/bridge.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/decoration/nail_places.h"
#include "game/overlays/setting_panel.h"

using engine::Sprite;
using engine::Vec2;
namespace decor = assets::decor;

namespace {

constexpr int kMaskZ = -1, kBackgroundZ = 0, kHandZ = 2, kDesignZ = 3, kTopZ = 6;
constexpr int kCutOutZ = 7, kStickerLayerZ = 8, kNailArtZ = 9, kOverlay3Z = 14;
constexpr int kSettingPanelZ = 100, kHintZ = 100, kAdStripZ = 10000;

constexpr float kHandRaise = 68; // hands hang from (W/2, H/2 + kHandRaise)
constexpr Vec2 kLeftHandAnchor{1, 0.7f}, kRightHandAnchor{0, 0.7f};
constexpr Vec2 kNailSetPoint{204, 691}; // nail shapes, tops, art and masks of the left hand
constexpr float kMatRaise = 100;
constexpr Vec2 kOverlay3Point{119, 326};

constexpr Vec2 kTapHintAnchor{0.695f, 0.047f};
constexpr float kRockDegrees = 2, kRockSeconds = 1.0f;
constexpr float kHintEverySeconds = 10.0f, kHintFirstSeconds = 2.0f;
constexpr int kHintNails = 9; // nail 9 is never pointed at
constexpr float kHintRaise = 100;
constexpr float kHintFadeSeconds = 0.5f, kHintHoldSeconds = 1.0f;
constexpr uint32_t kHintBlinks = 3;

constexpr float kCutOutSeconds = 1.0f; // the hook's window after creation and after a change
constexpr float kAdStartSeconds = 1.0f, kAdSqueezeSeconds = 0.5f;
constexpr Vec2 kAdStripAnchor{0.5f, 1};
constexpr Vec2 kSceneTopAnchor{0.5f, 1};

constexpr const char* kHintTimer = "setHint";
constexpr const char* kAdTimer = "checkAdScaleRatio";

Vec2 nailPosition(const decoration::NailPlace& n, float w) {
    return {n.fromRight ? w - n.x : n.x, n.y};
}

// Where one hand's nail shapes, tops, art and mask stand: the right hand's mirror the left's.
Vec2 nailSetPoint(bool right, float w) {
    return right ? Vec2{w - kNailSetPoint.x, kNailSetPoint.y} : kNailSetPoint;
}

} // namespace

MainView::~MainView() = default;

// --- creation --------------------------------------------------------------------------------

void MainView::build() {
    const engine::Size d = windowDesignSize();
    layoutScale = {scaleX(), scaleY()};
    engine::playBackgroundMusic(assets::sounds::kPlayMusic, true);

    settingPanel = SettingPanel::create();
    addChild(settingPanel, kSettingPanelZ);
    settingPanel->createSettingPanel(SettingPanel::TopRightRow, true, true);

    removeOldNail();

    background = addSprite(this, fileName(decor::kBackgrounds, 1), {d.width / 2, d.height / 2},
                           kBackgroundZ);
    const engine::Size b = background->contentSize();
    addSprite(background, decor::kMat, {b.width / 2, b.height / 2 + kMatRaise}, 0);

    createNails();
    createHands();

    overlay3 = addSprite(this, fileName(decor::kOverlays, 1), kOverlay3Point, kOverlay3Z);
    overlay3->setOpacity(0);

    maskTexture = engine::RenderTarget::create(int(d.width), int(d.height));
    maskTexture->setPosition(d.width / 2, d.height / 2);
    addChild(maskTexture, kCutOutZ);

    // Only stamped into maskTexture.
    for (bool right : {false, true}) {
        Sprite* mask =
            addSprite(this, fileName(decor::kNailSets, 1), nailSetPoint(right, d.width), kMaskZ);
        mask->setBlendFunc(engine::kBlendEraseAlpha);
        mask->setFlippedX(right);
        (right ? rightNailMask : leftNailMask) = mask;
    }

    createMainPanel();
    createSubPanel();

    tapHint = addSprite(this, decor::kTapHint, kParkingPoint, kHintZ);
    tapHint->setAnchorPoint(kTapHintAnchor);
    tapHint->runAction(engine::RepeatForever::create(
        engine::Sequence::create({engine::RotateTo::create(kRockSeconds, -kRockDegrees),
                                  engine::RotateTo::create(kRockSeconds, kRockDegrees)})));
    schedule([this](float) { setHint(); }, kHintTimer, kHintEverySeconds,
             engine::Node::kRepeatForever, kHintFirstSeconds);

    currentCategory = kNoCategory;
    nailShape = 1;
    editedNail = kNoNail;
    nextDecorationTag = kFirstDecorationTag;
    endedTouchCount = 0;

    startAdvertisementStrip();
    // The per-frame hook itself is scheduled by the screen pattern; it stops after a second.
    stopCutOutLater();
}

void MainView::createNails() {
    const engine::Size d = windowDesignSize();
    const std::string firstBackground = fileName(decor::kBackgrounds, 1);
    for (int i = 0; i < kNails; ++i) {
        const decoration::NailPlace& n = decoration::kNailPlaces[size_t(i)];
        const Vec2 p = nailPosition(n, d.width);
        // The three design layers, hidden, on the nail's place. The picture only gives the W x H
        // content size the hit test works in; set it outright, as the wide layout's pictures are
        // 1024 x 768 and the placeholder is not.
        auto addDesignLayer = [&](engine::RefList<Sprite>& layers, int z) {
            Sprite* layer = createSprite(this, firstBackground, p, z, n.scale, n.scale);
            layer->setContentSize(d);
            layer->setRotation(n.rotation);
            layer->setVisible(false);
            layers.pushBack(layer);
        };
        addDesignLayer(nailBackParts, kDesignZ);
        addDesignLayer(nailPatterns, kDesignZ);
        patternIndex[size_t(i)] = -1;
        addDesignLayer(nailUpParts, kStickerLayerZ);
    }
}

void MainView::createHands() {
    const engine::Size d = windowDesignSize();
    const Vec2 handPoint{d.width / 2, d.height / 2 + kHandRaise};
    leftHand = addSprite(this, decor::kHand, handPoint, kHandZ);
    leftHand->setAnchorPoint(kLeftHandAnchor);
    rightHand = addSprite(this, decor::kHand, handPoint, kHandZ);
    rightHand->setAnchorPoint(kRightHandAnchor);
    rightHand->setFlippedX(true);

    const Vec2 leftSet = nailSetPoint(false, d.width), rightSet = nailSetPoint(true, d.width);
    leftNails = addSprite(this, fileName(decor::kNailSets, 1), leftSet, kHandZ);
    leftNailTops = addSprite(this, fileName(decor::kNailSetTops, 1), leftSet, kTopZ);
    rightNails = addSprite(this, fileName(decor::kNailSets, 1), rightSet, kHandZ);
    rightNails->setFlippedX(true);
    rightNailTops = addSprite(this, fileName(decor::kNailSetTops, 1), rightSet, kTopZ);
    rightNailTops->setFlippedX(true);

    leftNailArt = addSprite(this, fileName(decor::kNailArts, 1), leftSet, kNailArtZ);
    leftNailArt->setOpacity(0);
    rightNailArt = addSprite(this, fileName(decor::kNailArts, 1), rightSet, kNailArtZ);
    rightNailArt->setOpacity(0);
    rightNailArt->setFlippedX(true);
}

void MainView::startAdvertisementStrip() {
    const engine::Size d = windowDesignSize();
    adStrip = addSprite(this, decor::kAdStrip, {d.width / 2, -shiftY}, kAdStripZ);
    adStrip->setAnchorPoint(kAdStripAnchor);
    adStrip->runAction(engine::Sequence::create(
        {engine::Delay::create(kAdStartSeconds), engine::CallBack::create([this] {
             schedule([this](float) { checkAdScaleRatio(); }, kAdTimer, 0);
         })}));
}

// --- the nail cut-out --------------------------------------------------------------------------

void MainView::update(float) {
    setScale(1);
    engine::flushRenderer();
    maskTexture->beginWithClear(0, 0, 0, 0);
    // The masks come last: they erase the nail outlines from what the others drew.
    engine::Node* const layers[] = {background, leftHand, rightHand, leftNailMask, rightNailMask};
    for (engine::Node* n : layers) maskTexture->drawNode(n);
    maskTexture->end();
    engine::flushRenderer();
    // Back to the squash of the layout rule, on whichever axis it put it.
    setScale(layoutScale.x, layoutScale.y);
}

void MainView::reRenderCutOut() {
    scheduleUpdate();
    stopCutOutLater();
}

// A change less than a second after the previous one would otherwise be cut short by the
// earlier stop, freezing the cut-out mid-way through the background's tap bounce.
void MainView::stopCutOutLater() {
    const int window = ++cutOutWindows;
    background->runAction(engine::Sequence::create(
        {engine::Delay::create(kCutOutSeconds), engine::CallBack::create([this, window] {
             if (window == cutOutWindows) unscheduleUpdate();
         })}));
}

// --- advertisement squeeze -----------------------------------------------------------------------

void MainView::checkAdScaleRatio() {
    engine::Scene* running = engine::Director::instance().runningScene();
    // While a new screen fades in this view still ticks; its scene is not ours to squeeze.
    if (!running || running != scene()) return;
    if (running->scaleY() == BridgeClass::getAdScaleRatio() ||
        running->numberOfRunningActions() > 0)
        return;
    running->setAnchorPoint(kSceneTopAnchor);
    // The host is asked again for the target: it sees two calls whenever the scene squeezes.
    running->runAction(
        engine::ScaleTo::create(kAdSqueezeSeconds, 1, BridgeClass::getAdScaleRatio()));
}

// --- the tap hint --------------------------------------------------------------------------------

void MainView::setHint() {
    const int r = int(uint64_t(engine::random()) * kHintNails >> 32);
    Sprite* nail = nailBackParts[size_t(r)];
    const engine::Size s = nail->contentSize();
    const Vec2 hint =
        convertToNodeSpace(nail->convertToWorldSpace({s.width / 2, s.height / 2 + kHintRaise}));
    tapHint->setOpacity(0);
    tapHint->setPosition(hint);
    tapHint->runAction(engine::Sequence::create(
        {engine::Repeat::create(
             engine::Sequence::create({engine::FadeTo::create(kHintFadeSeconds, 255),
                                       engine::Delay::create(kHintHoldSeconds),
                                       engine::FadeTo::create(kHintFadeSeconds, 0)}),
             kHintBlinks),
         engine::Place::create(kParkingPoint)}));
}
