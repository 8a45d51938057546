// The decoration view: nail layout and hit test, the cut-out in both layouts, panels and paging,
// item effects, the touch order, the back key, the banner squeeze and the nail design store.
#include "fixture.h"

#include "engine/frame.h"
#include "engine/image.h"
#include "engine/render_target.h"
#include "game/decoration/nail_store.h"
#include "game/overlays/home_confirm_popup.h"
#include "game/overlays/setting_panel.h"
#include "game/zoom/zoom_view.h"

#include <algorithm>
#include <set>

namespace decoration_test {
namespace {

constexpr const char* kButton = "pimple blast.mp3";
constexpr const char* kItem = "sub panel button select.mp3";

// A point of nail i's hit rectangle, in view space; (fx, fy) = (0.5, 0.5) is its centre.
Vec2 nailPoint(const MainView* mv, int i, float fx, float fy) {
    const engine::Rect& r = MainView::kNailHitRect;
    const Sprite* back = mv->nailBackParts[size_t(i)];
    return mv->convertToNodeSpace(
        back->convertToWorldSpace({r.minX() + fx * r.size.width, r.minY() + fy * r.size.height}));
}
// Centre of nail i's hit rectangle, in view space.
Vec2 nailCentre(const MainView* mv, int i) {
    return nailPoint(mv, i, 0.5f, 0.5f);
}

// --- the scene ------------------------------------------------------------------------------

// The three layers of a nail stand as one, and the right hand's nails mirror the left hand's.
TEST_F(DecorationTest, NailLayersLineUpAndTheRightHandMirrorsTheLeft) {
    for (int i = 0; i < MainView::kNails; ++i) {
        SCOPED_TRACE(i);
        const auto idx = size_t(i);
        const Sprite* back = mv->nailBackParts[idx];
        for (const engine::RefList<Sprite>* layer :
             {&mv->nailBackParts, &mv->nailPatterns, &mv->nailUpParts}) {
            const Sprite* s = (*layer)[idx];
            expectNear(s->position(), back->position());
            EXPECT_FLOAT_EQ(s->scaleX(), back->scaleX());
            EXPECT_FLOAT_EQ(s->scaleY(), back->scaleX());
            EXPECT_FLOAT_EQ(s->rotation(), back->rotation());
            EXPECT_FALSE(s->isVisible());
            EXPECT_EQ(s->contentSize(), (engine::Size{768, 1024}));
        }
        EXPECT_EQ(mv->nailBackParts[idx]->zOrder(), 3);
        EXPECT_EQ(mv->nailUpParts[idx]->zOrder(), 8);
        EXPECT_EQ(mv->patternIndex[idx], -1);
    }
    const float w = windowDesignSize().width;
    for (size_t i = 0; i < MainView::kNails / 2; ++i) {
        SCOPED_TRACE(i);
        const Sprite* left = mv->nailBackParts[i];
        const Sprite* right = mv->nailBackParts[i + MainView::kNails / 2];
        EXPECT_NEAR(right->position().x, w - left->position().x, 1);
        EXPECT_NEAR(right->position().y, left->position().y, 1);
        EXPECT_FLOAT_EQ(right->scaleX(), left->scaleX());
        EXPECT_FLOAT_EQ(right->rotation(), -left->rotation());
    }
    EXPECT_EQ(mv->shiftY, 130);
    EXPECT_EQ(mv->editedNail, MainView::kNoNail);
    EXPECT_EQ(mv->currentCategory, MainView::kNoCategory);
    EXPECT_EQ(mv->nextDecorationTag, 10000);
    EXPECT_EQ(mv->maskTexture->zOrder(), 7);
    EXPECT_EQ(mv->leftNailMask->blendFunc(), engine::kBlendEraseAlpha);
    EXPECT_TRUE(mv->rightNailMask->isFlippedX());
}

// Each nail's hit rectangle lies inside the design area with its centre on its own hand's side,
// and the nails stand apart: only the thumbs' tips meet, across the centre line. Everywhere else
// on nail i, nail i alone is hit.
TEST_F(DecorationTest, NailRectanglesLieInsideTheDesignAreaAndApart) {
    constexpr int kLeftThumb = 4, kRightThumb = 9;
    const engine::Size d = windowDesignSize();
    auto onNail = [&](int n, Vec2 p) {
        const Sprite* back = mv->nailBackParts[size_t(n)];
        return MainView::kNailHitRect.containsPoint(
            back->convertToNodeSpace(mv->convertToWorldSpace(p)));
    };
    int thumbsMeet = 0;
    for (int i = 0; i < MainView::kNails; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nailCentre(mv, i).x < d.width / 2, i < MainView::kNails / 2);
        for (float fx : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            for (float fy : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << fx << ", " << fy);
                const Vec2 p = nailPoint(mv, i, fx, fy);
                EXPECT_TRUE(p.x >= 0 && p.x <= d.width && p.y >= 0 && p.y <= d.height);
                // Just inside the rectangle's edge, so that the point is nail i's.
                const Vec2 in = nailPoint(mv, i, 0.02f + 0.96f * fx, 0.02f + 0.96f * fy);
                for (int j = 0; j < MainView::kNails; ++j) {
                    const bool thumbs =
                        std::min(i, j) == kLeftThumb && std::max(i, j) == kRightThumb;
                    if (j == i || !onNail(j, in)) continue;
                    EXPECT_TRUE(thumbs) << "nail " << j << " overlaps";
                    thumbsMeet += thumbs;
                }
                // Where the thumbs meet, the left one comes first.
                const bool shared = i == kRightThumb && onNail(kLeftThumb, in);
                EXPECT_EQ(mv->nailAt(in), shared ? kLeftThumb : i);
            }
    }
    EXPECT_GT(thumbsMeet, 0);
}

TEST_F(DecorationTest, TapOnEachNailOpensThatNailFirstInOrderOnOverlap) {
    ready();
    for (int i = 0; i < MainView::kNails; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mv->nailAt(nailCentre(mv, i)), i);
        const int before = effects(kButton);
        tap(nailCentre(mv, i));
        EXPECT_EQ(mv->editedNail, i);
        EXPECT_EQ(effects(kButton), before + 1);
        // The tap opened the editor on that nail; take it away unsaved for the next one.
        auto* editor = dynamic_cast<ZoomView*>(mv->getChildByTag(kZoomViewTag));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->nailIndex, i);
        EXPECT_EQ(editor->zOrder(), MainView::kZoomViewZ);
        mv->removeChild(editor);
        _isZoomViewOpen = false;
    }
    // Nail 7 moved onto nail 2: the point lies in both rectangles and nail 2 comes first.
    mv->nailBackParts[7]->setPosition(mv->nailBackParts[2]->position());
    mv->nailBackParts[7]->setRotation(mv->nailBackParts[2]->rotation());
    EXPECT_EQ(mv->nailAt(nailCentre(mv, 2)), 2);
    EXPECT_EQ(mv->nailAt({384, 950}), -1);
}

