// The asset pack's table: every file of the game's asset catalogue (game/app/asset_catalog.h),
// with the kind of file, what to draw and, for pictures, the size the geometry gives it. Header
// only, so that tests can list the expected files without linking the generator.
#pragma once

#include "game/app/asset_catalog.h"
#include "tools/assetgen/geometry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace assetgen {

// Builds one flat list of the pack's files, each row joining a file name from the catalogue to its
// format, a drawing identifier, up to two numbers and a pixel size. For numbered families
// assetTable runs the loops, formatName puts the numbers into the catalogue's name pattern, and
// the same numbers go into the row, so name and contents agree. Stickers, particle files and
// sounds instead take their names from small arrays, and the row keeps the position in the array.
// Counts come from the catalogue and sizes from the geometry header, so a change there reaches the
// table without an edit here. The list is built afresh on each call and returned by value; no
// state is shared.
enum class Kind { Png, Jpg, Mp3, Plist, Font, Text };

// What to draw. Numbered families carry their numbers in Asset::a and Asset::b.
enum class Art {
    // backgrounds and title
    Splash,
    TitleBackground,
    TitleHands,
    Title,
    PlayButton,
    // hand spa
    SpaBackground,
    SpaWater,
    SpaHand,
    SpaHandShadow,
    SpaHandDirt,
    SpaMask,
    SpaNail,
    Cream,
    Bubble,
    Drop,
    RoundHint,
    HandHint,
    Brush,
    BottomPanel,
    NextButton,
    PanelTube,
    PanelSoap,
    SoapDish,
    PanelShower,
    PanelTowel,
    PanelPolisher,
    PanelCutter,
    MaskBowl,
    UseTube,
    UseSoap,
    UseShower,
    UseTowel,
    UseMaskBrush,
    UsePolisher,
    UseCutterOpen,
    UseCutterClosed,
    // settings panel
    SettingGear,
    SettingHome,
    SettingSoundOn,
    SettingSoundOff,
    SettingPhoto,
    SettingMore,
    // decoration view
    DecorBackground,
    Mat,
    DecorHand,
    NailSet,
    NailSetTop,
    Overlay3,
    NailArt,
    Decoration,
    CategoryThumb,
    ItemThumb,
    TapHint,
    AdStrip,
    PanelStrip,
    ItemPanel,
    ArrowBig,
    ArrowSmall,
    Frame,
    // zoom editor
    EditorBackground,
    Pillow,
    EditorFinger,
    EditorNail,
    EditorNailGloss,
    Swatch,
    FineSwatch,
    Pattern,
    PatternThumb,
    Sticker,
    PanelButton,
    CategoryIcon,
    CloseEditor,
    ApplyAll,
    // One value serves both undo and redo; Asset::a tells them apart, -1 for undo and 1 for redo.
    HistoryButton,
    StickerPanel,
    StickerEntry,
    // popups
    Popup,
    // Yes and no share this value, with Asset::a 1 for yes and 0 for no; ExitPopupButton follows
    // the same rule.
    PopupButton,
    ExitPopup,
    ExitPopupButton,
    // particles, sounds, font
    ParticleStar,
    ParticleDrop,
    // Shared by the particle descriptions; Asset::a is a position in kParticleNames, counted from
    // 0.
    ParticleFile,
    Sound,
    Font,
    FontLicence,
};

// A plain aggregate filled by brace lists, so the order of the fields matters: moving one changes
// the meaning of the push_back calls in assetTable. Fields left out of a list keep the defaults
// given here.
struct Asset {
    std::string name;
    Kind kind = Kind::Png;
    Art art = Art::Splash;
    // For a family with two numbers, a is the first number in the name and b the second. Rows
    // without a number or variant leave both at 0, so 0 alone does not tell a first array entry
    // from an unnumbered file.
    int a = 0, b = 0; // family numbers (1-based as in the file names), or a variant
    // Stays 0 x 0 for particle descriptions, sounds, the font and its licence.
    geo::Size size{}; // pictures only
};

