// The editor's category strip (six buttons, four at a time) and its six item panels (20 items,
// four at a time on five pages), their touch steps, and what each item does.
#include "game/zoom/zoom_view.h"

#include "engine/action.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/decoration/main_view.h"
#include "game/zoom/stiker_class.h"

using engine::Sprite;
using engine::Vec2;
namespace editor = assets::editor;

namespace {

constexpr int kPanelZ = 15, kArrowZ = 5, kButtonZ = 0, kSubPanelZ = -1;
constexpr float kButtonY = 62;
constexpr float kArrowInset = 40;
constexpr float kFirstSlotX = 158, kSlotStep = 150;
constexpr int kSlots = kItemSlots;
constexpr float kSubPanelDrop = 10; // item panels stand on the strip, 10 below its top
constexpr float kSubArrowInset = 50;
constexpr float kFirstItemX = 155;

constexpr uint8_t kEnabled = MainView::kArrowEnabled, kDisabled = MainView::kArrowDisabled;
constexpr engine::Color3 kWhite = MainView::kPlainTint, kChosen = MainView::kChosenTint;

constexpr float kTapHoldSeconds = 0.5f; // every panel action
constexpr float kHideSeconds = 0.15f, kSlideWait = 0.15f, kSlideSeconds = 0.2f;
constexpr float kShowWait = 0.35f, kShowSeconds = 0.15f;
constexpr float kFoldSeconds = 0.45f;
constexpr float kStikerItemReleaseSeconds = 0.5f; // a sticker item never stays chosen

// Icon of item j of category c: picture, scale, z on its button.
struct ItemIcon {
    const char* file; // formatted with c + 1 and j + 1
    float scale;
    int z;
};
constexpr std::array<ItemIcon, ZoomView::kCategories> kItemIcons{{
    {editor::kItemPictures.format, 1.0f, 1},
    {editor::kItemPictures.format, 1.0f, 1},
    {editor::kPatternThumbs, 1.0f, 0},
    {editor::kItemPictures.format, 0.35f, 1},
    {editor::kItemPictures.format, 0.35f, 1},
    {editor::kItemPictures.format, 0.4f, 1},
}};

bool isEnabled(const Sprite* arrow) {
    return arrow->opacity() == kEnabled;
}

bool isChosen(const Sprite* item) {
    return item->color().r != kWhite.r;
}

void tintAll(const engine::RefList<Sprite>& items, engine::Color3 tint) {
    for (Sprite* item : items) item->setColor(tint);
}

Sprite* addCentred(Sprite* on, const std::string& file, int z) {
    const engine::Size s = on->contentSize();
    return addSprite(on, file, {s.width / 2, s.height / 2}, z);
}

engine::Action* slideTo(Vec2 p) {
    return engine::Sequence::create(
        {engine::Delay::create(kSlideWait), engine::MoveTo::create(kSlideSeconds, p)});
}

engine::Action* showLater() {
    return engine::Sequence::create(
        {engine::Delay::create(kShowWait), engine::ScaleTo::create(kShowSeconds, 1)});
}

} // namespace

// --- building ----------------------------------------------------------------------------------

void ZoomView::createMainPanel() {
    const engine::Size d = windowDesignSize();
    mainPanel = addSprite(this, assets::decor::kPanelStrip, {d.width / 2, -shiftY}, kPanelZ);
    mainPanel->setAnchorPoint({0.5f, 0});
    const float w = mainPanel->contentSize().width;

    mainPrevArrow =
        addSprite(mainPanel, assets::decor::kArrowBig, {kArrowInset, kButtonY}, kArrowZ);
    mainPrevArrow->setOpacity(kDisabled);
    mainNextArrow =
        addSprite(mainPanel, assets::decor::kArrowBig, {w - kArrowInset, kButtonY}, kArrowZ);
    mainNextArrow->setFlippedX(true);
    mainNextArrow->setOpacity(kEnabled);

    for (int i = 0; i < kCategories; ++i) {
        Sprite* button = addSprite(mainPanel, editor::kPanelButton,
                                   {kFirstSlotX + kSlotStep * float(i), kButtonY}, kButtonZ);
        addCentred(button, engine::format(editor::kCategoryIcons, i + 1), 0);
        categoryButtons.pushBack(button);
    }
    // Page 1 shows buttons 0-3; 4 and 5 wait, hidden, in the slots of 2 and 3.
    for (int i : {4, 5}) {
        categoryButtons[size_t(i)]->setScale(0);
        categoryButtons[size_t(i)]->setPosition(categoryButtons[size_t(i - 2)]->position());
    }
}