TEST_F(DecorationTest, NothingAnswersInTheFirstTwoSeconds) {
    driver.advance(1.9);
    down(nailCentre(mv, 3));
    up(nailCentre(mv, 3));
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(mv->editedNail, MainView::kNoNail);
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);
}

// The hook captures at scale 1 and gives back the squash of the layout rule, on its own axis.
TEST_F(DecorationTest, CutOutRestoresTheLayoutSquashInBothLayouts) {
    struct Case {
        engine::Size window;
        Vec2 scale;
    };
    for (const Case& c : {Case{{768, 1024}, {1, 0.8f}}, Case{{1024, 768}, {0.8f, 1}}}) {
        SCOPED_TRACE(c.window.width);
        start(c.window);
        driver.step();
        EXPECT_FLOAT_EQ(mv->scaleX(), c.scale.x);
        EXPECT_FLOAT_EQ(mv->scaleY(), c.scale.y);
        driver.advance(1.1); // the hook has stopped
        EXPECT_FLOAT_EQ(mv->scaleX(), c.scale.x);
        EXPECT_FLOAT_EQ(mv->scaleY(), c.scale.y);
    }
}

// Pixels that change when the nail shapes and tops are hidden, over the whole frame.
std::vector<bool> nailPixels(MainView* mv) {
    const std::vector<Sprite*> nails{mv->leftNails, mv->rightNails, mv->leftNailTops,
                                     mv->rightNailTops};
    for (Sprite* s : nails) s->setVisible(true);
    const engine::Image shown = engine::composeFrame();
    for (Sprite* s : nails) s->setVisible(false);
    const engine::Image bare = engine::composeFrame();
    for (Sprite* s : nails) s->setVisible(true);
    std::vector<bool> changed(size_t(shown.width) * size_t(shown.height));
    for (size_t i = 0; i < changed.size(); ++i)
        changed[i] =
            !std::equal(shown.rgba.begin() + long(4 * i), shown.rgba.begin() + long(4 * i + 3),
                        bare.rgba.begin() + long(4 * i));
    return changed;
}

