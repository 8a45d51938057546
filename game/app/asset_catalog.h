// Every file the game loads from the asset pack, by its exact name, and the numbered families as
// the patterns the game fills in, with their counts. The names, odd spellings, cases and spaces
// included, are part of the game's design and must stay as they are. Plain data: the asset
// generator draws the pack from this list and the pack test checks the pack against it, so each
// name is written here only. Each group's kFiles lists its single files (not its families).
#pragma once

#include <array>

namespace assets {

// A family of numbered files: `format` takes one number, 1 to count.
struct Family {
    const char* format;
    int count;
};

// A family of files numbered twice: `format` takes a, 1 to countA, then b, 1 to countB.
struct Family2 {
    const char* format;
    int countA;
    int countB;
};

namespace splash {
constexpr const char* kPicture = "splash-screen.png";
inline constexpr std::array kFiles{kPicture};
} // namespace splash

namespace title {
constexpr const char* kBackground = "MS_BG.png";
// "MS_leg.png" (the decoration view's is "MV_Leg.png") is part of the game's design and must
// stay as it is.
constexpr const char* kHands = "MS_leg.png";
constexpr const char* kTitle = "MS_Title.png";
constexpr const char* kPlayButton = "MS_playButton.png";
inline constexpr std::array kFiles{kBackground, kHands, kTitle, kPlayButton};
} // namespace title

namespace spa {
constexpr const char* kBackground = "HSpa_BG.png";
constexpr const char* kWater = "HSpa_BG_water.png";
constexpr const char* kHand = "HSpa_hand.png";
constexpr const char* kHandShadow = "HSpa_handShadow.png";
constexpr const char* kHandDirt = "HSpa_handDirt.png";
constexpr const char* kMask = "HSpa_Mask.png";
constexpr Family2 kNailLayers{"HSpa_Nail_%d_%d.png", 5, 3}; // finger, then layer
constexpr const char* kCream = "HSpa_TubeCream.png";
constexpr const char* kBubble = "BubblePink.png";
constexpr const char* kDrop = "Drop.png";
constexpr const char* kRoundHint = "RoundHint.png";
constexpr const char* kHandHint = "HandHint.png";
constexpr const char* kBrush = "brush.png"; // the zoom editor's brush stamp too
constexpr const char* kBottomPanel = "bottom_panel.png";
constexpr const char* kNextButton = "setting_Next.png";
constexpr const char* kPanelTube = "HSpa_panelTube.png";
constexpr const char* kPanelSoap = "HSpa_panelSoapUp.png";
constexpr const char* kSoapDish = "HSpa_panelSoapDown.png";
constexpr const char* kPanelShower = "HSpa_panelShower.png";
constexpr const char* kPanelTowel = "HSpa_panelTowel.png";
constexpr const char* kPanelPolisher = "HSpa_panelNailPolisher.png";
constexpr const char* kPanelCutter = "HSpa_panelNailCutter.png";
constexpr const char* kMaskBowl = "HSpa_panelMask.png";
constexpr const char* kUseTube = "HSpa_useTube.png";
constexpr const char* kUseSoap = "HSpa_useSoap.png";
constexpr const char* kUseShower = "HSpa_useShower.png";
constexpr const char* kUseTowel = "HSpa_useTowel.png";
constexpr const char* kUseMaskBrush = "HSpa_useMaskBrush.png";
constexpr const char* kUsePolisher = "HSpa_useNailPolisher.png";
// "HSpa_useNailCutter_1.png" and "HSpa_useNailCutter2.png" are part of the game's design and
// must stay as they are.
constexpr const char* kUseCutterOpen = "HSpa_useNailCutter_1.png"; // "_1", its second frame no "_"
constexpr const char* kUseCutterClosed = "HSpa_useNailCutter2.png";
inline constexpr std::array kFiles{
    kBackground,  kWater,         kHand,         kHandShadow,  kHandDirt,      kMask,
    kCream,       kBubble,        kDrop,         kRoundHint,   kHandHint,      kBrush,
    kBottomPanel, kNextButton,    kPanelTube,    kPanelSoap,   kSoapDish,      kPanelShower,
    kPanelTowel,  kPanelPolisher, kPanelCutter,  kMaskBowl,    kUseTube,       kUseSoap,
    kUseShower,   kUseTowel,      kUseMaskBrush, kUsePolisher, kUseCutterOpen, kUseCutterClosed};
} // namespace spa

namespace settings {
constexpr const char* kGear = "setting_Setting.png";
constexpr const char* kHome = "setting_Home.png";
constexpr const char* kSoundOn = "setting_SoundON.png";
constexpr const char* kSoundOff = "setting_SoundOFF.png";
constexpr const char* kPhoto = "setting_Photo.png";
constexpr const char* kMore = "setting_More.png";
inline constexpr std::array kFiles{kGear, kHome, kSoundOn, kSoundOff, kPhoto, kMore};
} // namespace settings

namespace decor {
// The categories of the panels, in panel order: the picture number k of their thumbnails
// (kCategoryThumb, kItemThumbs) and their item count.
struct Category {
    int k;
    int items;
};
constexpr std::array<Category, 5> kCategories{{
    {1, 11}, // background
    {2, 5},  // nail shape
    {3, 10}, // single overlay
    {4, 10}, // whole-hand nail art
    {6, 12}, // free decorations
}};
constexpr int kNailShapes = kCategories[1].items;

constexpr Family kBackgrounds{"MV_UseItem_1_%d.jpg", kCategories[0].items};
constexpr const char* kMat = "MV_Mat.png";
constexpr const char* kHand = "MV_Leg.png";
constexpr Family kNailSets{"Nail_%d.png", kNailShapes};
constexpr Family kNailSetTops{"NailUp_%d.png", kNailShapes};
constexpr Family kOverlays{"MV_UseItem_3_%d.png", kCategories[2].items};
constexpr Family kNailArts{"MV_UseItem_4_%d.png", kCategories[3].items};
constexpr Family kDecorations{"MV_UseItem_6_%d.png", kCategories[4].items};
constexpr const char* kCategoryThumb = "MV_MainThumb_%d.png"; // category k
constexpr const char* kItemThumbs = "MV_ThumbItem_%d_%d.png"; // category k, then item
// "btnTapHear.png" and "AdPatiyu.png" are part of the game's design and must stay as they are.
constexpr const char* kTapHint = "btnTapHear.png";
constexpr const char* kAdStrip = "AdPatiyu.png";
constexpr const char* kPanelStrip = "ZV_panel_1.png"; // the zoom editor's too
constexpr const char* kItemPanel = "ZV_panel_2.png";  // the zoom editor's too
constexpr const char* kArrowBig = "ZV_NextPrev1.png"; // the zoom editor's too
constexpr const char* kArrowSmall = "ZV_NextPrev2.png";
constexpr Family kFrames{"Frame_%d.png", 3}; // the photo's frames, all of one size
inline constexpr std::array kFiles{kMat,        kHand,      kTapHint,  kAdStrip,
                                   kPanelStrip, kItemPanel, kArrowBig, kArrowSmall};
} // namespace decor

namespace editor {
constexpr const char* kBackground = "ZV_background.png";
constexpr const char* kPillow = "ZV_pillow.png";
constexpr const char* kFinger = "ZV_Finger.png";
constexpr Family kNails{"ZV_Nails_%d_1.png", decor::kNailShapes};
constexpr Family kNailGlosses{"ZV_Nails_%d_2.png", decor::kNailShapes};
// The items of the six categories (colours, fine colours, patterns, three sticker sets).
constexpr Family2 kItemPictures{"UseItem_%d_%d.png", 6, 20};
constexpr int kPatternCategory = 3;                           // its items have thumbnails
constexpr const char* kPatternThumbs = "ThumbItem_%d_%d.png"; // kPatternCategory, then item
constexpr const char* kCategoryIcons = "ZV_MainPanel_%d.png"; // category 1 to kItemPictures.countA
constexpr const char* kPanelButton = "ZV_button_2.png";
constexpr const char* kCloseEditor = "btnLeg.png";
constexpr const char* kApplyAll = "btnApplyAll.png";
constexpr const char* kUndo = "btnUndo.png";
constexpr const char* kRedo = "btnRedo.png";
// The selected sticker's panel and its entries.
constexpr const char* kStickerPanel = "Item_panel.png";
constexpr const char* kStickerPinned = "Item_panel_lock_0.png";
constexpr const char* kStickerUnpinned = "Item_panel_lock_1.png";
// The "rotat" names are part of the game's design and must stay as they are.
constexpr const char* kStickerRotateRight = "Item_panel_rotat_right.png";
constexpr const char* kStickerGrow = "Item_panel_plus.png";
constexpr const char* kStickerThumbnail = "Item_panel_button.png";
constexpr const char* kStickerShrink = "Item_panel_minus.png";
constexpr const char* kStickerRotateLeft = "Item_panel_rotat_left.png";
constexpr const char* kStickerDelete = "Item_panel_delete.png";
inline constexpr std::array kFiles{kBackground,
                                   kPillow,
                                   kFinger,
                                   kPanelButton,
                                   kCloseEditor,
                                   kApplyAll,
                                   kStickerPanel,
                                   kStickerPinned,
                                   kStickerUnpinned,
                                   kStickerRotateRight,
                                   kStickerGrow,
                                   kStickerThumbnail,
                                   kStickerShrink,
                                   kStickerRotateLeft,
                                   kStickerDelete,
                                   kUndo,
                                   kRedo};
} // namespace editor

namespace popups {
constexpr const char* kFrame = "Popup.png";
constexpr const char* kYes = "Popup_Yes.png";
constexpr const char* kNo = "Popup_No.png";
constexpr const char* kExitFrame = "Exit_Popup.png";
constexpr const char* kExitYes = "Exit_Popup_Yes.png";
constexpr const char* kExitNo = "Exit_Popup_No.png";
inline constexpr std::array kFiles{kFrame, kYes, kNo, kExitFrame, kExitYes, kExitNo};
} // namespace popups

namespace particles {
constexpr const char* kSparkles = "cloth_stars.plist";
constexpr const char* kBigBurst = "PhaseCompleteParticle.plist";
constexpr const char* kShower = "showerParticles.plist";
// Named inside the descriptions, not by the game.
constexpr const char* kStarTexture = "particle_star.png";
constexpr const char* kDropTexture = "particle_drop.png";
inline constexpr std::array kFiles{kSparkles, kBigBurst, kShower, kStarTexture, kDropTexture};
} // namespace particles

// The sound names, "Finsish" and the spaces included, are part of the game's design and must stay
// as they are.
namespace sounds {
constexpr const char* kButton = "pimple blast.mp3";
constexpr const char* kItem = "sub panel button select.mp3";
constexpr const char* kSparkle = "Sparkle.mp3";
constexpr const char* kBigParticle = "View Complete Particle.mp3";
constexpr const char* kTitle = "Finsish sound.mp3";
constexpr const char* kPlayButton = "main button select sound.mp3";
constexpr const char* kTitleMusic = "main screen sound.mp3";
constexpr const char* kPlayMusic = "background sound.mp3"; // the spa's and the decoration view's
inline constexpr std::array kFiles{kButton, kItem,       kSparkle,    kBigParticle,
                                   kTitle,  kPlayButton, kTitleMusic, kPlayMusic};
} // namespace sounds

namespace fonts {
constexpr const char* kFont = "COOPBL.ttf";
constexpr const char* kFontLicence = "COOPBL-LICENSE.txt"; // ships beside the font; never loaded
inline constexpr std::array kFiles{kFont, kFontLicence};
} // namespace fonts

} // namespace assets
