/*
 * Lays out a two-level picker and turns taps into its animations. The building calls fill parallel
 * lists in which one index stands for a category's button, panel, arrows and items, so they must
 * run in order, mainPanel first. The touch steps test the sprites, play the button sound, hold
 * input off and start a move. Moves read and write arrow opacity, panel tag and button positions,
 * so each tap depends on what the last move left in the sprites.
 */
#include "game/app/panel_strip.h"

#include "engine/action.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/app/screen.h"

#include <cassert>

using engine::Sprite;
using engine::Vec2;
namespace decor = assets::decor;

namespace {

constexpr int kPanelZ = 15, kArrowZ = 5, kButtonZ = 0, kSubPanelZ = -1;
constexpr float kButtonY = 62;
constexpr float kArrowInset = 40;
constexpr float kFirstSlotX = 158, kSlotStep = 150;
constexpr float kSubPanelDrop = 10; // item panels stand on the strip, 10 below its top
constexpr float kSubArrowInset = 50;
constexpr float kFirstItemX = 155;

// The steps of a page turn follow on: hiding ends at 0.15 s, sliding runs from 0.15 to 0.35 s and
// showing from 0.35 to 0.5 s. That total equals kTapHoldSeconds, so a longer step here needs a
// longer hold, or a tap could arrive while buttons still move.
constexpr float kHideSeconds = 0.15f, kSlideWait = 0.15f, kSlideSeconds = 0.2f;
constexpr float kShowWait = 0.35f, kShowSeconds = 0.15f;
constexpr float kFoldSeconds = 0.45f;
constexpr float kItemPageSeconds = 0.2f;

bool isEnabled(const Sprite* arrow) {
    return arrow->opacity() == PanelStrip::kArrowEnabled;
}

engine::Action* slideTo(Vec2 p) {
    return engine::Sequence::create(
        {engine::Delay::create(kSlideWait), engine::MoveTo::create(kSlideSeconds, p)});
}

engine::Action* showLater() {
    return engine::Sequence::create(
        {engine::Delay::create(kShowWait), engine::ScaleTo::create(kShowSeconds, 1)});
}

// Flattens the panel first, then zeroes its width in a step of no duration. On a panel already
// closed the width grows while the height stays 0, so nothing shows.
engine::Action* fold() {
    return engine::Sequence::create(
        {engine::ScaleTo::create(kFoldSeconds, 1, 0), engine::ScaleTo::create(0, 0)});
}

} // namespace

// --- building ----------------------------------------------------------------------------------

void PanelStrip::createStrip(engine::Node* screen, float shiftY) {
    const engine::Size d = windowDesignSize();
    mainPanel = addSprite(screen, decor::kPanelStrip, {d.width / 2, -shiftY}, kPanelZ);
    mainPanel->setAnchorPoint({0.5f, 0});
    const float w = mainPanel->contentSize().width;

    mainPrevArrow = addSprite(mainPanel, decor::kArrowBig, {kArrowInset, kButtonY}, kArrowZ);
    mainPrevArrow->setOpacity(kArrowDisabled);
    mainNextArrow = addSprite(mainPanel, decor::kArrowBig, {w - kArrowInset, kButtonY}, kArrowZ);
    mainNextArrow->setFlippedX(true);
    mainNextArrow->setOpacity(kArrowEnabled);
}

Sprite* PanelStrip::addCategoryButton(int slot, const std::string& file) {
    Sprite* button =
        addSprite(mainPanel, file, {kFirstSlotX + kSlotStep * float(slot), kButtonY}, kButtonZ);
    categoryButtons.pushBack(button);
    return button;
}