// Nail shapes are seen only through the holes, and the holes cover them: what the nails show
// through the cut-out is (almost) all of what they show without it, and nothing away from them.
TEST_F(DecorationTest, CutOutHolesLineUpWithTheNailsInBothLayouts) {
    for (engine::Size window : {engine::Size{768, 1024}, engine::Size{1024, 768}}) {
        SCOPED_TRACE(window.width);
        start(window);
        driver.advance(0.5);
        const std::vector<bool> inHoles = nailPixels(mv);
        mv->maskTexture->setVisible(false);
        const std::vector<bool> footprint = nailPixels(mv);
        mv->maskTexture->setVisible(true);
        const auto seen = std::count(inHoles.begin(), inHoles.end(), true);
        const auto all = std::count(footprint.begin(), footprint.end(), true);
        EXPECT_GT(all, 5000);
        EXPECT_GT(double(seen), 0.95 * double(all)) << seen << " of " << all;

        const int w = int(windowDesignSize().width);
        const int h = int(inHoles.size()) / w;
        auto at = [&](Vec2 world) { // rows top first
            return inHoles[size_t((h - 1 - int(world.y)) * w + int(world.x))];
        };
        // The fixed coordinates are those of the tall layout: in the wide one the upper nails
        // lie above the frame.
        int checked = 0;
        for (int i = 0; i < MainView::kNails; ++i) {
            SCOPED_TRACE(i);
            const Vec2 p = mv->convertToWorldSpace(nailCentre(mv, i));
            if (p.x < 0 || p.y < 0 || p.x >= float(w) || p.y >= float(h)) continue;
            EXPECT_TRUE(at(p));
            ++checked;
        }
        EXPECT_GE(checked, 4);
        // Background, mat, palms, wrists.
        for (Vec2 p :
             {Vec2{384, 300}, Vec2{384, 640}, Vec2{150, 500}, Vec2{620, 500}, Vec2{100, 300}})
            EXPECT_FALSE(at(mv->convertToWorldSpace(p))) << p.x << "," << p.y;
    }
}

// --- panels -----------------------------------------------------------------------------------

