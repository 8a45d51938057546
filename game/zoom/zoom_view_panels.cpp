// The editor's category strip (six buttons, four at a time) and its six item panels (20 items,
// four at a time on five pages), the item taps, and what each item does.
#include "game/zoom/zoom_view.h"

#include "engine/action.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/zoom/stiker_class.h"

using engine::Sprite;
namespace editor = assets::editor;

namespace {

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

bool isChosen(const Sprite* item) {
    return item->color().r != PanelStrip::kPlainTint.r;
}

void tintAll(const engine::RefList<Sprite>& items, engine::Color3 tint) {
    for (Sprite* item : items) item->setColor(tint);
}

Sprite* addCentred(Sprite* on, const std::string& file, int z) {
    const engine::Size s = on->contentSize();
    return addSprite(on, file, {s.width / 2, s.height / 2}, z);
}

} // namespace

// --- building ----------------------------------------------------------------------------------

void ZoomView::createMainPanel() {
    createStrip(this, shiftY);
    for (int i = 0; i < kCategories; ++i)
        addCentred(addCategoryButton(i, editor::kPanelButton),
                   engine::format(editor::kCategoryIcons, i + 1), 0);
    // Page 1 shows buttons 0-3; 4 and 5 wait, hidden, in the slots of 2 and 3.
    hideSecondPage();
}

void ZoomView::createSubPanel() {
    for (int c = 0; c < kCategories; ++c) {
        addItemPanel();
        const ItemIcon& look = kItemIcons[size_t(c)];
        for (int j = 0; j < kItems; ++j) {
            Sprite* item = addItemButton(c, j, editor::kPanelButton);
            addCentred(item, engine::format(look.file, c + 1, j + 1), look.z)->setScale(look.scale);
        }
    }
    // Colour 0 is the brush's and the fine brush's until another is chosen.
    itemButtons[kBrush][0]->setColor(kChosenTint);
    itemButtons[kFineBrush][0]->setColor(kChosenTint);
}

// --- touch steps -------------------------------------------------------------------------------

bool ZoomView::touchItems(int c) {
    const engine::RefList<Sprite>& items = itemButtons[size_t(c)];
    for (size_t j = 0; j < items.size(); ++j) {
        if (!hitTestThroughParent(items[j])) continue;
        TapItem();
        if (!isChosen(items[j])) {
            HoldTouchOFF(kTapHoldSeconds);
            tintAll(items, kPlainTint);
            TapEffect(items[j]);
            items[j]->setColor(kChosenTint);
            subPanelAction(int(j));
        } else if (c == kPattern) {
            takeOffPattern(int(j));
        }
        // A pattern or a new sticker is a step at once: this touch's end falls in the pause.
        commitStep(false);
        // A chosen colour stays chosen: the tap only sounds.
        return true;
    }
    return false;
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
        shownPattern = j;
        patternSprite->setOpacity(255);
        patternSprite->setTexture(engine::format(editor::kItemPictures.format, kPattern + 1, n));
        break;
    case kStikers1:
    case kStikers2:
    case kStikers3: {
        itemButtons[size_t(currentCategory)][size_t(j)]->runAction(
            engine::TintTo::create(kStikerItemReleaseSeconds, kPlainTint));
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
    shownPattern = -1;
    patternSprite->setOpacity(0);
    TapEffect(itemButtons[kPattern][size_t(j)]);
    tintAll(itemButtons[kPattern], kPlainTint);
}
