// The editor's scene: creation, loading one nail from the store, and the nail-shaped mask.
#include "game/zoom/zoom_view.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/app/asset_catalog.h"
#include "game/app/globals.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"
#include "game/decoration/main_view.h"
#include "game/decoration/nail_store.h"
#include "game/overlays/setting_panel.h"
#include "game/zoom/stiker_class.h"

#include <cassert>

using engine::Sprite;
using engine::Vec2;
namespace editor = assets::editor;

namespace {

constexpr int kBackgroundZ = 0, kPaintZ = 2, kPatternZ = 3, kMaskZ = 5, kNailTopZ = 6;
constexpr int kCornerButtonZ = 100, kSettingPanelZ = 100;
constexpr float kFingerY = 363;
constexpr Vec2 kNailAnchor{0.5f, 0}; // bottom centre
constexpr float kLegButtonX = 80, kLegButtonBelowTop = 230, kApplyAllBelowTop = 80;
// Undo and redo stand in the column under the close button, clear of the nail, the sticker
// panel and the item panels in both window shapes.
constexpr float kUndoBelowLeg = 125, kRedoBelowLeg = 230;

constexpr std::array<engine::Color3, ZoomView::kItems> kColourTable{{
    {138, 23, 139}, {71, 0, 41},    {163, 16, 71},  {190, 195, 38}, {77, 0, 89},
    {35, 0, 208},   {32, 125, 124}, {205, 86, 9},   {95, 213, 9},   {206, 38, 9},
    {45, 100, 10},  {72, 0, 205},   {205, 0, 120},  {210, 0, 89},   {13, 93, 54},
    {205, 0, 9},    {31, 214, 215}, {26, 163, 192}, {97, 145, 13},  {23, 152, 34},
}};

} // namespace

// Both arguments are ignored; the nail and its shape are given later through setNailView.
ZoomView* ZoomView::create(int, int) {
    return create();
}

ZoomView::~ZoomView() = default;

// --- creation --------------------------------------------------------------------------------

void ZoomView::build() {
    const engine::Size d = windowDesignSize();
    const Vec2 centre{d.width / 2, d.height / 2};

    settingPanel = SettingPanel::create();
    addChild(settingPanel, kSettingPanelZ);
    settingPanel->createSettingPanel(SettingPanel::TopRightRow, true, true);

    background = createSprite(this, editor::kBackground, centre, kBackgroundZ, 1, 1);
    pillow = createSprite(this, editor::kPillow, centre, kBackgroundZ, 1, 1);
    finger = createSprite(this, editor::kFinger, {d.width / 2, kFingerY}, kBackgroundZ, 1, 1);

    colours = kColourTable;
    brushColourIndex = fineBrushColourIndex = 0;

    // Placeholders until setNailView gives the nail its shape.
    nailBase = createSprite(this, fileName(editor::kNails, 2), kNailPoint, kBackgroundZ, 1, 1);
    nailBase->setAnchorPoint(kNailAnchor);
    nailTop = createSprite(this, fileName(editor::kNailGlosses, 1), kNailPoint, kNailTopZ, 1, 1);
    nailTop->setAnchorPoint(kNailAnchor);
    patternSprite =
        createSprite(this, engine::format(editor::kItemPictures.format, kPattern + 1, 1),
                     kNailPoint, kPatternZ, 1, 1);
    patternSprite->setAnchorPoint(kNailAnchor);
    patternSprite->setOpacity(0);

    maskTexture = engine::RenderTarget::create(int(d.width), int(d.height));
    maskTexture->setPosition(centre);
    addChild(maskTexture, kMaskZ);
    paintTexture = engine::RenderTarget::create(int(d.width), int(d.height));
    paintTexture->setPosition(centre);
    addChild(paintTexture, kPaintZ);

    createMainPanel();
    createSubPanel();

    legButton =
        createSprite(this, editor::kCloseEditor,
                     {kLegButtonX, d.height - kLegButtonBelowTop + shiftY}, kCornerButtonZ, 1, 1);
    applyAllButton =
        createSprite(this, editor::kApplyAll, {kLegButtonX, d.height - kApplyAllBelowTop + shiftY},
                     kCornerButtonZ, 1, 1);
    const float legY = legButton->position().y;
    undoButton = createSprite(this, editor::kUndo, {kLegButtonX, legY - kUndoBelowLeg},
                              kCornerButtonZ, 1, 1);
    redoButton = createSprite(this, editor::kRedo, {kLegButtonX, legY - kRedoBelowLeg},
                              kCornerButtonZ, 1, 1);

    currentCategory = kNoCategory;
    endedTouchCount = 0;
    nextStikerTag = kFirstStikerTag;
    // setTouchRegister follows on the next frame (kConfig).
    setTag(kZoomViewTag);
}

