// PanelStrip: the panels at the bottom of the decoration view and of the zoom editor. A category
// strip (mainPanel) with two arrows and its category buttons, kItemSlots at a time on two pages,
// and over it one item panel per category (subPanels) with its own two arrows and item buttons.
// Both screens derive from it, so the fields are theirs; they choose the pictures, the counts and
// what an item does, the strip gives the layout, the moves and the touch steps.
//
// State lives in the sprites: a chosen button is tinted kChosenTint, an arrow's opacity says
// whether it can be tapped, a closed item panel has scale 0 and an item panel's tag is its page
// (1..), of kItemSlots items each. The category strip's second page shows its last kItemSlots
// buttons: turning to it, the first ones leave, the middle ones slide and the last ones come.
#pragma once

#include "engine/math.h"
#include "engine/ref.h"

#include <array>
#include <string>

namespace engine {
class Node;
class Sprite;
} // namespace engine
class ScreenBase;

struct PanelStrip {
    static constexpr int kItemLists = 10;       // only the first categories are used
    static constexpr int kNoCategory = 10;      // currentCategory before any panel was opened
    static constexpr int kClosedCategory = 100; // currentCategory after the panels were closed
    static constexpr engine::Color3 kPlainTint{255, 255, 255};
    static constexpr engine::Color3 kChosenTint{150, 150, 150};
    static constexpr uint8_t kArrowEnabled = 255, kArrowDisabled = 150;
    static constexpr int kItemSlots = 4; // buttons on a page of the strip or of an item panel
    static constexpr float kTapHoldSeconds = 0.5f; // touches rest after every panel tap

    // --- building, in this order ---------------------------------------------------------------
    // The category strip at the bottom of `screen` (shiftY below its edge) with its two arrows,
    // the previous one disabled.
    void createStrip(engine::Node* screen, float shiftY);
    // A category button of the picture `file` in slot `slot` of the strip.
    engine::Sprite* addCategoryButton(int slot, const std::string& file);
    // Hides the buttons past the first page in the slots they take on the second.
    void hideSecondPage();
    // The item panel of the next category with its two arrows, closed, at page 1.
    engine::Sprite* addItemPanel();
    // Item button j of the picture `file` on item panel c; items past the first page are hidden.
    engine::Sprite* addItemButton(int c, int j, const std::string& file);

    // --- moves ---------------------------------------------------------------------------------
    void pageCategories(bool forward); // to the second page, or back to the first
    void openSubPanel(int c);          // opens panel c, folds the others, chooses button c
    void closeSubPanels();
    // Turns item panel c one page forward or back, within 1 to `lastPage`: the arrow at the end
    // it reaches is disabled and the other enabled, and only the new page's items scale up.
    void pageItems(int c, bool forward, int lastPage);

    // --- touch steps, for the screen's onTouchBegan; each returns true when it reacted ----------
    // An enabled category arrow under the touch turns the strip's page.
    bool touchCategoryArrows(ScreenBase& screen);
    // A category button under the touch other than the open one opens its panel.
    bool touchCategoryButtons(ScreenBase& screen);
    // An enabled arrow of item panel c under the touch turns its page, within 1 to `lastPage`.
    bool touchItemArrows(ScreenBase& screen, int c, int lastPage);

    // Fields, in declaration order.
    engine::Sprite* mainPanel = nullptr;
    engine::Sprite* mainPrevArrow = nullptr;
    engine::Sprite* mainNextArrow = nullptr;
    engine::RefList<engine::Sprite> categoryButtons;
    int currentCategory = kNoCategory;
    engine::RefList<engine::Sprite> subPanels;
    engine::RefList<engine::Sprite> subPrevArrows;
    engine::RefList<engine::Sprite> subNextArrows;
    std::array<engine::RefList<engine::Sprite>, kItemLists> itemButtons;
};
