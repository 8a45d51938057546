// The editor itself: what a nail opens with, the panels and their items, painting with the brush
// and the fine brush, and the settings panel over the editor.
#include "fixture.h"

#include "engine/frame.h"
#include "game/overlays/home_confirm_popup.h"
#include "game/screens/main_screen.h"

#include <algorithm>

namespace zoom_test {
namespace {

// An item counts as shown when its own scale is exactly 1. The scale of the panel around it is not
// looked at, so this tells which page is turned up, not whether the panel is unfolded. The indices
// are zero-based and ascending.
std::vector<int> shownItems(const ZoomView* zv, int c) {
    std::vector<int> js;
    for (size_t j = 0; j < zv->itemButtons[size_t(c)].size(); ++j)
        if (zv->itemButtons[size_t(c)][j]->scale() == 1) js.push_back(int(j));
    return js;
}

// Starts at byte 3, the alpha of the first RGBA pixel, and steps by 4. Any alpha above 0 counts,
// however faint, over the whole canvas and not just over the nail.
size_t paintedPixels(ZoomView* zv) {
    const engine::Image im = zv->paintTexture->image();
    size_t n = 0;
    for (size_t i = 3; i < im.rgba.size(); i += 4) n += im.rgba[i] != 0;
    return n;
}

bool chosen(const Sprite* s) {
    return s->color() == MainView::kChosenTint;
}

// --- opening -----------------------------------------------------------------------------------

TEST_F(ZoomTest, AFreshNailOpensPlainInTheShapeOfTheHand) {
    // Set before the nail is opened, as the shape must be known when the editor picks its
    // pictures: 3 leads to ZV_Nails_3_1 and ZV_Nails_3_2.
    mv->nailShape = 3;
    open(0);
    EXPECT_EQ(zv->zOrder(), MainView::kZoomViewZ);
    EXPECT_EQ(zv->nailIndex, 0);
    EXPECT_EQ(mv->editedNail, 0);
    EXPECT_TRUE(_isZoomViewOpen);
    EXPECT_EQ(pictureOf(zv->nailBase), "ZV_Nails_3_1.png");
    EXPECT_EQ(pictureOf(zv->nailTop), "ZV_Nails_3_2.png");
    EXPECT_EQ(zv->patternSprite->opacity(), 0);
    EXPECT_EQ(paintedPixels(zv), 0u);
    EXPECT_EQ(zv->nextStikerTag, ZoomView::kFirstStikerTag);
    EXPECT_EQ(zv->currentCategory, ZoomView::kNoCategory);
    // Not squashed itself (the view is); the panel 130 below, the corner buttons 130 above.
    EXPECT_EQ(zv->scaleY(), 1);
    EXPECT_EQ(zv->mainPanel->position(), Vec2(384, -130));
    EXPECT_EQ(zv->legButton->position(), Vec2(80, 1024 - 230 + 130));
    EXPECT_EQ(zv->applyAllButton->position(), Vec2(80, 1024 - 80 + 130));
    EXPECT_EQ(zv->colours[0], (engine::Color3{138, 23, 139}));
    EXPECT_EQ(zv->colours[19], (engine::Color3{23, 152, 34}));
    // The mask has its hole where the nail is, and covers the pillow beside it.
    const engine::Image mask = zv->maskTexture->image();
    // Index 3 is the alpha: 0 lets the paint under the mask through, 255 hides it.
    EXPECT_EQ(pixel(mask, {380, 647})[3], 0);
    EXPECT_EQ(pixel(mask, {120, 500})[3], 255);
}

TEST_F(ZoomTest, WhileTheEditorIsOpenTheViewAndItsPanelTakeNoTouches) {
    open(8);
    // Aims at the same spot open(1) would use, so a touch that got through would change editedNail
    // from 8 to 1. The point is already in world space, hence driver.tap and not the fixture's
    // tap, which takes editor coordinates.
    driver.tap(mv->nailBackParts[1]->convertToWorldSpace(MainView::kNailHitRect.center()));
    EXPECT_EQ(mv->editedNail, 8);
    SettingPanel* viewPanel = mv->settingPanel;
    driver.tap(viewPanel->buttons[SettingPanel::Gear]->position());
    EXPECT_FALSE(viewPanel->isOpen());
}

// --- panels ------------------------------------------------------------------------------------

TEST_F(ZoomTest, NothingAnswersAnItemBeforeACategoryIsOpen) {
    open(1);
    // Item 2 and not item 0, because the colour index starts at 0 and a tap on item 0 would prove
    // nothing.
    tap(on(zv->itemButtons[0][2]));
    EXPECT_EQ(zv->brushColourIndex, 0);
    tap(on(zv->categoryButtons[0]));
    EXPECT_EQ(zv->currentCategory, 0);
    EXPECT_EQ(zv->subPanels[0]->scaleY(), 1);
    EXPECT_EQ(shownItems(zv, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(chosen(zv->itemButtons[0][0]));
    EXPECT_TRUE(chosen(zv->categoryButtons[0]));
}

TEST_F(ZoomTest, TheStripsSecondPageShowsCategoriesThreeToSix) {
    open(1);
    // The four places as they are on the first page. After paging, category 2 must stand in slot 0
    // and category 5 in slot 3.
    std::vector<Vec2> slots;
    for (int i = 0; i < 4; ++i) slots.push_back(zv->categoryButtons[size_t(i)]->position());
    tap(on(zv->mainPrevArrow)); // disabled
    EXPECT_EQ(zv->categoryButtons[0]->scale(), 1);
    tap(on(zv->mainNextArrow));
    // Zero-based 2 to 5 are the third to sixth categories. Categories 2 and 3 are on both pages,
    // which is why openCategory pages the strip only for c below 2 or above 3.
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(zv->categoryButtons[size_t(i)]->scale(), 1) << i;
        EXPECT_EQ(zv->categoryButtons[size_t(i)]->position(), slots[size_t(i - 2)]) << i;
    }
    EXPECT_EQ(zv->categoryButtons[0]->scale(), 0);
    EXPECT_EQ(zv->mainNextArrow->opacity(), MainView::kArrowDisabled);
    tap(on(zv->mainPrevArrow));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zv->categoryButtons[size_t(i)]->position(), slots[size_t(i)]);
    EXPECT_EQ(zv->categoryButtons[5]->scale(), 0);
}

TEST_F(ZoomTest, ItemPagesReachPageFiveInFourTaps) {
    open(1);
    openCategory(3);
    // The panel's tag is its page, counted from 1, so four taps lead from 1 to 5. With four items
    // to a page, page 5 begins at item (5 - 1) * 4 = 16.
    for (int tapNo = 0; tapNo < 4; ++tapNo) tap(on(zv->subNextArrows[3]));
    EXPECT_EQ(zv->subPanels[3]->tag(), 5);
    EXPECT_EQ(shownItems(zv, 3), (std::vector<int>{16, 17, 18, 19}));
    EXPECT_EQ(zv->subNextArrows[3]->opacity(), MainView::kArrowDisabled);
    tap(on(zv->subNextArrows[3])); // disabled: nothing
    EXPECT_EQ(zv->subPanels[3]->tag(), 5);
    tap(on(zv->subPrevArrows[3]));
    EXPECT_EQ(shownItems(zv, 3), (std::vector<int>{12, 13, 14, 15}));
    EXPECT_EQ(zv->subNextArrows[3]->opacity(), MainView::kArrowEnabled);
}

TEST_F(ZoomTest, OpeningACategoryFoldsTheOpenOneAwayKeepingItsPage) {
    open(1);
    openCategory(4);
    tap(on(zv->subNextArrows[4]));
    // Category 2 is on both strip pages, so this is a single tap with no paging of the strip. The
    // folded panel 4 keeps page 2 in its tag, which the reopening below relies on.
    openCategory(2);
    EXPECT_EQ(zv->currentCategory, 2);
    EXPECT_EQ(zv->subPanels[4]->scaleX(), 0);
    EXPECT_EQ(zv->subPanels[4]->scaleY(), 0);
    EXPECT_EQ(zv->subPanels[2]->scaleY(), 1);
    EXPECT_FALSE(chosen(zv->categoryButtons[4]));
    openCategory(4);
    EXPECT_EQ(zv->subPanels[4]->tag(), 2);
    EXPECT_EQ(shownItems(zv, 4), (std::vector<int>{4, 5, 6, 7}));
}

TEST_F(ZoomTest, AChosenColourStaysChosenAndAChosenPatternComesOff) {
    open(2);
    // Item 9 is on page 9 / 4 + 1 = 3, so pick taps the next arrow twice before the item. The
    // second tap on the item is made directly, as the page is already right.
    pick(ZoomView::kFineBrush, 9);
    EXPECT_EQ(zv->fineBrushColourIndex, 9);
    tap(on(zv->itemButtons[ZoomView::kFineBrush][9]));
    EXPECT_EQ(zv->fineBrushColourIndex, 9);
    EXPECT_TRUE(chosen(zv->itemButtons[ZoomView::kFineBrush][9]));
    EXPECT_EQ(zv->brushColourIndex, 0); // its own colour

    pick(ZoomView::kPattern, 6);
    EXPECT_EQ(mv->patternIndex[2], 6);
    EXPECT_EQ(zv->patternSprite->opacity(), 255);
    // Picture numbers count from 1 and item indices from 0, so item 6 shows picture 7.
    EXPECT_EQ(pictureOf(zv->patternSprite), "UseItem_3_7.png");
    tap(on(zv->itemButtons[ZoomView::kPattern][6]));
    // No pattern is -1, since 0 is a valid item.
    EXPECT_EQ(mv->patternIndex[2], -1);
    EXPECT_EQ(zv->patternSprite->opacity(), 0);
    for (Sprite* item : zv->itemButtons[ZoomView::kPattern]) EXPECT_FALSE(chosen(item));
}

TEST_F(ZoomTest, EachStikerSetAddsItsPictureWithTheNextTag) {
    open(2);
    struct Case {
        int category, item;
        const char* picture;
    };
    const Case cases[] = {{ZoomView::kStikers1, 2, "UseItem_4_3.png"},
                          {ZoomView::kStikers2, 9, "UseItem_5_10.png"},
                          {ZoomView::kStikers3, 19, "UseItem_6_20.png"},
                          {ZoomView::kStikers3, 19, "UseItem_6_20.png"}}; // again, 0.6 s later
    int tag = ZoomView::kFirstStikerTag;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        pick(c.category, c.item);
        StikerClass* s = stiker(tag);
        // An assertion that ends the test here, because the lines below use the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->zOrder(), ZoomView::kStikerZ);
        EXPECT_EQ(s->getStikerName(), c.picture);
        EXPECT_FALSE(chosen(zv->itemButtons[size_t(c.category)][size_t(c.item)]));
        // The lookup above used the tag before this increment. The expected value is therefore one
        // past the sticker just added, and serves as the tag of the next case.
        EXPECT_EQ(zv->nextStikerTag, ++tag);
    }
}

// --- painting ----------------------------------------------------------------------------------

// One pixel per dab, so the dabs can be counted.
void usePixelBrush(ZoomView* zv) {
    // A single opaque white pixel takes the place of the brush picture, and the tint is dropped
    // along with it. The stroke painted afterwards still has to come out in the chosen colour.
    zv->brushPicture = engine::Texture::createWithPixels(1, 1, {255, 255, 255, 255});
    zv->brushTint = nullptr;
}

TEST_F(ZoomTest, AMoveOfTenAndAHalfPointsGivesTenDabsFromTheCurrentPointBack) {
    open(3);
    openCategory(ZoomView::kBrush);
    usePixelBrush(zv);
    // The first point is the current one, the second the previous. Dabs lie one point apart from
    // 380.5 on; the whole part of 10.5 gives ten of them, at pixels 380 to 389, and 390 stays
    // empty. The halves put each dab in the middle of a pixel.
    zv->paintStroke({380.5f, 600.5f}, {391, 600.5f});
    const engine::Image im = zv->paintTexture->image();
    std::vector<int> xs;
    // Looks ten pixels further on both sides, so a dab too many at either end is seen. The total
    // count below catches dabs in other rows.
    for (int x = 370; x < 400; ++x)
        if (pixel(im, {float(x), 600})[3] != 0) xs.push_back(x);
    EXPECT_EQ(xs, (std::vector<int>{380, 381, 382, 383, 384, 385, 386, 387, 388, 389}));
    EXPECT_EQ(paintedPixels(zv), 10u);
    const uint8_t* p = pixel(im, {380, 600});
    // The canvas is premultiplied, so the plain colour can be compared only because these dabs are
    // opaque.
    EXPECT_EQ((engine::Color3{p[0], p[1], p[2]}), zv->colours[0]);
    zv->paintStroke({100.5f, 100.5f}, {101.5f, 100.5f}); // 1 point: nothing
    EXPECT_EQ(paintedPixels(zv), 10u);
}

// A horizontal stroke's height, where it is painted.
int strokeHeight(ZoomView* zv, float x) {
    // Counts the pixels of column x between y 500 and 799 that are more than half opaque, which
    // leaves out the soft edges. All strokes crossing the column are added up.
    const engine::Image im = zv->paintTexture->image();
    int n = 0;
    for (int y = 500; y < 800; ++y) n += pixel(im, {x, float(y)})[3] > 128;
    return n;
}

TEST_F(ZoomTest, TheFineBrushPaintsAtHalfSizeInItsOwnColour) {
    open(3);
    pick(ZoomView::kBrush, 4);
    drag({260, 560}, {340, 560});
    const int brush = strokeHeight(zv, 300);
    pick(ZoomView::kFineBrush, 16);
    drag({260, 720}, {340, 720});
    const int all = strokeHeight(zv, 300);
    // The second count holds both strokes, so the first is taken off to leave the fine one.
    const int fine = all - brush;
    // Gives the next check its meaning: above 20, half is more than 10, so neither a missing fine
    // stroke nor one of full size can fall within the tolerance of 3.
    EXPECT_GT(brush, 20);
    EXPECT_NEAR(double(fine), brush / 2.0, 3.0);
    const engine::Image im = zv->paintTexture->image();
    const uint8_t* b = pixel(im, {300, 560});
    const uint8_t* f = pixel(im, {300, 720});
    // Filtered at half size, the fine stroke may be two units off: filtering truncates, and the
    // stroke's centre is many translucent dabs over each other.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(b[k], (&zv->colours[4].r)[k]);
        EXPECT_NEAR(f[k], (&zv->colours[16].r)[k], 2);
    }
}