void PanelStrip::hideSecondPage() {
    assert(categoryButtons.size() > kItemSlots && categoryButtons.size() <= 2 * kItemSlots &&
           "hideSecondPage: a strip of two pages has kItemSlots + 1 to 2 * kItemSlots buttons");
    // With 6 buttons in slots 0 to 5, shift is 2: button 4 takes the place of button 2 (x 458) and
    // button 5 that of button 3 (x 608). The source index stays below kItemSlots, so a button
    // already moved is never read.
    const size_t shift = categoryButtons.size() - kItemSlots;
    for (size_t i = kItemSlots; i < categoryButtons.size(); ++i) {
        categoryButtons[i]->setScale(0);
        categoryButtons[i]->setPosition(categoryButtons[i - shift]->position());
    }
}

Sprite* PanelStrip::addItemPanel() {
    const engine::Size strip = mainPanel->contentSize();
    Sprite* panel = addSprite(mainPanel, decor::kItemPanel,
                              {strip.width / 2, strip.height - kSubPanelDrop}, kSubPanelZ);
    panel->setAnchorPoint({0.5f, 0});
    subPanels.pushBack(panel);
    const engine::Size s = panel->contentSize();

    Sprite* prev = addSprite(panel, decor::kArrowSmall, {kSubArrowInset, s.height / 2}, kArrowZ);
    prev->setOpacity(kArrowDisabled);
    subPrevArrows.pushBack(prev);
    Sprite* next =
        addSprite(panel, decor::kArrowSmall, {s.width - kSubArrowInset, s.height / 2}, kArrowZ);
    next->setFlippedX(true);
    next->setOpacity(kArrowEnabled);
    subNextArrows.pushBack(next);

    panel->setScale(0);
    // Folding and opening leave the tag alone, so a reopened panel shows the page it was left on.
    panel->setTag(1);
    return panel;
}

// Items must be added in order of j, because pageItems finds an item's page from its place in the
// list. Item 5 gets slot 5 % 4 = 1 and so x 155 + 150 = 305, the same spot as item 1.
Sprite* PanelStrip::addItemButton(int c, int j, const std::string& file) {
    Sprite* panel = subPanels[size_t(c)];
    Sprite* item = addSprite(
        panel, file,
        {kFirstItemX + kSlotStep * float(j % kItemSlots), panel->contentSize().height / 2},
        kButtonZ);
    if (j >= kItemSlots) item->setScale(0);
    itemButtons[size_t(c)].pushBack(item);
    return item;
}

// --- moves -------------------------------------------------------------------------------------

void PanelStrip::pageCategories(bool forward) {
    // Slots are those of the buttons at the moment of the tap.
    const engine::RefList<Sprite>& b = categoryButtons;
    // Taken before any move starts, because a slide's target is another button's slot. The strip
    // must be at rest, or half-slid positions would be taken for slots.
    std::array<Vec2, kItemLists> at{};
    for (size_t i = 0; i < b.size(); ++i) at[i] = b[i]->position();
    (forward ? mainNextArrow : mainPrevArrow)->setOpacity(kArrowDisabled);
    (forward ? mainPrevArrow : mainNextArrow)->setOpacity(kArrowEnabled);
    // The first `shift` buttons leave and the last ones come (or back); the rest slide `shift`
    // slots.
    const size_t shift = b.size() - kItemSlots;
    // With 6 buttons, forward shrinks 0 and 1, slides 2 and 3 into their slots and shows 4 and 5.
    // Back shrinks 4 and 5, slides 2 and 3 to the slots those hold and shows 0 and 1 again. With
    // 8, shift is 4 and nothing slides.
    const size_t leaving = forward ? 0 : kItemSlots, coming = forward ? kItemSlots : 0;
    for (size_t i = leaving; i < leaving + shift; ++i)
        b[i]->runAction(engine::ScaleTo::create(kHideSeconds, 0));
    for (size_t i = shift; i < kItemSlots; ++i)
        b[i]->runAction(slideTo(at[forward ? i - shift : i + shift]));
    for (size_t i = coming; i < coming + shift; ++i) b[i]->runAction(showLater());
}

