// The generated asset pack: every name the game formats is there, pictures decode at the sizes
// of the geometry, sounds are MP3 streams, particle descriptions parse, runs are reproducible.
#include "engine/image.h"
#include "engine/particles.h"
#include "tools/assetgen/asset_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace assetgen;

const std::string kPack = NAILSPA_ASSET_DIR;

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names the game formats, with the ranges it formats them over.
struct Family {
    const char* format;
    int aFrom, aTo, bFrom, bTo; // b range unused when the format has one number
};
std::vector<std::string> gameNames() {
    const Family families[] = {
        {"HSpa_Nail_%d_%d.png", 1, 5, 1, 3},     {"Nail_%d.png", 1, 5, 0, 0},
        {"NailUp_%d.png", 1, 5, 0, 0},           {"ZV_Nails_%d_1.png", 1, 5, 0, 0},
        {"ZV_Nails_%d_2.png", 1, 5, 0, 0},       {"Frame_%d.png", 1, 3, 0, 0},
        {"MV_UseItem_1_%d.jpg", 1, 11, 0, 0},    {"MV_UseItem_3_%d.png", 1, 10, 0, 0},
        {"MV_UseItem_4_%d.png", 1, 10, 0, 0},    {"MV_UseItem_6_%d.png", 1, 12, 0, 0},
        {"UseItem_%d_%d.png", 1, 6, 1, 20},      {"ThumbItem_%d_%d.png", 3, 3, 1, 20},
        {"ZV_MainPanel_%d.png", 1, 6, 0, 0},     {"MV_ThumbItem_%d_%d.png", 1, 1, 1, 11},
        {"MV_ThumbItem_%d_%d.png", 2, 2, 1, 5},  {"MV_ThumbItem_%d_%d.png", 3, 3, 1, 10},
        {"MV_ThumbItem_%d_%d.png", 4, 4, 1, 10}, {"MV_ThumbItem_%d_%d.png", 6, 6, 1, 12},
    };
    std::vector<std::string> names;
    for (const Family& f : families)
        for (int a = f.aFrom; a <= f.aTo; ++a)
            for (int b = f.bFrom; b <= f.bTo; ++b) names.push_back(formatName(f.format, a, b));
    for (int k : {1, 2, 3, 4, 6}) names.push_back(formatName("MV_MainThumb_%d.png", k));
    const char* single[] = {"splash-screen.png",
                            "MS_BG.png",
                            "MS_leg.png",
                            "MS_Title.png",
                            "MS_playButton.png",
                            "HSpa_BG.png",
                            "HSpa_BG_water.png",
                            "HSpa_hand.png",
                            "HSpa_handShadow.png",
                            "HSpa_handDirt.png",
                            "HSpa_Mask.png",
                            "HSpa_TubeCream.png",
                            "BubblePink.png",
                            "Drop.png",
                            "RoundHint.png",
                            "HandHint.png",
                            "brush.png",
                            "bottom_panel.png",
                            "setting_Next.png",
                            "HSpa_panelTube.png",
                            "HSpa_panelSoapUp.png",
                            "HSpa_panelSoapDown.png",
                            "HSpa_panelShower.png",
                            "HSpa_panelTowel.png",
                            "HSpa_panelNailPolisher.png",
                            "HSpa_panelNailCutter.png",
                            "HSpa_panelMask.png",
                            "HSpa_useTube.png",
                            "HSpa_useSoap.png",
                            "HSpa_useShower.png",
                            "HSpa_useTowel.png",
                            "HSpa_useMaskBrush.png",
                            "HSpa_useNailPolisher.png",
                            "HSpa_useNailCutter_1.png",
                            "HSpa_useNailCutter2.png",
                            "setting_Setting.png",
                            "setting_Home.png",
                            "setting_SoundON.png",
                            "setting_SoundOFF.png",
                            "setting_Photo.png",
                            "setting_More.png",
                            "MV_Mat.png",
                            "MV_Leg.png",
                            "btnTapHear.png",
                            "AdPatiyu.png",
                            "ZV_panel_1.png",
                            "ZV_panel_2.png",
                            "ZV_NextPrev1.png",
                            "ZV_NextPrev2.png",
                            "ZV_background.png",
                            "ZV_pillow.png",
                            "ZV_Finger.png",
                            "ZV_button_2.png",
                            "btnLeg.png",
                            "btnApplyAll.png",
                            "Item_panel.png",
                            "Item_panel_lock_0.png",
                            "Item_panel_lock_1.png",
                            "Item_panel_rotat_right.png",
                            "Item_panel_plus.png",
                            "Item_panel_button.png",
                            "Item_panel_minus.png",
                            "Item_panel_rotat_left.png",
                            "Item_panel_delete.png",
                            "Popup.png",
                            "Popup_Yes.png",
                            "Popup_No.png",
                            "Exit_Popup.png",
                            "Exit_Popup_Yes.png",
                            "Exit_Popup_No.png",
                            "pimple blast.mp3",
                            "sub panel button select.mp3",
                            "Sparkle.mp3",
                            "View Complete Particle.mp3",
                            "Finsish sound.mp3",
                            "main button select sound.mp3",
                            "main screen sound.mp3",
                            "background sound.mp3",
                            "cloth_stars.plist",
                            "PhaseCompleteParticle.plist",
                            "showerParticles.plist",
                            "COOPBL.ttf"};
    names.insert(names.end(), std::begin(single), std::end(single));
    return names;
}