void ZoomView::createSubPanel() {
    const engine::Size strip = mainPanel->contentSize();
    for (int c = 0; c < kCategories; ++c) {
        Sprite* panel = addSprite(mainPanel, assets::decor::kItemPanel,
                                  {strip.width / 2, strip.height - kSubPanelDrop}, kSubPanelZ);
        panel->setAnchorPoint({0.5f, 0});
        subPanels.pushBack(panel);
        const engine::Size s = panel->contentSize();

        Sprite* prev =
            addSprite(panel, assets::decor::kArrowSmall, {kSubArrowInset, s.height / 2}, kArrowZ);
        prev->setOpacity(kDisabled);
        subPrevArrows.pushBack(prev);
        Sprite* next = addSprite(panel, assets::decor::kArrowSmall,
                                 {s.width - kSubArrowInset, s.height / 2}, kArrowZ);
        next->setFlippedX(true);
        subNextArrows.pushBack(next);

        const ItemIcon& look = kItemIcons[size_t(c)];
        for (int j = 0; j < kItems; ++j) {
            Sprite* item =
                addSprite(panel, editor::kPanelButton,
                          {kFirstItemX + kSlotStep * float(j % kSlots), s.height / 2}, kButtonZ);
            Sprite* icon = addCentred(item, engine::format(look.file, c + 1, j + 1), look.z);
            icon->setScale(look.scale);
            if (j >= kSlots) item->setScale(0);
            itemButtons[size_t(c)].pushBack(item);
        }
        panel->setScale(0);
        panel->setTag(1);
    }
    // Colour 0 is the brush's and the fine brush's until another is chosen.
    itemButtons[kBrush][0]->setColor(kChosen);
    itemButtons[kFineBrush][0]->setColor(kChosen);
}

// --- touch steps -------------------------------------------------------------------------------

bool ZoomView::touchCategoryArrows() {
    for (Sprite* arrow : {mainPrevArrow, mainNextArrow}) {
        if (!isEnabled(arrow) || !hitTestThroughParent(arrow)) continue;
        TapButton();
        HoldTouchOFF(kTapHoldSeconds);
        pageCategories(arrow == mainNextArrow);
        return true;
    }
    return false;
}

bool ZoomView::touchCategoryButtons() {
    for (size_t i = 0; i < categoryButtons.size(); ++i) {
        if (int(i) == currentCategory || !hitTestThroughParent(categoryButtons[i])) continue;
        TapButton();
        currentCategory = int(i);
        HoldTouchOFF(kTapHoldSeconds);
        openSubPanel(int(i));
        return true;
    }
    return false;
}

bool ZoomView::touchItemArrows(int c) {
    const size_t ci = size_t(c);
    for (Sprite* arrow : {subPrevArrows[ci], subNextArrows[ci]}) {
        if (!isEnabled(arrow) || !hitTestThroughParent(arrow)) continue;
        TapButton();
        HoldTouchOFF(kTapHoldSeconds);
        pageItems(c, arrow == subNextArrows[ci]);
        return true;
    }
    return false;
}

