// The hand spa: two dirty hands, a panel of eight tools used two to a stage, the finale and the
// hand-over to the decoration view.
//
// Play: a touch on an available tool icon (opacity 255) picks the tool up; moving the finger drags
// its held picture (at touchPoint + adjustPosition()) and lets the tool act once per move; lifting
// the finger puts it back. A tool that finishes is put back at once and marked done, and timers
// 0.49 s later disable it and open what comes next. Stages: tube and soap; shower and towel; mask
// brush and rinse shower; nail polisher and nail cutter; then the finale. One stage machine
// (setTool, finishTool) plays the order of treatment as the table spa::kTreatment gives it.
//
// State is carried by the sprites: icon opacity (255 available, 100 disabled, 0 in hand), bubble
// opacity (0 clean, 255 soap bubble or dried spot, 254 water drop), cream blob tag 10 (put down).
//
// Ownership: every sprite is a child of the screen; the lists hold an extra reference each while
// the screen lives. Fields are public so that tests and tools can look at the play area.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"
#include "game/app/asset_catalog.h"
#include "game/app/screen.h"
#include "game/spa/spa_tables.h"

#include <array>
#include <functional>
#include <vector>

namespace engine {
class ParticleSystem;
class RenderTarget;
class Sprite;
class Touch;
} // namespace engine
class SettingPanel;

class HandSpa : public Screen<HandSpa> {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::TallScreen,
                                          .registerWhen = Register::After,
                                          .registerDelay = 2.0f,
                                          .keyListener = true,
                                          .scheduleUpdate = false,
                                          .touchEndLog = TouchEndLog::Counted,
                                          .backKey = BackKey::Guarded,
                                          .guardSeconds = 2.0f};

    static constexpr int kHands = 2;
    static constexpr int kFingers = assets::spa::kNailLayers.countA;    // each with its nail
    static constexpr int kNailLayers = assets::spa::kNailLayers.countB; // pictures of a nail
    static constexpr int kNailEntries = 20; // h*5 + f - 1; entries 10..19 stay empty
    static constexpr int kNails = kHands * kFingers;
    static constexpr int kCreamPutDownTag = 10;

    ~HandSpa() override;
    void build(); // initialisation after the layout rule (see Screen)
    void update(float dt) override;

    // Play area and panel, built once by build().
    void createPlayArea();
    void createPanel();

    // Tool life cycle.
    void setTool(int stage); // begins stage 1..kFinaleStage; other values do nothing
    void enableTool(engine::Sprite* icon);
    void disableTool(engine::Sprite* icon);
    void reSetWhichTool();
    bool checkWhichTool(int tool) const;
    engine::Vec2 adjustPosition() const; // grip offset of the tool in hand
    void toolTouchEnd();                 // puts the tool in hand back
    void setIndication(int kind);        // hints 0..4

    // Erases eraseTexture along the touch's last move, shifted by offset.
    void drawTexture(engine::Touch* touch, engine::Vec2 offset);
    // Hand-over to the decoration view (1.0 s fade).
    void ViewComplete();

    // Touch and key handling.
    bool onTouchBegan(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchMoved(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchEnded(engine::Touch* touch, engine::InputEvent* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::InputEvent* event) override;
    engine::Node* backKeyGuard() override;
    void onBackKey() override;

    // Fields, in declaration order (touchPoint, shiftY and endedTouchCount come from ScreenBase).
    engine::Sprite* nextButton = nullptr;
    engine::Sprite* background = nullptr;
    engine::Sprite* waterSprite = nullptr;
    SettingPanel* settingPanel = nullptr;
    engine::RefList<engine::Sprite> hands;
    engine::RefList<engine::Sprite> handShadows;
    engine::RefList<engine::Sprite> handDirts;
    engine::RefList<engine::Sprite> masks;
    std::array<engine::RefList<engine::Sprite>, kNailEntries> nails;
    engine::RefList<engine::Sprite> creams;
    engine::RefList<engine::Sprite> bubbles;
    std::vector<engine::Vec2> maskPath;
    std::array<bool, spa::kMaskPathCount> pathPainted{};
    engine::Sprite* bottomPanel = nullptr;
    engine::RefList<engine::Sprite> panelTools;
    engine::RefList<engine::Sprite> panelExtras;
    engine::RefList<engine::Sprite> toolsInUse;
    engine::ParticleSystem* showerParticles = nullptr;
    int whichTool = -1;
    engine::RenderTarget* eraseTexture = nullptr;
    engine::Sprite* brush = nullptr;
    engine::RefList<engine::Sprite> roundHints;
    engine::RefList<engine::Sprite> handHints;

    // A finished tool is done for good: its put-back restore is skipped, so the disabling timer
    // decides its final opacity whatever the order of timers and actions within a frame.
    std::array<bool, spa::kToolCount> toolDone{};
    // Set by the first hand-over (next button, back key, finale); later ones do nothing.
    bool handOverStarted = false;

    // Nail layer k (1..3) of nail n (0..9: hand n / 5, finger n % 5 + 1).
    engine::Sprite* nailLayer(int n, int k) const;

private:
    friend class Screen<HandSpa>;
    HandSpa() = default;

    // One-shot timer on the screen; every call gets its own timer.
    void after(float seconds, std::function<void()> fn);
    void handOver(engine::Scene* (*sceneFactory)(), float fadeSeconds);
    void pickTool(int tool);
    // Marks the tool done, puts it back and sets the timers of its treatment row.
    void finishTool(int tool);

    // The stage machine's steps.
    std::vector<engine::Sprite*> iconsOf(int tool) const; // its icon, then the prop under it
    void slideStage(int stage);                           // its icons one place to the left
    void slideTool(engine::Sprite* icon);                 // waiting -> shown, or shown -> gone
    void enableLater(int tool, float seconds);            // one timer per icon
    void disableLater(int tool, float seconds);
    void putOnMasks();
    void sparklesOnCreams();

    // Tool actions, once per move with the tool in hand.
    void useTube();
    void useSoap();
    void useShower(bool rinse);
    void useTowel();
    void useMaskBrush(engine::Touch* touch);
    void useNailPolisher();
    void useNailCutter();

    engine::Vec2 heldPoint(engine::Sprite* held, engine::Vec2 local) const;
    void mirrorHeld(engine::Sprite* held, bool mirrorLeftOfCentre);
    void fillEraseTextureWithHands();

    int timerSerial_ = 0;
};