TEST(AssetPack, HoldsEveryNameTheGameLoadsAndEveryTableEntry) {
    for (const std::string& name : gameNames())
        EXPECT_TRUE(fs::is_regular_file(kPack + "/" + name)) << name;
    for (const Asset& a : assetTable())
        EXPECT_TRUE(fs::is_regular_file(kPack + "/" + a.name)) << a.name;
    EXPECT_GT(fs::file_size(kPack + "/" + kFontLicenceName), 1000u);
}

TEST(AssetPack, PicturesDecodeAtTheirGeometrySize) {
    int pictures = 0;
    for (const Asset& a : assetTable()) {
        if (a.kind != Kind::Png && a.kind != Kind::Jpg) continue;
        const std::vector<uint8_t> data = readAll(kPack + "/" + a.name);
        ASSERT_GE(data.size(), 8u) << a.name;
        const bool jpeg = data[0] == 0xFF && data[1] == 0xD8,
                   png = data[1] == 'P' && data[2] == 'N';
        EXPECT_TRUE(a.kind == Kind::Jpg ? jpeg : png) << a.name << " is not in its format";
        engine::Image img;
        std::string error;
        ASSERT_TRUE(engine::decodeImage(data.data(), data.size(), img, error))
            << a.name << ": " << error;
        EXPECT_EQ(img.width, a.size.w) << a.name;
        EXPECT_EQ(img.height, a.size.h) << a.name;
        ++pictures;
    }
    EXPECT_GT(pictures, 300);
}

TEST(AssetPack, BackgroundsHaveTheTallDesignSize) {
    for (const char* name : {"HSpa_BG.png", "MS_BG.png", "ZV_background.png", "splash-screen.png",
                             "MV_UseItem_1_1.jpg", "MV_UseItem_1_11.jpg"}) {
        const std::vector<uint8_t> data = readAll(kPack + "/" + name);
        engine::Image img;
        std::string error;
        ASSERT_TRUE(engine::decodeImage(data.data(), data.size(), img, error)) << name;
        EXPECT_EQ(img.width, 768) << name;
        EXPECT_EQ(img.height, 1024) << name;
    }
}