TEST_F(ZoomTest, OnlyTheTwoBrushCategoriesPaint) {
    open(3);
    drag({300, 600}, {400, 650}); // none open
    EXPECT_EQ(paintedPixels(zv), 0u);
    for (int c : {ZoomView::kPattern, ZoomView::kStikers1, ZoomView::kStikers3}) {
        openCategory(c);
        drag({300, 600}, {400, 650});
        EXPECT_EQ(paintedPixels(zv), 0u) << c;
    }
    // A drag that starts on a sticker paints too, under the sticker's path.
    pick(ZoomView::kStikers1, 0);
    openCategory(ZoomView::kBrush);
    drag({380, 665}, {420, 600});
    EXPECT_GT(paintedPixels(zv), 0u);
    // The new sticker stood at (380, 665), where the drag began, so it follows by (40, -65) while
    // the brush paints.
    EXPECT_EQ(stiker(1000)->getStikerPosition(), Vec2(420, 600));
}

// The mask shows paint on the nail and nowhere else.
TEST_F(ZoomTest, PaintOutsideTheNailDoesNotShow) {
    open(3);
    pick(ZoomView::kBrush, 15);
    // Taken after the pick, so that the open panel and the chosen colour are the same in both
    // frames. The whole frame is compared, not the canvas, because the canvas holds the paint
    // outside the nail as well.
    const engine::Image before = engine::composeFrame();
    drag({120, 500}, {180, 520}); // on the pillow
    drag({340, 620}, {420, 640}); // on the nail
    const engine::Image after = engine::composeFrame();
    auto same = [&](Vec2 p) {
        const Vec2 w = zv->convertToWorldSpace(p);
        return std::equal(pixel(before, w), pixel(before, w) + 4, pixel(after, w));
    };
    // Both sampled points are the midpoints of their strokes: (150, 510) on the pillow, (380, 630)
    // on the nail.
    EXPECT_TRUE(same({150, 510}));
    EXPECT_FALSE(same({380, 630}));
}