TEST_F(DecorationTest, CategoryStripPagesAndComesBack) {
    ready();
    std::vector<Vec2> first;
    for (Sprite* b : mv->categoryButtons) first.push_back(b->position());
    EXPECT_EQ(mv->categoryButtons[4]->scale(), 0);
    EXPECT_EQ(mv->mainPrevArrow->opacity(), MainView::kArrowDisabled);

    tapArrow(mv->mainPrevArrow); // disabled: nothing moves
    EXPECT_EQ(mv->categoryButtons[0]->scale(), 1);
    tapArrow(mv->mainNextArrow);
    EXPECT_EQ(mv->categoryButtons[0]->scale(), 0);
    EXPECT_EQ(mv->categoryButtons[4]->scale(), 1);
    for (int i = 1; i <= 3; ++i)
        expectNear(mv->categoryButtons[size_t(i)]->position(), first[size_t(i - 1)]);
    EXPECT_EQ(mv->mainNextArrow->opacity(), MainView::kArrowDisabled);
    EXPECT_EQ(mv->mainPrevArrow->opacity(), MainView::kArrowEnabled);

    tapArrow(mv->mainPrevArrow);
    for (size_t i = 0; i < 5; ++i) expectNear(mv->categoryButtons[i]->position(), first[i]);
    EXPECT_EQ(mv->categoryButtons[0]->scale(), 1);
    EXPECT_EQ(mv->categoryButtons[4]->scale(), 0);
}

