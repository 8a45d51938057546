// The asset pack's name table: every file the game loads, by its exact name, with the kind of
// file and, for pictures, the size the geometry gives it. Header only, so that tests (ours and
// the game's) can list the expected files without linking the generator.
#pragma once

#include "tools/assetgen/geometry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace assetgen {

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
    StickerPanel,
    StickerEntry,
    // popups
    Popup,
    PopupButton,
    ExitPopup,
    ExitPopupButton,
    // particles, sounds, font
    ParticleStar,
    ParticleDrop,
    ParticleFile,
    Sound,
    Font,
    FontLicence,
};

struct Asset {
    std::string name;
    Kind kind = Kind::Png;
    Art art = Art::Splash;
    int a = 0, b = 0; // family numbers (1-based as in the file names), or a variant
    geo::Size size{}; // pictures only
};

// Item counts of the decoration view's categories, by picture number k (1, 2, 3, 4, 6).
struct DecorCategory {
    int k;
    int items;
};
constexpr std::array<DecorCategory, 5> kDecorCategories{
    {{1, 11}, {2, 5}, {3, 10}, {4, 10}, {6, 12}}};
constexpr int kEditorCategories = 6, kEditorItems = 20, kFrames = 3;

// Sticker panel entries: picture names in panel order, then the two lock states.
constexpr std::array<const char*, 8> kStickerEntryNames{
    "Item_panel_lock_1.png", "Item_panel_rotat_right.png", "Item_panel_plus.png",
    "Item_panel_button.png", "Item_panel_minus.png",       "Item_panel_rotat_left.png",
    "Item_panel_delete.png", "Item_panel_lock_0.png"};

// The 8 sounds; Asset::a is the index.
constexpr std::array<const char*, 8> kSoundNames{
    "pimple blast.mp3",           "sub panel button select.mp3", "Sparkle.mp3",
    "View Complete Particle.mp3", "Finsish sound.mp3",           "main button select sound.mp3",
    "main screen sound.mp3",      "background sound.mp3"};

// Particle descriptions; Asset::a is the index. The big burst embeds its texture.
constexpr std::array<const char*, 3> kParticleNames{
    "cloth_stars.plist", "PhaseCompleteParticle.plist", "showerParticles.plist"};
constexpr const char* kStarTexture = "particle_star.png";
constexpr const char* kDropTexture = "particle_drop.png";
constexpr const char* kEmbeddedTextureName = "PhaseCompleteParticle.png"; // not a file
constexpr geo::Size kParticleTexture{32, 32};

constexpr const char* kFontName = "COOPBL.ttf";
constexpr const char* kFontLicenceName = "COOPBL-LICENSE.txt";

