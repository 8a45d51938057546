/*
 * Sets up the title screen and leads from it to the hand spa. build() starts the music, creates
 * the pictures and gives the title and the play button a drop followed by endless rocking; from
 * then on touches and the back key drive the screen. The play button's opacity doubles as the flag
 * that the way to the spa has begun, and backKeyOpensPopup remembers what the next back key does.
 */
#include "game/screens/main_screen.h"

#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/bridge.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/spa/hand_spa.h"

namespace {
constexpr float kLegY = 509;
constexpr float kTitleStartAboveTop = 500; // the title waits above the top edge
constexpr float kTitleRestY = 850;
constexpr engine::Vec2 kPlayButtonStart{615, -1517}; // below the bottom edge
constexpr engine::Vec2 kPlayButtonRest{377, 592};    // y less half of shiftY
constexpr float kDropSeconds = 1.0f;
constexpr float kRockDegrees = 3;
constexpr float kTitleRockSeconds = 1.0f;
constexpr float kButtonRockMinSeconds = 0.5f; // plus up to kButtonRockSpreadSeconds, drawn once
constexpr float kButtonRockSpreadSeconds = 0.3f;
constexpr uint32_t kRockRepeats = 4294967295u; // in effect for ever

constexpr float kPressedScale = 0.5f;
constexpr float kPressSeconds = 0.1f;
constexpr float kReleaseSeconds = 0.5f;
constexpr uint8_t kPressedOpacity = 254; // marks the play button as pressed
constexpr float kSpaFadeSeconds = 0.5f;

// A straight drop: a jump of height 0 and one jump.
engine::Action* dropTo(engine::Vec2 to) {
    return engine::JumpTo::create(kDropSeconds, to, 0, 1);
}

// RotateTo takes absolute angles, so after the first turn from rest each leg spans 6 degrees,
// between +3 and -3. The repeat never ends in practice, so an action placed after it in a Sequence
// would not start.
engine::Action* rockFor(float toLeftSeconds, float toRightSeconds) {
    return engine::Repeat::create(
        engine::Sequence::create({engine::RotateTo::create(toLeftSeconds, -kRockDegrees),
                                  engine::RotateTo::create(toRightSeconds, kRockDegrees)}),
        kRockRepeats);
}

// A draw of 0 gives 0.5 s and the largest draw 0.8 s.
float buttonRockSeconds() {
    return kButtonRockMinSeconds +
           kButtonRockSpreadSeconds * static_cast<float>(engine::random()) / 4294967295.0f;
}

// Shrinks to half and grows back.
engine::Action* pressBounce() {
    return engine::Sequence::create({engine::ScaleTo::create(kPressSeconds, kPressedScale),
                                     engine::ScaleTo::create(kReleaseSeconds, 1.0f)});
}
} // namespace

void MainScreen::build() {
    backKeyOpensPopup = 0;
    engine::playBackgroundMusic(assets::sounds::kTitleMusic, true);
    addPictures();
    dropTitle();
    dropPlayButton();
    endedTouchCount = 0;
}

void MainScreen::addPictures() {
    engine::Size design = windowDesignSize();
    float midX = design.width / 2;
    background = createSprite(this, assets::title::kBackground, {midX, design.height / 2}, 0, 1, 1);
    createSprite(this, assets::title::kHands, {midX, kLegY}, 0, 1, 1);
    title = createSprite(this, assets::title::kTitle,
                         {midX, design.height + kTitleStartAboveTop + shiftY}, 0, 1, 1);
    playButton = createSprite(this, assets::title::kPlayButton, kPlayButtonStart, 0, 1, 1);
}

void MainScreen::dropTitle() {
    // shiftY is in the starting height as well, so the length of the fall does not depend on it.
    engine::Vec2 rest{windowDesignSize().width / 2, kTitleRestY + shiftY};
    title->runAction(
        engine::Sequence::create({dropTo(rest), rockFor(kTitleRockSeconds, kTitleRockSeconds)}));
}

void MainScreen::dropPlayButton() {
    // With shiftY = 100 the button rests at y 542 and the title at 950: the two move apart as
    // shiftY grows.
    engine::Vec2 rest{kPlayButtonRest.x, kPlayButtonRest.y - shiftY / 2};
    float toLeft = buttonRockSeconds();
    float toRight = buttonRockSeconds();
    playButton->runAction(engine::Sequence::create({dropTo(rest), rockFor(toLeft, toRight)}));
}

void MainScreen::update(float) {
    engine::Scene* scene = engine::Director::instance().runningScene();
    if (scene && scene->scaleY() < 1) scene->setScale(1);
}

bool MainScreen::onTouchBegan(engine::Touch*, engine::InputEvent*) {
    // The touch is still claimed under the exit popup, but neither the title nor the button
    // reacts.
    if (getChildByTag(kExitPopupTag)) return true;
    if (playButton->opacity() == kPressedOpacity) return true; // on its way to the spa
    if (hitTest(title)) bounceTitle();
    if (hitTest(playButton)) pressPlayButton();
    return true;
}

void MainScreen::bounceTitle() {
    playSound(assets::sounds::kTitle);
    title->runAction(pressBounce());
}

void MainScreen::pressPlayButton() {
    playSound(assets::sounds::kPlayButton);
    // Nothing here sets the opacity back, so a second tap cannot queue another startSpa. The scene
    // changes after the whole bounce, 0.1 + 0.5 = 0.6 s later.
    playButton->setOpacity(kPressedOpacity);
    playButton->runAction(engine::Sequence::create(
        {pressBounce(), engine::CallBack::create([this] { startSpa(); })}));
}

void MainScreen::startSpa() {
    BridgeClass::ShowFullScreenAd();
    engine::Director::instance().replaceScene(HandSpa::createScene(), kSpaFadeSeconds);
}

engine::Node* MainScreen::backKeyGuard() {
    return background;
}

void MainScreen::onBackKey() {
    if (backKeyOpensPopup == 0) {
        backKeyOpensPopup = 1;
        BridgeClass::ShowFullScreenAd();
        return;
    }
    // The turn goes back before the popup opens, so the next back key handled here asks for an
    // advertisement again.
    backKeyOpensPopup = 0;
    addChild(ExitPopup::create(), kExitPopupZOrder, kExitPopupTag);
}