bool ZoomView::touchItems(int c) {
    const engine::RefList<Sprite>& items = itemButtons[size_t(c)];
    for (size_t j = 0; j < items.size(); ++j) {
        if (!hitTestThroughParent(items[j])) continue;
        TapItem();
        if (!isChosen(items[j])) {
            HoldTouchOFF(kTapHoldSeconds);
            tintAll(items, kWhite);
            TapEffect(items[j]);
            items[j]->setColor(kChosen);
            subPanelAction(int(j));
        } else if (c == kPattern) {
            takeOffPattern(int(j));
        }
        // A chosen colour stays chosen: the tap only sounds.
        return true;
    }
    return false;
}

// --- panel moves -------------------------------------------------------------------------------

void ZoomView::pageCategories(bool forward) {
    // Slots are those of the buttons at the moment of the tap.
    std::array<Sprite*, kCategories> b{};
    std::array<Vec2, kCategories> at{};
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] = categoryButtons[i];
        at[i] = b[i]->position();
    }
    (forward ? mainNextArrow : mainPrevArrow)->setOpacity(kDisabled);
    (forward ? mainPrevArrow : mainNextArrow)->setOpacity(kEnabled);
    // Page 2 is buttons 2-5: 0 and 1 leave, 2 and 3 slide two slots left, 4 and 5 appear.
    const std::array<size_t, 2> leaving =
        forward ? std::array<size_t, 2>{0, 1} : std::array<size_t, 2>{4, 5};
    const std::array<size_t, 2> coming =
        forward ? std::array<size_t, 2>{4, 5} : std::array<size_t, 2>{0, 1};
    for (size_t i : leaving) b[i]->runAction(engine::ScaleTo::create(kHideSeconds, 0));
    for (size_t i : {size_t(2), size_t(3)}) b[i]->runAction(slideTo(at[forward ? i - 2 : i + 2]));
    for (size_t i : coming) b[i]->runAction(showLater());
}

void ZoomView::openSubPanel(int c) {
    for (size_t k = 0; k < subPanels.size(); ++k) {
        categoryButtons[k]->setColor(kWhite);
        Sprite* panel = subPanels[k];
        if (int(k) == c) {
            panel->setScaleX(1); // unfolds upwards from its bottom edge
            panel->runAction(engine::ScaleTo::create(kFoldSeconds, 1));
        } else {
            panel->runAction(engine::Sequence::create(
                {engine::ScaleTo::create(kFoldSeconds, 1, 0), engine::ScaleTo::create(0, 0)}));
        }
    }
    Sprite* tapped = categoryButtons[size_t(c)];
    TapEffect(tapped);
    tapped->setColor(kChosen);
}

void ZoomView::pageItems(int c, bool forward) {
    const size_t ci = size_t(c);
    turnItemPage(subPanels[ci], subPrevArrows[ci], subNextArrows[ci], itemButtons[ci], kItemPages,
                 forward);
}

// --- items -------------------------------------------------------------------------------------

void ZoomView::subPanelAction(int j) {
    const int n = j + 1;
    switch (currentCategory) {
    case kBrush:
        brushColourIndex = j;
        break;
    case kFineBrush:
        fineBrushColourIndex = j;
        break;
    case kPattern:
        storePatternIndex(j);
        patternSprite->setOpacity(255);
        patternSprite->setTexture(engine::format(editor::kItemPictures.format, kPattern + 1, n));
        break;
    case kStikers1:
    case kStikers2:
    case kStikers3: {
        itemButtons[size_t(currentCategory)][size_t(j)]->runAction(
            engine::TintTo::create(kStikerItemReleaseSeconds, kWhite));
        StikerClass* stiker = StikerClass::create();
        addChild(stiker, kStikerZ, nextStikerTag);
        ++nextStikerTag;
        stiker->createStiker(engine::format(editor::kItemPictures.format, currentCategory + 1, n));
        break;
    }
    default:
        break;
    }
}

void ZoomView::takeOffPattern(int j) {
    storePatternIndex(-1);
    patternSprite->setOpacity(0);
    TapEffect(itemButtons[kPattern][size_t(j)]);
    tintAll(itemButtons[kPattern], kWhite);
}