// --- the settings panel --------------------------------------------------------------------------

TEST_F(ZoomTest, TheEditorsSettingsPanelOpensTheHomeConfirmationOverTheEditor) {
    open(5);
    SettingPanel* panel = zv->settingPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->zOrder(), 100);
    EXPECT_EQ(panel->panelOrientation, SettingPanel::TopRightRow);
    EXPECT_EQ(panel->buttons[SettingPanel::Photo]->opacity(), 255);
    EXPECT_EQ(panel->buttons[SettingPanel::More]->opacity(), 255);
    driver.advance(2.0); // the panel listens 2 s after it was made
    tap(panel->buttons[SettingPanel::Gear]->position());
    ASSERT_TRUE(panel->isOpen());
    tap(panel->buttonPositions[SettingPanel::Home]);
    // Looked up under the editor and not under the view. The cast gives null for a missing child
    // and for one of another type alike.
    auto* popup = dynamic_cast<HomeConfirmPopup*>(zv->getChildByTag(kConfirmPopupTag));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->zOrder(), 150);
    // The popup takes the touches; the back key closes it and keeps the editor.
    tap(on(zv->legButton));
    // This button closes the editor when it gets the tap, so an editor still in place shows that
    // the popup kept the touch.
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), zv);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(zv->getChildByTag(kConfirmPopupTag), nullptr);
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), zv);

    // The view behind leaves the key to the open editor.
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);

    // Yes leaves for the title screen, editor and all, with the view's touches free again.
    driver.advance(2.0); // the home button's guard
    tap(panel->buttonPositions[SettingPanel::Home]);
    // Fetched anew, as the first popup is gone and the old pointer must not be used.
    popup = dynamic_cast<HomeConfirmPopup*>(zv->getChildByTag(kConfirmPopupTag));
    ASSERT_NE(popup, nullptr);
    const engine::Size yes = popup->yesButton->contentSize();
    // Half the content size is the button's centre in its own space. Converted to world space it
    // has to go to the driver directly, since the fixture's tap would convert it again.
    driver.tap(popup->yesButton->convertToWorldSpace({yes.width / 2, yes.height / 2}));
    // The editor goes away with the scene. Clearing the pointer keeps later lines from using it;
    // the touch helpers need an open editor, so none may follow.
    zv = nullptr;
    driver.advance(1.0);
    // The flag is global and outlives the editor, so leaving by this way has to reset it just as
    // closing does.
    EXPECT_FALSE(_isZoomViewOpen);
    EXPECT_NE(
        dynamic_cast<MainScreen*>(engine::Director::instance().runningScene()->children().front()),
        nullptr);
}

} // namespace
} // namespace zoom_test