void PanelStrip::openSubPanel(int c) {
    currentCategory = c;
    for (Sprite* button : categoryButtons) button->setColor(kPlainTint);
    for (size_t k = 0; k < subPanels.size(); ++k) {
        Sprite* panel = subPanels[k];
        if (int(k) == c) {
            // A folded panel has width 0 too; with full width set at once, only the height grows.
            panel->setScaleX(1); // unfolds upwards from its bottom edge
            panel->runAction(engine::ScaleTo::create(kFoldSeconds, 1));
        } else {
            panel->runAction(fold());
        }
    }
    Sprite* tapped = categoryButtons[size_t(c)];
    TapEffect(tapped);
    tapped->setColor(kChosenTint);
}

void PanelStrip::closeSubPanels() {
    // No button has this index, so touchCategoryButtons lets the last open category be opened
    // again.
    currentCategory = kClosedCategory;
    for (Sprite* button : categoryButtons) button->setColor(kPlainTint);
    for (Sprite* panel : subPanels) panel->runAction(fold());
}

void PanelStrip::pageItems(int c, bool forward, int lastPage) {
    const size_t ci = size_t(c);
    Sprite* panel = subPanels[ci];
    Sprite* prev = subPrevArrows[ci];
    Sprite* next = subNextArrows[ci];
    prev->setOpacity(kArrowEnabled);
    next->setOpacity(kArrowEnabled);
    int p = panel->tag();
    // With lastPage 3, forward from page 1 gives 2 and leaves both arrows enabled; forward again
    // gives 3 and disables next.
    if (forward) {
        if (++p >= lastPage) {
            p = lastPage;
            next->setOpacity(kArrowDisabled);
        }
    } else if (--p <= 1) {
        p = 1;
        prev->setOpacity(kArrowDisabled);
    }
    panel->setTag(p);
    // Both scale-tos run on the page's items; the later one wins, so they end at 1.
    const engine::RefList<Sprite>& items = itemButtons[ci];
    for (size_t j = 0; j < items.size(); ++j) {
        Sprite* item = items[j];
        item->runAction(engine::ScaleTo::create(kItemPageSeconds, 0));
        if (int(j) >= kItemSlots * (p - 1) && int(j) < kItemSlots * p)
            item->runAction(engine::ScaleTo::create(kItemPageSeconds, 1));
    }
}

// --- touch steps -------------------------------------------------------------------------------

bool PanelStrip::touchCategoryArrows(ScreenBase& screen) {
    for (Sprite* arrow : {mainPrevArrow, mainNextArrow}) {
        if (!isEnabled(arrow) || !screen.hitTestThroughParent(arrow)) continue;
        TapButton();
        screen.HoldTouchOFF(kTapHoldSeconds);
        pageCategories(arrow == mainNextArrow);
        return true;
    }
    return false;
}

bool PanelStrip::touchCategoryButtons(ScreenBase& screen) {
    for (size_t c = 0; c < categoryButtons.size(); ++c) {
        // A tap on the open category's button is passed over and ends in false, so the caller can
        // still act on it.
        if (int(c) == currentCategory || !screen.hitTestThroughParent(categoryButtons[c])) continue;
        TapButton();
        screen.HoldTouchOFF(kTapHoldSeconds);
        openSubPanel(int(c));
        return true;
    }
    return false;
}

// c indexes the arrow lists directly, so it must name an existing panel; kNoCategory and
// kClosedCategory mean that none is open and must not be passed.
bool PanelStrip::touchItemArrows(ScreenBase& screen, int c, int lastPage) {
    const size_t ci = size_t(c);
    for (Sprite* arrow : {subPrevArrows[ci], subNextArrows[ci]}) {
        if (!isEnabled(arrow) || !screen.hitTestThroughParent(arrow)) continue;
        TapButton();
        screen.HoldTouchOFF(kTapHoldSeconds);
        pageItems(c, arrow == subNextArrows[ci], lastPage);
        return true;
    }
    return false;
}