// The generator's own orders of the catalogue's files: Asset::a is the index.
// Sticker panel entries: picture names in panel order, then the two lock states.
constexpr std::array<const char*, 8> kStickerEntryNames{
    assets::editor::kStickerUnpinned, assets::editor::kStickerRotateRight,
    assets::editor::kStickerGrow,     assets::editor::kStickerThumbnail,
    assets::editor::kStickerShrink,   assets::editor::kStickerRotateLeft,
    assets::editor::kStickerDelete,   assets::editor::kStickerPinned};

// The 8 sounds: six short effects, then the two music loops.
constexpr std::array<const char*, 8> kSoundNames{
    assets::sounds::kButton,      assets::sounds::kItem,     assets::sounds::kSparkle,
    assets::sounds::kBigParticle, assets::sounds::kTitle,    assets::sounds::kPlayButton,
    assets::sounds::kTitleMusic,  assets::sounds::kPlayMusic};

// Particle descriptions. The big burst embeds its texture.
constexpr std::array<const char*, 3> kParticleNames{
    assets::particles::kSparkles, assets::particles::kBigBurst, assets::particles::kShower};
constexpr const char* kEmbeddedTextureName = "PhaseCompleteParticle.png"; // not a file
// Pixel size of both the star and the drop picture.
constexpr geo::Size kParticleTexture{32, 32};