// --- one nail --------------------------------------------------------------------------------

void ZoomView::setNailView(int index, int shape) {
    assert(index >= 0 && index < MainView::kNails && "setNailView: the nail index is 0..9");
    _isZoomViewOpen = true;
    nailIndex = index;
    if (MainView* view = parentAs<MainView>()) {
        // Only paint that the nail's latest save wrote: a file under its name that no save of
        // this visit wrote, or that a failed save left from an earlier design, is not the nail's.
        // The hand does not show it either.
        if (view->savedLayers[size_t(nailIndex)][kNailBackPart]) restorePaint();
        restorePattern(view->patternIndex[size_t(nailIndex)]);
        // The records move into live stickers; SavePhoto writes them back.
        std::vector<SManage> records = std::move(view->stikerRecords[size_t(nailIndex)]);
        view->stikerRecords[size_t(nailIndex)].clear();
        restoreStikers(std::move(records));
    }
    nailBase->setTexture(fileName(editor::kNails, shape));
    nailTop->setTexture(fileName(editor::kNailGlosses, shape));
    setMask();
    // The session's history starts from the nail as it was stored.
    history.clear();
    pendingPaint = {};
    committedDesign = captureDesign();
    updateHistoryButtons();
}

// The picture is read past the texture cache, so a file written since is never shadowed by an
// older texture. A picture that does not decode, or is not W x H (another layout's), leaves the
// canvas empty with one log line.
void ZoomView::restorePaint() {
    const std::string path = nailBackPartPath(nailIndex);
    // Returns before the canvas is touched, so its content stays as it was.
    if (!engine::fileExists(path)) return;                            // a nail never painted
    engine::Texture* picture = engine::Texture::createFromFile(path); // logs when it fails
    const engine::Size d = windowDesignSize();
    // The canvas is cleared before the picture is checked, which is why a rejected picture leaves
    // it empty rather than half filled.
    paintTexture->beginWithClear(0, 0, 0, 0);
    if (!picture->empty() && picture->size() == d) {
        Sprite* paint = Sprite::createWithTexture(picture);
        paint->setPosition(d.width / 2, d.height / 2);
        paintTexture->drawNode(paint);
    } else if (!picture->empty()) {
        engine::logf("game", "%s is %d x %d, not %d x %d: the nail's paint is not restored",
                     path.c_str(), picture->width(), picture->height(), int(d.width),
                     int(d.height));
    }
    paintTexture->end();
    engine::flushRenderer();
}

void ZoomView::restorePattern(int index) {
    if (index < 0 || index >= kItems) return;
    shownPattern = index;
    patternSprite->setOpacity(255);
    patternSprite->setTexture(
        engine::format(editor::kItemPictures.format, kPattern + 1, index + 1));
    itemButtons[kPattern][size_t(index)]->setColor(kChosenTint);
}

void ZoomView::restoreStikers(std::vector<SManage> records) {
    // Set before the loop so that the selection code sees the whole range: three records take the
    // first three tags and the next new sticker gets the fourth.
    nextStikerTag = kFirstStikerTag + int(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        const SManage& s = records[k];
        StikerClass* stiker = StikerClass::create();
        // Added before createStiker, which looks up the parent to hide the other panels. Each
        // sticker selects itself as it is built, so the last record ends up selected.
        addChild(stiker, kStikerZ, kFirstStikerTag + int(k));
        stiker->createStiker(s.name, s.position, s.scale, s.rotation, s.lock);
    }
}

// Paints the surroundings of the nail into one picture and cuts the nail's shape out of it. It has
// to run again whenever the shape changes.
void ZoomView::setMask() {
    maskTexture->beginWithClear(0, 0, 0, 0);
    for (Sprite* n : {background, pillow, finger}) maskTexture->drawNode(n);
    // The nail shape erases its outline from what lies under it: the hole paint shows through.
    Sprite* hole = Sprite::createWithTexture(nailBase->texture());
    // Position and anchor are copied from nailBase so that the hole lies exactly over the nail.
    hole->setPosition(nailBase->position());
    hole->setAnchorPoint(nailBase->anchorPoint());
    hole->setBlendFunc(engine::kBlendEraseAlpha);
    maskTexture->drawNode(hole);
    maskTexture->end();
    engine::flushRenderer();
}

// Writes to the nail chosen by the last setNailView; without a MainView as parent nothing is
// stored.
void ZoomView::storePatternIndex(int index) {
    if (MainView* view = parentAs<MainView>()) view->patternIndex[size_t(nailIndex)] = index;
}

Vec2 ZoomView::toEditor(Vec2 viewPoint) const {
    // Converts in two steps, from view to design units and then into this node's own space.
    return convertToNodeSpace(engine::Director::instance().viewToDesign(viewPoint));
}
