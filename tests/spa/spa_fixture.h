// A running HandSpa on a 768 x 1024 window (or the one a derived fixture sets) with the generated
// asset pack, and touch helpers that take points in the spa's own coordinates (the squashed
// screen), as its handlers see them.
#pragma once

#include "tests/support/game_fixture.h"

#include "game/spa/hand_spa.h"

#include <cmath>
#include <vector>

namespace spa_test {

using engine::Sprite;
using engine::Vec2;
using test_support::expectNear;
using namespace spa;

constexpr float kW = 768;
constexpr double kFinish = 0.49;
constexpr uint8_t kAvailable = 255, kDisabled = 100;
// The bubble points on the fingers; the rest lie on the backs of the hands.
constexpr size_t kFingerBubbles = 46;

class SpaTest : public test_support::GameTest {
protected:
    void SetUp() override {
        startGame(window, "HSpa_hand.png", 7);
        if (IsSkipped() || HasFatalFailure()) return;
        scene = HandSpa::createScene();
        engine::Director::instance().runScene(scene);
        spa = static_cast<HandSpa*>(scene->children().front());
    }

    // Past the 2.0 s before the listeners exist and the first stage's hold.
    void ready() { driver.advance(2.05); }

    // The line the held tools are mirrored at.
    static float centreX() { return windowDesignSize().width / 2; }
    const engine::Node* touchSpace() const override { return spa; }
    void up(Vec2 p = {0, 0}) { touches().up(p); }
    void tap(Vec2 p) { touches().tap(p); }

    Sprite* icon(int tool) const { return spa->panelTools[size_t(tool)]; }
    Sprite* prop(int i) const { return spa->panelExtras[size_t(i)]; }
    Sprite* held(int tool) const { return spa->toolsInUse[size_t(tool)]; }
    Vec2 slot(int tool) const { return kTools[size_t(tool)].slot - Vec2{0, spa->shiftY}; }

    void pick(int tool) {
        down(icon(tool)->position());
        ASSERT_EQ(spa->whichTool, tool);
    }
    // Touch point that puts the held picture of the tool in hand at q.
    Vec2 holdAt(Vec2 q) const { return q - spa->adjustPosition(); }
    void moveHeld(Vec2 q) { move(holdAt(q)); }

    // Points of a held picture relative to its centre when it stands unmirrored / mirrored.
    static Vec2 sideOffset(Vec2 local, engine::Size s, float sx) {
        return {(local.x - s.width / 2) * sx, local.y - s.height / 2};
    }
    // Moves the polisher or cutter so that its working point lands on p, or as near it as the
    // mirroring allows (the point jumps across the centre line with the picture).
    void workAt(int tool, Vec2 local, Vec2 p) {
        const engine::Size s = held(tool)->contentSize();
        for (float dx : {0, -10, 10, -20, 20, -30, 30, -40, 40}) {
            const Vec2 q = p + Vec2{dx, 0};
            const Vec2 plain = q - sideOffset(local, s, 1), mirrored = q - sideOffset(local, s, -1);
            if (plain.x < centreX() - 0.5f) return moveHeld(plain);
            if (mirrored.x >= centreX() + 0.5f) return moveHeld(mirrored);
        }
        ADD_FAILURE() << "no reach at " << p.x;
    }

