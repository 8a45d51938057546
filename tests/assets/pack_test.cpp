// The generated asset pack: every name of the game's asset catalogue is there, pictures decode at
// the sizes of the geometry, sounds are MP3 streams, particle descriptions parse, runs are
// reproducible.
#include "engine/image.h"
#include "engine/particles.h"
#include "game/app/asset_catalog.h"
#include "tools/assetgen/asset_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace assetgen;

// The tests compare three things that must agree: the names the game's catalogue yields, the
// generator's own asset table, and the files lying under this directory. The first two tests match
// names, using catalogueNames; the middle ones walk the table or fixed name lists and open each
// file's content through readAll. Only the last test runs the generator itself; the others read a
// pack that must already be built.
const std::string kPack = NAILSPA_ASSET_DIR;

// A file that cannot be opened gives an empty vector, not an error, so callers assert a minimum
// size before they index into the bytes. Binary mode keeps the bytes unchanged on every platform.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name of the catalogue the game loads from: its single files and every member of its
// numbered families.
std::vector<std::string> catalogueNames() {
    using namespace assets;
    std::vector<std::string> names;
    // Generic, because the kFiles lists need not share one type; begin and end are enough.
    auto add = [&names](const auto& files) {
        names.insert(names.end(), files.begin(), files.end());
    };
    add(splash::kFiles);
    add(title::kFiles);
    add(spa::kFiles);
    add(settings::kFiles);
    add(decor::kFiles);
    add(editor::kFiles);
    add(popups::kFiles);
    add(particles::kFiles);
    add(sounds::kFiles);
    add(fonts::kFiles);
    // Numbering in file names starts at 1, so a family with count 3 yields 1, 2 and 3.
    for (const Family& f : {decor::kBackgrounds, decor::kNailSets, decor::kNailSetTops,
                            decor::kOverlays, decor::kNailArts, decor::kDecorations, decor::kFrames,
                            editor::kNails, editor::kNailGlosses})
        for (int a = 1; a <= f.count; ++a) names.push_back(formatName(f.format, a));
    // Both numbers run from 1, which gives countA times countB names for each family.
    for (const Family2& f : {spa::kNailLayers, editor::kItemPictures})
        for (int a = 1; a <= f.countA; ++a)
            for (int b = 1; b <= f.countB; ++b) names.push_back(formatName(f.format, a, b));
    // Icons carry no count of their own: there is one for each first number of the item pictures.
    for (int c = 1; c <= editor::kItemPictures.countA; ++c)
        names.push_back(formatName(editor::kCategoryIcons, c));
    // Here the first number is fixed to the pattern category and only the second one runs.
    for (int j = 1; j <= editor::kItemPictures.countB; ++j)
        names.push_back(formatName(editor::kPatternThumbs, editor::kPatternCategory, j));
    // Item counts differ by category. One with 5 items adds 6 names: its own thumb and one for
    // each item.
    for (const decor::Category& c : decor::kCategories) {
        names.push_back(formatName(decor::kCategoryThumb, c.k));
        for (int j = 1; j <= c.items; ++j) names.push_back(formatName(decor::kItemThumbs, c.k, j));
    }
    // Duplicates are left in, since a later test looks for them.
    return names;
}

TEST(AssetPack, HoldsEveryNameTheGameLoadsAndEveryTableEntry) {
    for (const std::string& name : catalogueNames())
        EXPECT_TRUE(fs::is_regular_file(kPack + "/" + name)) << name;
    // The table is walked apart from the catalogue, so a file is still reported by name when the
    // two lists differ.
    for (const Asset& a : assetTable())
        EXPECT_TRUE(fs::is_regular_file(kPack + "/" + a.name)) << a.name;
    // This file_size overload throws when the file is missing, which also fails the test.
    EXPECT_GT(fs::file_size(kPack + "/" + assets::fonts::kFontLicence), 1000u);
}

TEST(AssetPack, TheGeneratorDrawsEachCatalogueNameOnce) {
    std::vector<std::string> drawn, listed = catalogueNames();
    for (const Asset& a : assetTable()) drawn.push_back(a.name);
    // Sorting makes the comparison independent of order, and adjacent_find sees only neighbouring
    // duplicates. With no name listed twice, equality also means that none is drawn twice.
    std::sort(drawn.begin(), drawn.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end())
        << "a name is in the catalogue twice";
    EXPECT_EQ(drawn, listed);
}

