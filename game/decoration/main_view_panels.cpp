// The category strip with its two pages of four buttons, and the five item panels with theirs.
#include "game/decoration/main_view.h"

#include "engine/log.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"

namespace decor = assets::decor;

void MainView::createMainPanel() {
    createStrip(this, shiftY);
    // Button k stands in slot k - 1: there is no category picture 5, so slot 4 stays empty.
    for (const decor::Category& cat : decor::kCategories)
        addCategoryButton(cat.k - 1, engine::format(decor::kCategoryThumb, cat.k));
    // The fifth button waits, hidden, in the fourth slot.
    hideSecondPage();
}

void MainView::createSubPanel() {
    for (size_t c = 0; c < categoryButtons.size(); ++c) {
        addItemPanel();
        const decor::Category& cat = decor::kCategories[c];
        for (int j = 0; j < cat.items; ++j)
            addItemButton(int(c), j, engine::format(decor::kItemThumbs, cat.k, j + 1));
    }
    // The first background and the first nail shape are in use when the view opens.
    itemButtons[0][0]->setColor(kChosenTint);
    itemButtons[1][0]->setColor(kChosenTint);
}