TEST_F(DecorationTest, ItemPagesAndTheirArrows) {
    ready();
    auto shown = [&](int c) {
        std::vector<int> js;
        for (size_t j = 0; j < mv->itemButtons[size_t(c)].size(); ++j)
            if (mv->itemButtons[size_t(c)][j]->scale() == 1) js.push_back(int(j));
        return js;
    };
    tapCategory(1);
    EXPECT_EQ(mv->currentCategory, 1);
    EXPECT_EQ(mv->subPanels[1]->scaleY(), 1);
    EXPECT_EQ(shown(1), (std::vector<int>{0, 1, 2, 3}));
    tapArrow(mv->subNextArrows[1]);
    EXPECT_EQ(mv->subPanels[1]->tag(), 2);
    EXPECT_EQ(shown(1), (std::vector<int>{4}));
    EXPECT_EQ(mv->subNextArrows[1]->opacity(), MainView::kArrowDisabled);
    EXPECT_EQ(mv->subPrevArrows[1]->opacity(), MainView::kArrowEnabled);
    tapArrow(mv->subNextArrows[1]); // disabled
    EXPECT_EQ(mv->subPanels[1]->tag(), 2);

    tapCategory(0);
    EXPECT_EQ(mv->subPanels[1]->scaleY(), 0);
    tapArrow(mv->subNextArrows[0]);
    tapArrow(mv->subNextArrows[0]);
    EXPECT_EQ(mv->subPanels[0]->tag(), 3);
    EXPECT_EQ(shown(0), (std::vector<int>{8, 9, 10}));

    // Reopening shows the page it was left on, arrows as they were.
    tapCategory(1);
    EXPECT_EQ(mv->subPanels[1]->tag(), 2);
    EXPECT_EQ(shown(1), (std::vector<int>{4}));
    EXPECT_EQ(mv->subNextArrows[1]->opacity(), MainView::kArrowDisabled);
    tapArrow(mv->subPrevArrows[1]);
    EXPECT_EQ(shown(1), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(mv->subPrevArrows[1]->opacity(), MainView::kArrowDisabled);
}

// --- items ------------------------------------------------------------------------------------

TEST_F(DecorationTest, BackgroundAndShapeRedrawTheCutOutForOneSecond) {
    ready();
    EXPECT_TRUE(chosen(mv->itemButtons[0][0]));
    pick(0, 2);
    EXPECT_EQ(pictureOf(mv->background), "MV_UseItem_1_3.jpg");
    EXPECT_TRUE(chosen(mv->itemButtons[0][2]));
    EXPECT_FALSE(chosen(mv->itemButtons[0][0]));
    const int items = effects(kItem);
    tapItem(0, 2); // selected: nothing
    EXPECT_EQ(effects(kItem), items);

    // The cut-out keeps the old picture once its second is over; a change redraws it.
    driver.advance(1.0);
    const engine::Image before = mv->maskTexture->image();
    pick(1, 3);
    driver.advance(1.0);
    EXPECT_EQ(mv->nailShape, 4);
    EXPECT_EQ(pictureOf(mv->leftNailMask), "Nail_4.png");
    EXPECT_EQ(pictureOf(mv->rightNailTops), "NailUp_4.png");
    EXPECT_NE(mv->maskTexture->image().rgba, before.rgba);
    const engine::Image after = mv->maskTexture->image();
    pick(2, 0); // the overlay does not redraw it
    driver.advance(1.0);
    EXPECT_EQ(mv->maskTexture->image().rgba, after.rgba);
}

// A second background 0.6 s after the first: the first change's stop must not freeze the
// cut-out while the second one's tap bounce still scales the background.
TEST_F(DecorationTest, ALaterChangeKeepsItsWholeSecondOfCutOut) {
    ready();
    pick(0, 1); // its tap waits out the 0.5 s hold: the next pick comes 0.6 s later
    tapItem(0, 2);
    driver.advance(2.0);
    const engine::Image settled = mv->maskTexture->image();
    mv->update(0);
    engine::flushRenderer();
    EXPECT_TRUE(settled.rgba == mv->maskTexture->image().rgba);
}

TEST_F(DecorationTest, NailArtAndNailShapeExcludeEachOther) {
    ready();
    pick(1, 2);
    pick(3, 1);
    EXPECT_EQ(mv->leftNailArt->opacity(), 255);
    EXPECT_EQ(pictureOf(mv->rightNailArt), "MV_UseItem_4_2.png");
    for (Sprite* s : {mv->leftNails, mv->rightNailTops, mv->leftNailMask, mv->rightNailMask})
        EXPECT_EQ(s->opacity(), 0);
    EXPECT_FALSE(chosen(mv->itemButtons[1][2]));

    // Taken off: the shape comes back as it was.
    tapItem(3, 1);
    EXPECT_EQ(mv->leftNailArt->opacity(), 0);
    EXPECT_EQ(mv->leftNails->opacity(), 255);
    EXPECT_EQ(pictureOf(mv->leftNails), "Nail_3.png");
    EXPECT_FALSE(chosen(mv->itemButtons[3][1]));

    // Art again, then a shape: the art goes and its item is white.
    pick(3, 4);
    pick(1, 0);
    EXPECT_EQ(mv->rightNailArt->opacity(), 0);
    EXPECT_EQ(mv->rightNails->opacity(), 255);
    EXPECT_EQ(pictureOf(mv->rightNails), "Nail_1.png");
    EXPECT_FALSE(chosen(mv->itemButtons[3][4]));
    EXPECT_TRUE(chosen(mv->itemButtons[1][0]));
}

// A background picked while the art is on redraws the cut-out without holes (the masks are off);
// taking the art off redraws it with them, or the nails would stay hidden.
TEST_F(DecorationTest, TakingTheArtOffBringsTheHolesBack) {
    ready();
    auto holeAtNail = [&](int i) {
        const engine::Image m = mv->maskTexture->image();
        const Vec2 p = nailCentre(mv, i);
        return m.rgba[(size_t(m.height - 1 - int(p.y)) * size_t(m.width) + size_t(p.x)) * 4 + 3] ==
               0;
    };
    EXPECT_TRUE(holeAtNail(2));
    pick(3, 0);
    pick(0, 1);
    driver.advance(1.0);
    EXPECT_FALSE(holeAtNail(2));
    tapCategory(3);
    tapItem(3, 0);
    driver.advance(1.0);
    for (int i = 0; i < MainView::kNails; ++i) EXPECT_TRUE(holeAtNail(i)) << i;
}

TEST_F(DecorationTest, OverlayOnAndOff) {
    ready();
    pick(2, 3);
    EXPECT_EQ(mv->overlay3->opacity(), 255);
    EXPECT_EQ(pictureOf(mv->overlay3), "MV_UseItem_3_4.png");
    tapItem(2, 3);
    EXPECT_EQ(mv->overlay3->opacity(), 0);
    EXPECT_FALSE(chosen(mv->itemButtons[2][3]));
}

TEST_F(DecorationTest, DecorationsTakeTagsFrom10000OverEitherHandAndAreDragged) {
    ready();
    tapArrow(mv->mainNextArrow);
    tapCategory(4);
    down(on(mv->itemButtons[4][0]));
    EXPECT_TRUE(chosen(mv->itemButtons[4][0]));
    driver.advance(0.6);
    EXPECT_FALSE(chosen(mv->itemButtons[4][0])); // white again half a second after its tap
    tapItem(4, 2);
    tapItem(4, 2); // white again, so a second one of the same
    EXPECT_EQ(mv->nextDecorationTag, 10003);
    std::vector<Vec2> places;
    for (int tag = 10000; tag < 10003; ++tag) {
        auto* d = dynamic_cast<Sprite*>(mv->getChildByTag(tag));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->zOrder(), 12);
        const Vec2 p = d->position();
        EXPECT_TRUE(p == Vec2(215, 558) || p == Vec2(566, 554)) << p.x;
        places.push_back(p);
    }
    EXPECT_EQ(pictureOf(static_cast<Sprite*>(mv->getChildByTag(10002))), "MV_UseItem_6_3.png");

    // Of the decorations on one drop point the last added is dragged; the others stay.
    up(places.back());
    down(places.back());
    move({300, 420});
    up({300, 420});
    expectNear(mv->getChildByTag(10002)->position(), {300, 420});
    for (int tag = 10000; tag < 10002; ++tag)
        EXPECT_EQ(mv->getChildByTag(tag)->position(), places[size_t(tag - 10000)]);
    EXPECT_EQ(mv->draggedDecoration, nullptr);
}