TEST(AssetPack, PicturesDecodeAtTheirGeometrySize) {
    int pictures = 0;
    for (const Asset& a : assetTable()) {
        if (a.kind != Kind::Png && a.kind != Kind::Jpg) continue;
        const std::vector<uint8_t> data = readAll(kPack + "/" + a.name);
        // Must come before the signature bytes are read; a missing file has size 0 and stops here.
        ASSERT_GE(data.size(), 8u) << a.name;
        // A JPEG starts with FF D8; a PNG has the letters P and N at offsets 1 and 2. The decoder
        // is not told which format to expect, so the match with the table's kind is checked here.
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
    // Keeps the test from passing when the loop has skipped nearly everything.
    EXPECT_GT(pictures, 300);
}

TEST(AssetPack, BackgroundsHaveTheTallDesignSize) {
    const assets::Family& backgrounds = assets::decor::kBackgrounds;
    // The numbered family is sampled at its first and last member.
    for (const std::string& name :
         {std::string(assets::spa::kBackground), std::string(assets::title::kBackground),
          std::string(assets::editor::kBackground), std::string(assets::splash::kPicture),
          formatName(backgrounds.format, 1), formatName(backgrounds.format, backgrounds.count)}) {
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
        // An MPEG frame opens with eleven set bits: FF, then the top three bits of the next byte,
        // hence the mask E0. A file that begins with an ID3 tag would fail.
        EXPECT_EQ(data[0], 0xFF) << kSoundNames[i] << " does not start with an MPEG frame";
        EXPECT_EQ(data[1] & 0xE0, 0xE0) << kSoundNames[i];
        // 64 kbit/s constant rate: 8000 bytes a second
        const double seconds = data.size() / 8000.0;
        // The order of kSoundNames matters: entries from index 6 on must last between 3 and 15
        // seconds, which is 24000 to 120000 bytes, and the earlier ones must stay under 20000
        // bytes.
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
        // A description either embeds its texture or names a picture file, which must then lie in
        // the pack.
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
    const auto b = readAll(kPack + "/" + assets::particles::kBigBurst),
               s = readAll(kPack + "/" + assets::particles::kShower);
    ASSERT_TRUE(engine::parseParticleConfig(b.data(), b.size(), burst, error));
    ASSERT_TRUE(engine::parseParticleConfig(s.data(), s.size(), shower, error));
    EXPECT_FALSE(burst.textureData.empty());
    EXPECT_LT(shower.duration, 0);
}

TEST(AssetPack, FontIsACopyOfATrueTypeFont) {
    const std::vector<uint8_t> font = readAll(kPack + "/" + assets::fonts::kFont);
    EXPECT_EQ(font, readAll(NAILSPA_ASSET_FONT));
    ASSERT_GE(font.size(), 4u);
    // 00 01 00 00 is the version tag of a font with TrueType outlines; an OpenType font with CFF
    // outlines starts with OTTO instead.
    EXPECT_EQ(font[0] == 0 && font[1] == 1 && font[2] == 0 && font[3] == 0, true);
    EXPECT_EQ(readAll(kPack + "/" + assets::fonts::kFontLicence),
              readAll(NAILSPA_ASSET_FONT_LICENCE));
}

TEST(AssetPack, GeneratorRunsGiveTheSameBytes) {
    // The process id keeps test runs at the same time out of each other's directory. It is not
    // created here, so the generator has to do that.
    const fs::path dir =
        fs::temp_directory_path() / ("nailspa_assetgen_" + std::to_string(::getpid()));
    using namespace assets;
    const std::string names[] = {formatName(decor::kNailSets.format, 3),
                                 formatName(decor::kBackgrounds.format, 4),
                                 sounds::kSparkle,
                                 particles::kBigBurst,
                                 formatName(editor::kItemPictures.format, 5, 7),
                                 spa::kHand};
    // Paths are quoted so that spaces in them survive the shell.
    std::string cmd = std::string("\"") + NAILSPA_ASSETGEN + "\" --out \"" + dir.string() +
                      "\" --font \"" + NAILSPA_ASSET_FONT + "\" --font-licence \"" +
                      NAILSPA_ASSET_FONT_LICENCE + "\"";
    for (const std::string& n : names) cmd += " --only \"" + n + "\"";
    // Only standard output is discarded; error messages still reach the test log.
    ASSERT_EQ(std::system((cmd + " > /dev/null").c_str()), 0);
    // The reference is the built pack, so this compares two separate runs of the generator.
    for (const std::string& n : names)
        EXPECT_EQ(readAll((dir / n).string()), readAll(kPack + "/" + n)) << n;
    // A mismatch above does not return early, so the directory is removed then too.
    fs::remove_all(dir);
}

} // namespace