TEST(AssetPack, SoundsAreShortMp3StreamsAndTheMusicLoops) {
    for (int i = 0; i < int(kSoundNames.size()); ++i) {
        const std::vector<uint8_t> data = readAll(kPack + "/" + kSoundNames[i]);
        ASSERT_GT(data.size(), 500u) << kSoundNames[i];
        EXPECT_EQ(data[0], 0xFF) << kSoundNames[i] << " does not start with an MPEG frame";
        EXPECT_EQ(data[1] & 0xE0, 0xE0) << kSoundNames[i];
        // 64 kbit/s constant rate: 8000 bytes a second
        const double seconds = data.size() / 8000.0;
        if (i >= 6)
            EXPECT_TRUE(seconds > 3 && seconds < 15) << kSoundNames[i] << " " << seconds;
        else
            EXPECT_LT(seconds, 2.5) << kSoundNames[i];
    }
}

TEST(AssetPack, ParticleDescriptionsParseAndFindTheirTextures) {
    for (int i = 0; i < int(kParticleNames.size()); ++i) {
        const std::vector<uint8_t> data = readAll(kPack + "/" + kParticleNames[i]);
        engine::ParticleConfig c;
        std::string error;
        ASSERT_TRUE(engine::parseParticleConfig(data.data(), data.size(), c, error))
            << kParticleNames[i] << ": " << error;
        EXPECT_GT(c.maxParticles, 0);
        EXPECT_GT(c.life, 0);
        if (c.textureData.empty()) {
            EXPECT_TRUE(fs::is_regular_file(kPack + "/" + c.textureFileName)) << c.textureFileName;
        } else {
            engine::Image img;
            ASSERT_TRUE(engine::decodeImage(c.textureData.data(), c.textureData.size(), img, error))
                << error;
            EXPECT_EQ(img.width, kParticleTexture.w);
        }
    }
    // the big burst carries its texture inside; the shower runs until stopped
    engine::ParticleConfig burst, shower;
    std::string error;
    const auto b = readAll(kPack + "/PhaseCompleteParticle.plist"),
               s = readAll(kPack + "/showerParticles.plist");
    ASSERT_TRUE(engine::parseParticleConfig(b.data(), b.size(), burst, error));
    ASSERT_TRUE(engine::parseParticleConfig(s.data(), s.size(), shower, error));
    EXPECT_FALSE(burst.textureData.empty());
    EXPECT_LT(shower.duration, 0);
}

TEST(AssetPack, FontIsACopyOfATrueTypeFont) {
    const std::vector<uint8_t> font = readAll(kPack + "/" + kFontName);
    EXPECT_EQ(font, readAll(NAILSPA_ASSET_FONT));
    ASSERT_GE(font.size(), 4u);
    EXPECT_EQ(font[0] == 0 && font[1] == 1 && font[2] == 0 && font[3] == 0, true);
    EXPECT_EQ(readAll(kPack + "/" + kFontLicenceName), readAll(NAILSPA_ASSET_FONT_LICENCE));
}

TEST(AssetPack, GeneratorRunsGiveTheSameBytes) {
    const fs::path dir =
        fs::temp_directory_path() / ("nailspa_assetgen_" + std::to_string(::getpid()));
    const char* names[] = {"Nail_3.png",      "MV_UseItem_1_4.jpg",
                           "Sparkle.mp3",     "PhaseCompleteParticle.plist",
                           "UseItem_5_7.png", "HSpa_hand.png"};
    std::string cmd = std::string("\"") + NAILSPA_ASSETGEN + "\" --out \"" + dir.string() +
                      "\" --font \"" + NAILSPA_ASSET_FONT + "\" --font-licence \"" +
                      NAILSPA_ASSET_FONT_LICENCE + "\"";
    for (const char* n : names) cmd += std::string(" --only \"") + n + "\"";
    ASSERT_EQ(std::system((cmd + " > /dev/null").c_str()), 0);
    for (const char* n : names)
        EXPECT_EQ(readAll((dir / n).string()), readAll(kPack + "/" + n)) << n;
    fs::remove_all(dir);
}

} // namespace