// --- the touch order --------------------------------------------------------------------------

TEST_F(DecorationTest, TouchOrderEdgeCases) {
    ready();
    tapCategory(2);
    // The open panel's own category button falls through and leaves it open.
    tapCategory(2);
    EXPECT_EQ(mv->currentCategory, 2);
    // A category arrow goes on to the item panel and the rest; below y = 333 it stays open.
    tapArrow(mv->mainNextArrow);
    EXPECT_EQ(mv->currentCategory, 2);
    EXPECT_EQ(mv->mainNextArrow->opacity(), MainView::kArrowDisabled);
    // An item arrow goes on too.
    tapArrow(mv->subNextArrows[2]);
    EXPECT_EQ(mv->subPanels[2]->tag(), 2);
    EXPECT_EQ(mv->currentCategory, 2);
    // A tap above y = 333 closes the panels.
    tap({384, 340});
    EXPECT_EQ(mv->currentCategory, MainView::kClosedCategory);
    EXPECT_EQ(mv->subPanels[2]->scaleY(), 0);
    for (Sprite* b : mv->categoryButtons) EXPECT_FALSE(chosen(b));

    // A decoration above y = 333 closes the open panel and starts its drag.
    tapCategory(4);
    tapItem(4, 1);
    const Vec2 at = mv->getChildByTag(10000)->position();
    tapCategory(1);
    down(at);
    EXPECT_EQ(mv->currentCategory, MainView::kClosedCategory);
    EXPECT_EQ(mv->draggedDecoration, mv->getChildByTag(10000));
    up(at);

    // While the editor is open or a popup stands over the view, touches are not taken.
    _isZoomViewOpen = true;
    tap(nailCentre(mv, 4));
    EXPECT_EQ(mv->editedNail, MainView::kNoNail);
    _isZoomViewOpen = false;
    mv->addChild(engine::Node::create(), 1, kConfirmPopupTag);
    tap(nailCentre(mv, 4));
    EXPECT_EQ(mv->editedNail, MainView::kNoNail);
}

// --- back key ---------------------------------------------------------------------------------

TEST_F(DecorationTest, BackKeyOpensTheHomeConfirmationOnceWithinTwoSeconds) {
    ready();
    driver.key(engine::kKeyBack);
    driver.step();
    engine::Node* popup = mv->getChildByTag(kConfirmPopupTag);
    ASSERT_NE(dynamic_cast<HomeConfirmPopup*>(popup), nullptr);
    EXPECT_EQ(popup->zOrder(), 1000);
    driver.advance(1.0);
    driver.key(engine::kKeyBack); // within 2 s: ignored
    driver.step();
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), popup);
    driver.advance(1.1);
    driver.key(engine::kKeyBack); // closes it
    driver.step();
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);
}

