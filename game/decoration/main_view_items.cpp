// What an item of each category changes on the hands, and taking a selected one off again.
#include "game/decoration/main_view.h"

#include "engine/action.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"

using engine::Sprite;
using engine::Vec2;
namespace decor = assets::decor;

namespace {

constexpr int kDecorationZ = 12;
constexpr std::array<Vec2, 2> kDecorationDrops{{{215, 558}, {566, 554}}}; // over each hand
constexpr float kDecorationReleaseSeconds = 0.5f; // its item never stays selected

void tintAll(const engine::RefList<Sprite>& items, engine::Color3 tint) {
    for (Sprite* item : items) item->setColor(tint);
}

} // namespace

void MainView::subPanelAction(int j) {
    if (currentCategory < 0 || currentCategory >= kCategories) return;
    const int n = j + 1;
    switch (currentCategory) {
    case kBackground:
        reRenderCutOut();
        background->setTexture(fileName(decor::kBackgrounds, n));
        TapEffect(background);
        break;
    case kNailShape: {
        reRenderCutOut();
        nailShape = n;
        const std::string shape = fileName(decor::kNailSets, n);
        const std::string top = fileName(decor::kNailSetTops, n);
        for (Sprite* s : {leftNails, rightNails}) s->setTexture(shape);
        for (Sprite* s : {leftNailTops, rightNailTops}) s->setTexture(top);
        for (Sprite* s : {leftNails, rightNails, leftNailTops, rightNailTops}) s->setOpacity(255);
        // A nail shape replaces the whole-hand nail art.
        for (Sprite* s : {leftNailArt, rightNailArt}) s->setOpacity(0);
        tintAll(itemButtons[kNailArt], kPlainTint);
        for (Sprite* mask : {leftNailMask, rightNailMask}) {
            mask->setTexture(shape);
            mask->setBlendFunc(engine::kBlendEraseAlpha);
            mask->setOpacity(255);
        }
        break;
    }
    case kOverlay:
        overlay3->setTexture(fileName(decor::kOverlays, n));
        overlay3->setOpacity(255);
        TapEffect(overlay3);
        break;
    case kNailArt: {
        const std::string art = fileName(decor::kNailArts, n);
        for (Sprite* s : {leftNailArt, rightNailArt}) {
            s->setTexture(art);
            s->setOpacity(255);
        }
        // The art replaces the nail shape and every per-nail design.
        removeOldNail();
        for (int i = 0; i < kNails; ++i)
            for (auto* list : {&nailBackParts, &nailPatterns, &nailUpParts})
                (*list)[size_t(i)]->setVisible(false);
        for (Sprite* s :
             {leftNails, leftNailTops, rightNails, rightNailTops, leftNailMask, rightNailMask})
            s->setOpacity(0);
        tintAll(itemButtons[kNailShape], kPlainTint);
        break;
    }
    case kDecoration: {
        itemButtons[kDecoration][size_t(j)]->runAction(
            engine::Sequence::create({engine::Delay::create(kDecorationReleaseSeconds),
                                      engine::TintTo::create(0, kPlainTint)}));
        const Vec2 at = kDecorationDrops[engine::random() & 1u];
        Sprite* decoration =
            createSprite(this, fileName(decor::kDecorations, n), at, kDecorationZ, 1, 1);
        decoration->setTag(nextDecorationTag++);
        break;
    }
    }
}

void MainView::takeOffItem(int c, int j) {
    tintAll(itemButtons[size_t(c)], kPlainTint);
    TapEffect(itemButtons[size_t(c)][size_t(j)]);
    if (c == kOverlay) {
        overlay3->setOpacity(0);
    } else if (c == kNailArt) {
        for (Sprite* s : {leftNailArt, rightNailArt}) s->setOpacity(0);
        for (Sprite* s :
             {leftNails, leftNailTops, rightNails, rightNailTops, leftNailMask, rightNailMask})
            s->setOpacity(255);
        // The masks erased nothing while the art was on; should the cut-out have been redrawn
        // meanwhile (a new background), the holes would be gone and the nails with them.
        reRenderCutOut();
    }
}