inline std::string formatName(const char* format, int a, int b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Every file of the pack, in generation order.
inline std::vector<Asset> assetTable() {
    using namespace geo;
    std::vector<Asset> t;
    auto png = [&t](std::string name, Art art, Size size, int a = 0, int b = 0) {
        t.push_back({std::move(name), Kind::Png, art, a, b, size});
    };

    png("splash-screen.png", Art::Splash, kScreen);
    png("MS_BG.png", Art::TitleBackground, kScreen);
    png("MS_leg.png", Art::TitleHands, kTitleHands);
    png("MS_Title.png", Art::Title, kTitle);
    png("MS_playButton.png", Art::PlayButton, kPlayButton);

    png("HSpa_BG.png", Art::SpaBackground, kScreen);
    png("HSpa_BG_water.png", Art::SpaWater, kSpaWater);
    png("HSpa_hand.png", Art::SpaHand, kSpaHand);
    png("HSpa_handShadow.png", Art::SpaHandShadow, kSpaHand);
    png("HSpa_handDirt.png", Art::SpaHandDirt, kSpaHand);
    png("HSpa_Mask.png", Art::SpaMask, kSpaHand);
    for (int f = 1; f <= 5; ++f)
        for (int k = 1; k <= 3; ++k)
            png(formatName("HSpa_Nail_%d_%d.png", f, k), Art::SpaNail, kSpaNailLayer, f, k);
    png("HSpa_TubeCream.png", Art::Cream, kSpaCream);
    png("BubblePink.png", Art::Bubble, kBubble);
    png("Drop.png", Art::Drop, kDrop);
    png("RoundHint.png", Art::RoundHint, kRoundHint);
    png("HandHint.png", Art::HandHint, kHandHint);
    png("brush.png", Art::Brush, kBrush);
    png("bottom_panel.png", Art::BottomPanel, kBottomPanel);
    png("setting_Next.png", Art::NextButton, kNextButton);
    png("HSpa_panelTube.png", Art::PanelTube, kPanelIcon);
    png("HSpa_panelSoapUp.png", Art::PanelSoap, kPanelIcon);
    png("HSpa_panelSoapDown.png", Art::SoapDish, kSoapDish);
    png("HSpa_panelShower.png", Art::PanelShower, kPanelIcon);
    png("HSpa_panelTowel.png", Art::PanelTowel, kPanelIcon);
    png("HSpa_panelNailPolisher.png", Art::PanelPolisher, kPanelIcon);
    png("HSpa_panelNailCutter.png", Art::PanelCutter, kPanelIcon);
    png("HSpa_panelMask.png", Art::MaskBowl, kMaskBowl);
    png("HSpa_useTube.png", Art::UseTube, kUseTube);
    png("HSpa_useSoap.png", Art::UseSoap, kUseSoap);
    png("HSpa_useShower.png", Art::UseShower, kUseShower);
    png("HSpa_useTowel.png", Art::UseTowel, kUseTowel);
    png("HSpa_useMaskBrush.png", Art::UseMaskBrush, kUseMaskBrush);
    png("HSpa_useNailPolisher.png", Art::UsePolisher, kUsePolisher);
    png("HSpa_useNailCutter_1.png", Art::UseCutterOpen, kUseCutter);
    png("HSpa_useNailCutter2.png", Art::UseCutterClosed, kUseCutter);

    png("setting_Setting.png", Art::SettingGear, kSettingButton);
    png("setting_Home.png", Art::SettingHome, kSettingButton);
    png("setting_SoundON.png", Art::SettingSoundOn, kSettingButton);
    png("setting_SoundOFF.png", Art::SettingSoundOff, kSettingButton);
    png("setting_Photo.png", Art::SettingPhoto, kSettingButton);
    png("setting_More.png", Art::SettingMore, kSettingButton);

    for (int j = 1; j <= kDecorCategories[0].items; ++j)
        t.push_back(
            {formatName("MV_UseItem_1_%d.jpg", j), Kind::Jpg, Art::DecorBackground, j, 0, kScreen});
    png("MV_Mat.png", Art::Mat, kMat);
    png("MV_Leg.png", Art::DecorHand, kDecorHand);
    for (int s = 1; s <= kNailShapes; ++s) {
        png(formatName("Nail_%d.png", s), Art::NailSet, kDecorNailSet, s);
        png(formatName("NailUp_%d.png", s), Art::NailSetTop, kDecorNailSet, s);
    }
    for (int j = 1; j <= kDecorCategories[2].items; ++j)
        png(formatName("MV_UseItem_3_%d.png", j), Art::Overlay3, kOverlay3, j);
    for (int j = 1; j <= kDecorCategories[3].items; ++j)
        png(formatName("MV_UseItem_4_%d.png", j), Art::NailArt, kDecorNailSet, j);
    for (int j = 1; j <= kDecorCategories[4].items; ++j)
        png(formatName("MV_UseItem_6_%d.png", j), Art::Decoration, kDecoration, j);
    for (const DecorCategory& c : kDecorCategories) {
        png(formatName("MV_MainThumb_%d.png", c.k), Art::CategoryThumb, kPanelButton, c.k);
        for (int j = 1; j <= c.items; ++j)
            png(formatName("MV_ThumbItem_%d_%d.png", c.k, j), Art::ItemThumb, kPanelButton, c.k, j);
    }
    png("btnTapHear.png", Art::TapHint, kTapHint);
    png("AdPatiyu.png", Art::AdStrip, kAdStrip);
    png("ZV_panel_1.png", Art::PanelStrip, kPanelStrip);
    png("ZV_panel_2.png", Art::ItemPanel, kItemPanel);
    png("ZV_NextPrev1.png", Art::ArrowBig, kArrowBig);
    png("ZV_NextPrev2.png", Art::ArrowSmall, kArrowSmall);
    for (int f = 1; f <= kFrames; ++f) png(formatName("Frame_%d.png", f), Art::Frame, kFrame, f);

    png("ZV_background.png", Art::EditorBackground, kScreen);
    png("ZV_pillow.png", Art::Pillow, kPillow);
    png("ZV_Finger.png", Art::EditorFinger, kEditorFinger);
    for (int s = 1; s <= kNailShapes; ++s) {
        png(formatName("ZV_Nails_%d_1.png", s), Art::EditorNail, kEditorNail, s);
        png(formatName("ZV_Nails_%d_2.png", s), Art::EditorNailGloss, kEditorNail, s);
    }
    for (int c = 1; c <= kEditorCategories; ++c) {
        const Art art = c == 1   ? Art::Swatch
                        : c == 2 ? Art::FineSwatch
                        : c == 3 ? Art::Pattern
                                 : Art::Sticker;
        const Size size = c <= 2   ? kSwatch
                          : c == 3 ? kEditorNail
                          : c == 6 ? kStickerCute
                                   : kSticker;
        for (int j = 1; j <= kEditorItems; ++j)
            png(formatName("UseItem_%d_%d.png", c, j), art, size, c, j);
        png(formatName("ZV_MainPanel_%d.png", c), Art::CategoryIcon, kCategoryIcon, c);
    }
    for (int j = 1; j <= kEditorItems; ++j)
        png(formatName("ThumbItem_%d_%d.png", 3, j), Art::PatternThumb, kPatternThumb, 3, j);
    png("ZV_button_2.png", Art::PanelButton, kPanelButton);
    png("btnLeg.png", Art::CloseEditor, kCornerButton);
    png("btnApplyAll.png", Art::ApplyAll, kCornerButton);
    png("Item_panel.png", Art::StickerPanel, kStickerPanel);
    for (int e = 0; e < int(kStickerEntryNames.size()); ++e)
        png(kStickerEntryNames[e], Art::StickerEntry, kStickerPanelEntry, e);

    png("Popup.png", Art::Popup, kPopup);
    png("Popup_Yes.png", Art::PopupButton, kPopupButton, 1);
    png("Popup_No.png", Art::PopupButton, kPopupButton, 0);
    png("Exit_Popup.png", Art::ExitPopup, kExitPopup);
    png("Exit_Popup_Yes.png", Art::ExitPopupButton, kExitPopupButton, 1);
    png("Exit_Popup_No.png", Art::ExitPopupButton, kExitPopupButton, 0);

    png(kStarTexture, Art::ParticleStar, kParticleTexture);
    png(kDropTexture, Art::ParticleDrop, kParticleTexture);
    for (int i = 0; i < int(kParticleNames.size()); ++i)
        t.push_back({kParticleNames[i], Kind::Plist, Art::ParticleFile, i});
    for (int i = 0; i < int(kSoundNames.size()); ++i)
        t.push_back({kSoundNames[i], Kind::Mp3, Art::Sound, i});
    t.push_back({kFontName, Kind::Font, Art::Font});
    t.push_back({kFontLicenceName, Kind::Text, Art::FontLicence});
    return t;
}

} // namespace assetgen