    // --- finishing each tool through touches ---------------------------------------------------
    void finishTube() {
        pick(kTube);
        const engine::Size s = held(kTube)->contentSize();
        for (Sprite* cream : spa->creams) moveHeld(cream->position() - Vec2{0, s.height / 2 - 10});
    }
    void finishSoap() {
        pick(kSoap);
        std::vector<Vec2> ps;
        for (Sprite* b : spa->bubbles) ps.push_back(holdAt(b->position()));
        moves(ps);
    }
    // Shower and rinse: the spray rectangle's centre over each given bubble.
    void spray(int tool, const std::vector<Sprite*>& targets) {
        pick(tool);
        std::vector<Vec2> ps;
        for (Sprite* b : targets) ps.push_back(holdAt(b->position() + Vec2{90, 25}));
        moves(ps);
    }
    void finishShower() { spray(kShower, {spa->bubbles.begin(), spa->bubbles.end()}); }
    void finishTowel() {
        pick(kTowel);
        std::vector<Vec2> ps;
        for (Sprite* b : spa->bubbles) ps.push_back(holdAt(b->position()));
        moves(ps);
    }
    // Touch point that makes the brush's last stamp land on p with a 2-unit move, or as near it
    // as the bristles reach (they jump across the centre line with the picture).
    Vec2 brushTouch(Vec2 p) const {
        const engine::Size s = held(kMaskBrush)->contentSize();
        const Vec2 grip = spa->adjustPosition();
        const Vec2 reach{s.width / 2 - 30, 0};
        for (float dx : {0, -5, 5, -10, 10, -15, 15, -20, 20}) {
            const Vec2 q = p + Vec2{dx, 0};
            const Vec2 plain = q - (grip + reach), mirrored = q - (grip - reach);
            if (plain.x + grip.x >= centreX() + 0.5f) return plain;
            if (mirrored.x + grip.x < centreX() - 0.5f) return mirrored;
        }
        ADD_FAILURE() << "no reach at " << p.x;
        return p;
    }
    void brushAt(Vec2 p) {
        const Vec2 t = brushTouch(p);
        moves({t + Vec2{0, 1}, t - Vec2{0, 1}});
    }
    void finishMaskBrush() {
        pick(kMaskBrush);
        for (Vec2 p : spa->maskPath) brushAt(p);
    }
    // The backs of the hands only: the masks decide, the fingers' dried spots stay dry.
    void finishRinse() {
        std::vector<Sprite*> backs(spa->bubbles.begin() + kFingerBubbles, spa->bubbles.end());
        spray(kRinseShower, backs);
    }
    void finishPolisher() {
        pick(kNailPolisher);
        const engine::Size s = held(kNailPolisher)->contentSize();
        for (int pass = 0; pass < 42; ++pass)
            for (int n = 0; n < HandSpa::kNails && spa->whichTool == kNailPolisher; ++n)
                workAt(kNailPolisher, {s.width / 3, s.height / 2},
                       spa->nailLayer(n, 3)->position() + Vec2{0, float(pass % 2)});
    }
    void finishCutter() {
        pick(kNailCutter);
        for (int pass = 0; pass < 3; ++pass) {
            for (int n = 0; n < HandSpa::kNails && spa->whichTool == kNailCutter; ++n)
                workAt(kNailCutter, {10, 10}, spa->nailLayer(n, 2)->position());
            if (spa->whichTool != kNailCutter) break;
            driver.advance(0.32);
        }
    }
    void finish(int tool) {
        switch (tool) {
        case kTube:
            finishTube();
            break;
        case kSoap:
            finishSoap();
            break;
        case kShower:
            finishShower();
            break;
        case kTowel:
            finishTowel();
            break;
        case kMaskBrush:
            finishMaskBrush();
            break;
        case kRinseShower:
            finishRinse();
            break;
        case kNailPolisher:
            finishPolisher();
            break;
        case kNailCutter:
            finishCutter();
            break;
        }
        ASSERT_EQ(spa->whichTool, -1) << "tool " << tool << " did not finish";
        up();
    }
    // Plays every tool before `tool` and waits until `tool` can be picked.
    void playUntil(int tool) {
        ready();
        for (int t = 0; t < tool; ++t) {
            finish(t);
            driver.advance(2.1);
        }
        ASSERT_EQ(icon(tool)->opacity(), kAvailable);
    }

    engine::Size window{768, 1024}; // a derived fixture may change it before SetUp
    engine::Scene* scene = nullptr;
    HandSpa* spa = nullptr;
};

} // namespace spa_test