// Fills one or two numbers into a catalogue name pattern: "x_%d_%d.png" with 6 and 2 gives
// "x_6_2.png". The pattern is only known at run time, so it must hold no conversions beyond two
// for int.
inline std::string formatName(const char* format, int a, int b = 0) {
    char buffer[128];
    // A pattern with a single %d ignores the surplus b, which is why one call serves both sorts of
    // family. A result over 127 characters would be cut to fit the buffer.
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Every file of the pack, in generation order.
inline std::vector<Asset> assetTable() {
    using namespace geo;
    namespace spa = assets::spa;
    namespace decor = assets::decor;
    namespace editor = assets::editor;
    namespace popups = assets::popups;
    namespace settings = assets::settings;
    std::vector<Asset> t;
    // Takes the size before the numbers, unlike the field order of Asset, so that unnumbered
    // pictures can leave the numbers out.
    auto png = [&t](std::string name, Art art, Size size, int a = 0, int b = 0) {
        t.push_back({std::move(name), Kind::Png, art, a, b, size});
    };

    png(assets::splash::kPicture, Art::Splash, kScreen);
    png(assets::title::kBackground, Art::TitleBackground, kScreen);
    png(assets::title::kHands, Art::TitleHands, kTitleHands);
    png(assets::title::kTitle, Art::Title, kTitle);
    png(assets::title::kPlayButton, Art::PlayButton, kPlayButton);

    png(spa::kBackground, Art::SpaBackground, kScreen);
    png(spa::kWater, Art::SpaWater, kSpaWater);
    png(spa::kHand, Art::SpaHand, kSpaHand);
    // Shadow, dirt and mask use the size of the hand itself, so pictures centred on the same point
    // cover it pixel for pixel.
    png(spa::kHandShadow, Art::SpaHandShadow, kSpaHand);
    png(spa::kHandDirt, Art::SpaHandDirt, kSpaHand);
    png(spa::kMask, Art::SpaMask, kSpaHand);
    // The second number runs fastest, and both go into the name and the row: f = 2, k = 1 gives a
    // = 2, b = 1.
    for (int f = 1; f <= spa::kNailLayers.countA; ++f)
        for (int k = 1; k <= spa::kNailLayers.countB; ++k)
            png(formatName(spa::kNailLayers.format, f, k), Art::SpaNail, kSpaNailLayer, f, k);
    png(spa::kCream, Art::Cream, kSpaCream);
    png(spa::kBubble, Art::Bubble, kBubble);
    png(spa::kDrop, Art::Drop, kDrop);
    png(spa::kRoundHint, Art::RoundHint, kRoundHint);
    png(spa::kHandHint, Art::HandHint, kHandHint);
    png(spa::kBrush, Art::Brush, kBrush);
    png(spa::kBottomPanel, Art::BottomPanel, kBottomPanel);
    png(spa::kNextButton, Art::NextButton, kNextButton);
    png(spa::kPanelTube, Art::PanelTube, kPanelIcon);
    png(spa::kPanelSoap, Art::PanelSoap, kPanelIcon);
    png(spa::kSoapDish, Art::SoapDish, kSoapDish);
    png(spa::kPanelShower, Art::PanelShower, kPanelIcon);
    png(spa::kPanelTowel, Art::PanelTowel, kPanelIcon);
    png(spa::kPanelPolisher, Art::PanelPolisher, kPanelIcon);
    png(spa::kPanelCutter, Art::PanelCutter, kPanelIcon);
    png(spa::kMaskBowl, Art::MaskBowl, kMaskBowl);
    png(spa::kUseTube, Art::UseTube, kUseTube);
    png(spa::kUseSoap, Art::UseSoap, kUseSoap);
    png(spa::kUseShower, Art::UseShower, kUseShower);
    png(spa::kUseTowel, Art::UseTowel, kUseTowel);
    png(spa::kUseMaskBrush, Art::UseMaskBrush, kUseMaskBrush);
    png(spa::kUsePolisher, Art::UsePolisher, kUsePolisher);
    // The open and closed frames have equal size, so swapping them leaves the centre and edges in
    // place.
    png(spa::kUseCutterOpen, Art::UseCutterOpen, kUseCutter);
    png(spa::kUseCutterClosed, Art::UseCutterClosed, kUseCutter);

    png(settings::kGear, Art::SettingGear, kSettingButton);
    png(settings::kHome, Art::SettingHome, kSettingButton);
    png(settings::kSoundOn, Art::SettingSoundOn, kSettingButton);
    png(settings::kSoundOff, Art::SettingSoundOff, kSettingButton);
    png(settings::kPhoto, Art::SettingPhoto, kSettingButton);
    png(settings::kMore, Art::SettingMore, kSettingButton);

    // Pushed directly because the png helper fixes the kind to Kind::Png, while these backgrounds
    // are JPEG files.
    for (int j = 1; j <= decor::kBackgrounds.count; ++j)
        t.push_back({formatName(decor::kBackgrounds.format, j), Kind::Jpg, Art::DecorBackground, j,
                     0, kScreen});
    png(decor::kMat, Art::Mat, kMat);
    png(decor::kHand, Art::DecorHand, kDecorHand);
    // Each shape adds two rows of equal size, the nail set and its top. The editor loop further
    // down uses the same kNailShapes, so both views cover the same shapes.
    for (int s = 1; s <= kNailShapes; ++s) {
        png(formatName(decor::kNailSets.format, s), Art::NailSet, kDecorNailSet, s);
        png(formatName(decor::kNailSetTops.format, s), Art::NailSetTop, kDecorNailSet, s);
    }
    for (int j = 1; j <= decor::kOverlays.count; ++j)
        png(formatName(decor::kOverlays.format, j), Art::Overlay3, kOverlay3, j);
    // Nail art has the size of the nail sets, so it lines up with them when placed at the same
    // point.
    for (int j = 1; j <= decor::kNailArts.count; ++j)
        png(formatName(decor::kNailArts.format, j), Art::NailArt, kDecorNailSet, j);
    for (int j = 1; j <= decor::kDecorations.count; ++j)
        png(formatName(decor::kDecorations.format, j), Art::Decoration, kDecoration, j);
    // One thumbnail for the category, then one for each of its items. The number in the names is
    // c.k, not the position in kCategories, and the item count may differ between categories.
    for (const decor::Category& c : decor::kCategories) {
        png(formatName(decor::kCategoryThumb, c.k), Art::CategoryThumb, kPanelButton, c.k);
        for (int j = 1; j <= c.items; ++j)
            png(formatName(decor::kItemThumbs, c.k, j), Art::ItemThumb, kPanelButton, c.k, j);
    }
    png(decor::kTapHint, Art::TapHint, kTapHint);
    png(decor::kAdStrip, Art::AdStrip, kAdStrip);
    png(decor::kPanelStrip, Art::PanelStrip, kPanelStrip);
    png(decor::kItemPanel, Art::ItemPanel, kItemPanel);
    png(decor::kArrowBig, Art::ArrowBig, kArrowBig);
    png(decor::kArrowSmall, Art::ArrowSmall, kArrowSmall);
    // The frame is larger than a 0.9 scale photo by a border of 44 on each side: 768 * 0.9 + 88 =
    // 779.2 and 1024 * 0.9 + 88 = 1009.6, rounded to 779 x 1010.
    for (int f = 1; f <= decor::kFrames.count; ++f)
        png(formatName(decor::kFrames.format, f), Art::Frame, kFrame, f);

    png(editor::kBackground, Art::EditorBackground, kScreen);
    png(editor::kPillow, Art::Pillow, kPillow);
    // At 1160 high the finger is taller than the 1024 screen; centred at y 363 it spans -217 to
    // 943, so its lower end lies below the bottom edge.
    png(editor::kFinger, Art::EditorFinger, kEditorFinger);
    for (int s = 1; s <= kNailShapes; ++s) {
        png(formatName(editor::kNails.format, s), Art::EditorNail, kEditorNail, s);
        png(formatName(editor::kNailGlosses.format, s), Art::EditorNailGloss, kEditorNail, s);
    }
    for (int c = 1; c <= editor::kItemPictures.countA; ++c) {
        // Categories from 4 up all count as stickers, so a further category in the catalogue would
        // become one too unless a case is added here.
        const Art art = c == 1   ? Art::Swatch
                        : c == 2 ? Art::FineSwatch
                        : c == 3 ? Art::Pattern
                                 : Art::Sticker;
        // Must be kept in step with the choice of art above. Category 3 takes the full nail size,
        // 315 x 480, because a pattern covers the nail; category 6 gets 200 x 200, while 4 and 5
        // fall through to 220 x 220.
        const Size size = c <= 2   ? kSwatch
                          : c == 3 ? kEditorNail
                          : c == 6 ? kStickerCute
                                   : kSticker;
        for (int j = 1; j <= editor::kItemPictures.countB; ++j)
            png(formatName(editor::kItemPictures.format, c, j), art, size, c, j);
        // Outside the item loop, so each category gets a single icon.
        png(formatName(editor::kCategoryIcons, c), Art::CategoryIcon, kCategoryIcon, c);
    }
    // Uses the item count of the loop above, giving one thumbnail per pattern number; the row's a
    // holds the category and b the item.
    for (int j = 1; j <= editor::kItemPictures.countB; ++j)
        png(formatName(editor::kPatternThumbs, editor::kPatternCategory, j), Art::PatternThumb,
            kPatternThumb, editor::kPatternCategory, j);
    png(editor::kPanelButton, Art::PanelButton, kPanelButton);
    png(editor::kCloseEditor, Art::CloseEditor, kCornerButton);
    png(editor::kApplyAll, Art::ApplyAll, kCornerButton);
    png(editor::kUndo, Art::HistoryButton, kHistoryButton, -1);
    png(editor::kRedo, Art::HistoryButton, kHistoryButton, 1);
    png(editor::kStickerPanel, Art::StickerPanel, kStickerPanel);
    // Counts from 0, unlike the numbered families, because e indexes kStickerEntryNames.
    // Reordering that array changes which number goes with which name.
    for (int e = 0; e < int(kStickerEntryNames.size()); ++e)
        png(kStickerEntryNames[e], Art::StickerEntry, kStickerPanelEntry, e);

    png(popups::kFrame, Art::Popup, kPopup);
    png(popups::kYes, Art::PopupButton, kPopupButton, 1);
    png(popups::kNo, Art::PopupButton, kPopupButton, 0);
    png(popups::kExitFrame, Art::ExitPopup, kExitPopup);
    png(popups::kExitYes, Art::ExitPopupButton, kExitPopupButton, 1);
    png(popups::kExitNo, Art::ExitPopupButton, kExitPopupButton, 0);

    png(assets::particles::kStarTexture, Art::ParticleStar, kParticleTexture);
    png(assets::particles::kDropTexture, Art::ParticleDrop, kParticleTexture);
    for (int i = 0; i < int(kParticleNames.size()); ++i)
        t.push_back({kParticleNames[i], Kind::Plist, Art::ParticleFile, i});
    // The row's a is the index that synthSound expects, so the order of kSoundNames and the sounds
    // made there must change together.
    for (int i = 0; i < int(kSoundNames.size()); ++i)
        t.push_back({kSoundNames[i], Kind::Mp3, Art::Sound, i});
    t.push_back({assets::fonts::kFont, Kind::Font, Art::Font});
    t.push_back({assets::fonts::kFontLicence, Kind::Text, Art::FontLicence});
    return t;
}

} // namespace assetgen
