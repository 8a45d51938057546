// The category strip with its two pages of four buttons, and the five item panels with theirs.
#include "game/decoration/main_view.h"

#include "engine/action.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"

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
constexpr int kSlots = kItemSlots;

constexpr uint8_t kEnabled = MainView::kArrowEnabled, kDisabled = MainView::kArrowDisabled;
constexpr engine::Color3 kWhite = MainView::kPlainTint, kChosen = MainView::kChosenTint;

constexpr float kHideSeconds = 0.15f, kSlideWait = 0.15f, kSlideSeconds = 0.2f;
constexpr float kShowWait = 0.35f, kShowSeconds = 0.15f;
constexpr float kFoldSeconds = 0.45f;

engine::Action* slideTo(Vec2 p) {
    return engine::Sequence::create(
        {engine::Delay::create(kSlideWait), engine::MoveTo::create(kSlideSeconds, p)});
}

engine::Action* fold() {
    return engine::Sequence::create(
        {engine::ScaleTo::create(kFoldSeconds, 1, 0), engine::ScaleTo::create(0, 0)});
}

} // namespace

void MainView::createMainPanel() {
    const engine::Size d = windowDesignSize();
    mainPanel = addSprite(this, decor::kPanelStrip, {d.width / 2, -shiftY}, kPanelZ);
    mainPanel->setAnchorPoint({0.5f, 0});
    const float w = mainPanel->contentSize().width;

    mainPrevArrow = addSprite(mainPanel, decor::kArrowBig, {kArrowInset, kButtonY}, kArrowZ);
    mainPrevArrow->setOpacity(kDisabled);
    mainNextArrow = addSprite(mainPanel, decor::kArrowBig, {w - kArrowInset, kButtonY}, kArrowZ);
    mainNextArrow->setFlippedX(true);
    mainNextArrow->setOpacity(kEnabled);

    // Button k stands in slot k - 1: there is no category picture 5, so slot 4 stays empty.
    for (const decor::Category& cat : decor::kCategories)
        categoryButtons.pushBack(addSprite(mainPanel, engine::format(decor::kCategoryThumb, cat.k),
                                           {kFirstSlotX + kSlotStep * float(cat.k - 1), kButtonY},
                                           kButtonZ));
    // The fifth button waits, hidden, in the fourth slot.
    Sprite* last = categoryButtons[categoryButtons.size() - 1];
    last->setScale(0);
    last->setPosition(categoryButtons[kSlots - 1]->position());
}

void MainView::createSubPanel() {
    const engine::Size strip = mainPanel->contentSize();
    for (size_t c = 0; c < categoryButtons.size(); ++c) {
        Sprite* panel = addSprite(mainPanel, decor::kItemPanel,
                                  {strip.width / 2, strip.height - kSubPanelDrop}, kSubPanelZ);
        panel->setAnchorPoint({0.5f, 0});
        subPanels.pushBack(panel);
        const engine::Size s = panel->contentSize();

        Sprite* prev =
            addSprite(panel, decor::kArrowSmall, {kSubArrowInset, s.height / 2}, kArrowZ);
        prev->setOpacity(kDisabled);
        subPrevArrows.pushBack(prev);
        Sprite* next =
            addSprite(panel, decor::kArrowSmall, {s.width - kSubArrowInset, s.height / 2}, kArrowZ);
        next->setFlippedX(true);
        next->setOpacity(kEnabled);
        subNextArrows.pushBack(next);

        const decor::Category& cat = decor::kCategories[c];
        for (int j = 0; j < cat.items; ++j) {
            Sprite* item =
                addSprite(panel, engine::format(decor::kItemThumbs, cat.k, j + 1),
                          {kFirstItemX + kSlotStep * float(j % kSlots), s.height / 2}, kButtonZ);
            if (j >= kSlots) item->setScale(0);
            itemButtons[c].pushBack(item);
        }
        panel->setScale(0);
        panel->setTag(1);
    }
    // The first background and the first nail shape are in use when the view opens.
    itemButtons[0][0]->setColor(kChosen);
    itemButtons[1][0]->setColor(kChosen);
}

void MainView::pageCategories(bool forward) {
    // Slots are those of the buttons at the moment of the tap.
    std::array<Sprite*, kCategories> b{};
    std::array<Vec2, kCategories> at{};
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] = categoryButtons[i];
        at[i] = b[i]->position();
    }
    (forward ? mainNextArrow : mainPrevArrow)->setOpacity(kDisabled);
    (forward ? mainPrevArrow : mainNextArrow)->setOpacity(kEnabled);
    Sprite* leaving = forward ? b.front() : b.back();
    Sprite* coming = forward ? b.back() : b.front();
    leaving->runAction(engine::ScaleTo::create(kHideSeconds, 0));
    for (size_t i = 1; i <= 3; ++i) b[i]->runAction(slideTo(at[forward ? i - 1 : i + 1]));
    coming->runAction(engine::Sequence::create(
        {engine::Delay::create(kShowWait), engine::ScaleTo::create(kShowSeconds, 1)}));
}

void MainView::openSubPanel(int c) {
    currentCategory = c;
    for (Sprite* button : categoryButtons) button->setColor(kWhite);
    for (size_t e = 0; e < subPanels.size(); ++e) {
        Sprite* panel = subPanels[e];
        if (int(e) == c) {
            panel->setScaleX(1); // unfolds upwards from its bottom edge
            panel->runAction(engine::ScaleTo::create(kFoldSeconds, 1));
        } else {
            panel->runAction(fold());
        }
    }
    Sprite* tapped = categoryButtons[size_t(c)];
    TapEffect(tapped);
    tapped->setColor(kChosen);
}

void MainView::closeSubPanels() {
    currentCategory = kClosedCategory;
    for (Sprite* button : categoryButtons) button->setColor(kWhite);
    for (Sprite* panel : subPanels) panel->runAction(fold());
}

void MainView::pageItems(int c, bool forward) {
    const size_t ci = size_t(c);
    turnItemPage(subPanels[ci], subPrevArrows[ci], subNextArrows[ci], itemButtons[ci],
                 kLastPages[ci], forward);
}