// --- banner -----------------------------------------------------------------------------------

// Without a host the ratio is 1: the scene is never touched. (The 0.9 squeeze runs end to end
// through the runner's Java host.)
TEST_F(DecorationTest, FullHeightRatioLeavesTheSceneAlone) {
    driver.advance(3);
    EXPECT_EQ(scene->scaleY(), 1);
    EXPECT_EQ(scene->numberOfRunningActions(), 0u);
    EXPECT_EQ(scene->anchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(mv->isScheduled("checkAdScaleRatio"));
    // A scene shrunk by other means is brought to the host's ratio once.
    scene->setScale(1, 0.5f);
    driver.step();
    EXPECT_EQ(scene->anchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(scene->numberOfRunningActions(), 1u);
    driver.advance(0.6);
    EXPECT_EQ(scene->scaleY(), 1);
    EXPECT_EQ(scene->numberOfRunningActions(), 0u);
}

// --- the tap hint -----------------------------------------------------------------------------

TEST_F(DecorationTest, HintEveryTenSecondsNeverAtNailNine) {
    driver.advance(2.05);
    EXPECT_EQ(mv->tapHint->numberOfRunningActions(), 2u); // rocking and blinking
    std::vector<int> seen;
    for (int round = 0; round < 30; ++round) {
        const Vec2 p = mv->tapHint->position();
        int nearest = -1;
        for (int i = 0; i < MainView::kNails; ++i) {
            const Sprite* back = mv->nailBackParts[size_t(i)];
            const engine::Size s = back->contentSize();
            const Vec2 want = mv->convertToNodeSpace(
                back->convertToWorldSpace({s.width / 2, s.height / 2 + 100}));
            if (p.distance(want) < 0.01f) nearest = i;
        }
        ASSERT_GE(nearest, 0) << round;
        seen.push_back(nearest);
        driver.advance(6.0);
        EXPECT_EQ(mv->tapHint->position(), kParkingPoint);
        driver.advance(4.0);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 9), 0);
    EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 4u);
}

// --- nail design store ------------------------------------------------------------------------

TEST_F(DecorationTest, RemoveOldNailDeletesDesignedNailsAndCountsThem) {
    start({768, 1024}, {2, 5});
    std::vector<std::string> deleted;
    for (const std::string& line : logLines)
        if (line.rfind("FILE Deleted", 0) == 0) deleted.push_back(line);
    EXPECT_EQ(deleted, (std::vector<std::string>{"FILE Deleted : 1", "FILE Deleted : 2"}));
    for (int n : {2, 5})
        for (const std::string& path : {nailBackPartPath(n), nailPatternPath(n), nailUpPartPath(n)})
            EXPECT_FALSE(fs::exists(path)) << path;

    // Records go; pattern indexes stay; no files, no lines.
    mv->stikerRecords[4].push_back({"s.png", {1, 2}, {1, 1}, 10, true});
    mv->patternIndex[4] = 3;
    logLines.clear();
    mv->removeOldNail();
    EXPECT_TRUE(mv->stikerRecords[4].empty());
    EXPECT_EQ(mv->patternIndex[4], 3);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(DecorationTest, NailArtEmptiesTheStoreAndHidesTheDesigns) {
    ready();
    writeDesign(7);
    for (auto* list : {&mv->nailBackParts, &mv->nailPatterns, &mv->nailUpParts})
        (*list)[7]->setVisible(true);
    pick(3, 0);
    EXPECT_FALSE(fs::exists(nailBackPartPath(7)));
    for (auto* list : {&mv->nailBackParts, &mv->nailPatterns, &mv->nailUpParts})
        EXPECT_FALSE((*list)[7]->isVisible());
}

} // namespace
} // namespace decoration_test
