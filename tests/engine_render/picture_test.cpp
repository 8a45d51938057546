// Picture files: decoding every kind, saving and reloading, the texture cache, bad input.
#include "tests/support/engine_support.h"

#include "engine/director.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/ref.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <random>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Encodes in two passes over the same image: the first measures, the second writes into a buffer
// of that size. A row stride of 0 tells libpng that rows are tightly packed, so `pixels` must hold
// exactly w * h texels, or palette indices, without padding.
std::vector<uint8_t> pngOf(png_uint_32 format, int w, int h, const std::vector<uint8_t>& pixels,
                           const std::vector<uint8_t>& colormap = {}) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = format;
    // Colormap entries are four bytes each here, so an 8-byte map gives 2 entries. An empty map
    // gives 0, which suits the formats without a palette.
    img.colormap_entries = png_uint_32(colormap.size() / 4);
    png_alloc_size_t size = 0;
    const void* cmap = colormap.empty() ? nullptr : colormap.data();
    // With a null buffer libpng writes nothing and only reports the needed size through `size`.
    png_image_write_to_memory(&img, nullptr, &size, 0, pixels.data(), 0, cmap);
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, pixels.data(), 0, cmap));
    // The second call sets `size` to the bytes really written, so anything beyond them is cut off.
    out.resize(size);
    return out;
}

// Makes a picture of a single colour, which lets one row buffer serve for every scanline.
std::vector<uint8_t> jpegOf(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // failures through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer and size 0 makes libjpeg allocate the buffer itself and grow it
    // as needed. It belongs to the caller, hence the free() below.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults are chosen from in_color_space, so the colour space must be set before this
    // call, and the quality after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
    // jpeg_write_scanlines advances next_scanline, and that ends the loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    // Finishing flushes the last bytes and brings `mem` and `size` up to date, so the copy can
    // only be taken afterwards.
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// A PNG that declares w x h and holds no pixel data: its header, then an empty IDAT (the reader
// takes the header for whole only once it sees the data begin).
std::vector<uint8_t> pngHeaderOnly(uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) chunk.push_back(uint8_t(v >> s));
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    uint32_t crc = uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
    out.insert(out.end(), chunk.begin(), chunk.end());
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
    const uint8_t idat[] = {'I', 'D', 'A', 'T'};
    out.insert(out.end(), {0, 0, 0, 0});
    out.insert(out.end(), idat, idat + 4);
    crc = uint32_t(crc32(0, idat, 4));
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
    return out;
}

// A 16-bit RGBA PNG of one pixel with no gamma chunk, as many tools write them.
std::vector<uint8_t> png16Of(std::array<uint16_t, 4> rgba) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Appends one whole chunk to `out`: data length, type, data, checksum. The length counts the
    // data alone, while the checksum also covers the four type letters.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        std::vector<uint8_t> c(type, type + 4);
        c.insert(c.end(), data.begin(), data.end());
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(data.size() >> s));
        out.insert(out.end(), c.begin(), c.end());
        uint32_t crc = uint32_t(crc32(0, c.data(), uInt(c.size())));
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
    };
    // Width 1, height 1, 16 bits per sample, colour type 6 (RGBA).
    chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 16, 6, 0, 0, 0});
    std::vector<uint8_t> raw = {0}; // filter: none
    for (uint16_t v : rgba) raw.insert(raw.end(), {uint8_t(v >> 8), uint8_t(v)});
    // compressBound gives the worst-case size, since so short an input can grow when deflated. `n`
    // goes in as the capacity and comes out as the length used, to which the buffer is then cut.
    std::vector<uint8_t> z(compressBound(uLong(raw.size())));
    uLongf n = uLongf(z.size());
    EXPECT_EQ(compress(z.data(), &n, raw.data(), uLong(raw.size())), Z_OK);
    z.resize(n);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// Gives each test a directory of its own as the asset search path and collects log lines in
// `logs_`, so that tests can check both what was loaded and how often something was reported.
class Pictures : public test_support::FreshEngine {
protected:
    void SetUp() override {
        FreshEngine::SetUp();
        dir_ = fs::path(testing::TempDir()) /
               ("render_pictures_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        setAssetSearchPath({dir_.string()});
        setLogSink([this](std::string_view, std::string_view line) { logs_.emplace_back(line); });
    }
    void TearDown() override {
        // The engine is taken down before the picture files it was reading from are deleted.
        FreshEngine::TearDown();
        fs::remove_all(dir_);
    }
    // Replaces any file of that name. The temporary stream is destroyed at the end of the
    // statement, which flushes and closes the file before the path is returned to a reader.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return (dir_ / name).string();
    }
    fs::path dir_;
    std::vector<std::string> logs_;
};

// Rows are counted in storage order, so for a texture decoded from a file y = 0 is the top row.
std::array<int, 4> texel(const Texture* t, int x, int y) {
    const uint8_t* p = t->data() + (size_t(y) * t->width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(Pictures, DecodesEveryKindPremultiplied) {
    using P = std::array<int, 4>;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        P want; // first texel, premultiplied
        int tolerance;
    };
    // Wanted colours are colour * alpha / 255: 200 * 128 / 255 is about 100, and grey 200 at alpha
    // 51 gives 40. The palette picture's first index is 1, so its texel is (255, 0, 0, 64), which
    // becomes (64, 0, 0, 64). The 16-bit case takes the high bytes as they are, without a gamma
    // conversion: 0x80 at alpha 0x80 gives 64. JPEG is lossy, so it gets the widest tolerance.
    const Case cases[] = {
        {"rgba.png",
         pngOf(PNG_FORMAT_RGBA, 2, 1, {200, 100, 50, 128, 0, 0, 0, 0}),
         {100, 50, 25, 128},
         1},
        {"rgb.png", pngOf(PNG_FORMAT_RGB, 1, 1, {10, 20, 30}), {10, 20, 30, 255}, 0},
        {"grey.png", pngOf(PNG_FORMAT_GRAY, 1, 1, {77}), {77, 77, 77, 255}, 0},
        {"grey_alpha.png", pngOf(PNG_FORMAT_GA, 1, 1, {200, 51}), {40, 40, 40, 51}, 1},
        {"palette.png",
         pngOf(PNG_FORMAT_RGBA_COLORMAP, 2, 1, {1, 0}, {0, 0, 0, 0, 255, 0, 0, 64}),
         {64, 0, 0, 64},
         1},
        {"opaque.jpg", jpegOf(8, 8, 250, 10, 10), {250, 10, 10, 255}, 6},
        {"rgba16.png", png16Of({0x8080, 0x4040, 0xffff, 0x8080}), {64, 32, 128, 128}, 1},
    };
    for (const Case& c : cases) {
        Texture* t = Texture::createFromFile(write(c.name, c.bytes));
        // Stops the test here on failure, because texel() would read from a texture without
        // pixels.
        ASSERT_FALSE(t->empty()) << c.name;
        P got = texel(t, 0, 0);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.want[k], c.tolerance) << c.name << k;
    }
    EXPECT_TRUE(logs_.empty());
}

TEST_F(Pictures, SavedTargetsHoldStraightColourAndReloadTheSame) {
    RenderTarget* rt = RenderTarget::create(2, 1);
    uint8_t* d = rt->texture()->mutableData();
    // Premultiplied values, so no colour exceeds its alpha. Saving divides: 64 * 255 / 128 =
    // 127.5, stored as 128. Loading multiplies: 128 * 128 / 255 is about 64, the value it started
    // from.
    const uint8_t pixels[8] = {64, 32, 0, 128, 255, 0, 0, 255};
    std::copy(pixels, pixels + 8, d);

    std::string withAlpha = (dir_ / "alpha.png").string();
    ASSERT_TRUE(rt->saveToFile(withAlpha, true));
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, withAlpha.c_str()));
    // Must be checked before `format` is overwritten below: until then it describes the file,
    // afterwards the layout wanted from the read.
    EXPECT_TRUE(img.format & PNG_FORMAT_FLAG_ALPHA);
    img.format = PNG_FORMAT_RGBA;
    uint8_t raw[8];
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, raw, 0, nullptr));
    EXPECT_EQ(raw[0], 128); // straight colour in the file
    EXPECT_EQ(raw[1], 64);
    EXPECT_EQ(raw[3], 128);
    Texture* back = Texture::createFromFile(withAlpha);
    EXPECT_TRUE(std::equal(pixels, pixels + 8, back->data())); // the same look

    std::string noAlpha = (dir_ / "rgb.png").string();
    ASSERT_TRUE(rt->saveToFile(noAlpha, false));
    png_image rgb{};
    rgb.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&rgb, noAlpha.c_str()));
    EXPECT_FALSE(rgb.format & PNG_FORMAT_FLAG_ALPHA);
    // A completed read releases libpng's state by itself. This one stops after the header, so it
    // has to be released by hand.
    png_image_free(&rgb);
    back = Texture::createFromFile(noAlpha);
    // Without alpha the premultiplied colour is stored unchanged, as if the picture lay on black,
    // and it reloads as opaque.
    EXPECT_EQ(texel(back, 0, 0), (std::array<int, 4>{64, 32, 0, 255}));
    EXPECT_TRUE(back->isOpaque());
}

TEST_F(Pictures, StraightRowsAreWrittenAsTheyAre) {
    // Faint and clear pixels whose colour premultiplying would lose.
    const std::vector<uint8_t> straight = {200, 100, 50, 3, 7, 9, 11, 0, 255, 255, 255, 255};
    // Three pixels of four bytes make a row of 12 bytes. Premultiplied, the first pixel's 200 at
    // alpha 3 would round to 2 and come back as 170, and the second pixel would lose its colour
    // entirely.
    PixelRows rows{straight.data(), 3, 1, 12, false};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(encodePng(rows, true, png, error)) << error;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&img, png.data(), png.size()));
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> raw(straight.size());
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, raw.data(), 0, nullptr));
    EXPECT_EQ(raw, straight);
}

TEST_F(Pictures, LargeSavesRoundTripThroughTheDecoder) {
    // Clear bands between busy ones: the encoder splits them into separately deflated pieces.
    const int w = 256, h = 600;
    RenderTarget* rt = RenderTarget::create(w, h);
    uint8_t* d = rt->texture()->mutableData();
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
        // Bands are 40 rows high: 0 to 39 clear, 40 to 79 busy, and so on. Row 100 lies in the
        // clear band from 80 to 119.
        if ((y / 40) % 2 == 0 && y != 100) continue; // clear rows, one lone busy row among them
        for (int x = 0; x < w; ++x) {
            uint8_t* p = d + (size_t(y) * w + x) * 4;
            p[3] = uint8_t(rng());
            // Keeps each colour at or below its alpha, which is why alpha is drawn first; a
            // brighter colour could not survive the trip through straight colour. Alpha 0 gives a
            // modulus of 1 and so colour 0.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(rng() % (p[3] + 1u));
        }
    }
    for (bool alpha : {true, false}) {
        std::string path = (dir_ / (alpha ? "large_alpha.png" : "large_rgb.png")).string();
        ASSERT_TRUE(rt->saveToFile(path, alpha));
        Texture* back = Texture::createFromFile(path);
        ASSERT_EQ(back->width(), w);
        ASSERT_EQ(back->height(), h);
        // Counted and checked once per file, as a check per channel could print up to 614400
        // failures.
        size_t mismatches = 0;
        for (int y = 0; y < h; ++y) // the file is upright: its first row is the target's top
            for (int x = 0; x < w; ++x) {
                // The target stores its bottom row first, so file row 0 is compared with target
                // row 599.
                const uint8_t* want = d + (size_t(h - 1 - y) * w + x) * 4;
                const uint8_t* got = back->data() + (size_t(y) * w + x) * 4;
                for (int c = 0; c < 4; ++c)
                    mismatches += got[c] != (c == 3 && !alpha ? 255 : want[c]);
            }
        EXPECT_EQ(mismatches, 0u) << path;
    }
    EXPECT_TRUE(logs_.empty());
}

TEST_F(Pictures, CacheKeepsOneTexturePerPathUntilRemoved) {
    write("a.png", pngOf(PNG_FORMAT_RGB, 1, 1, {255, 0, 0}));
    TextureCache& cache = TextureCache::instance();
    Texture* first = cache.addImage("a.png");
    EXPECT_EQ(cache.addImage("a.png"), first);
    EXPECT_EQ(cache.addImage((dir_ / "a.png").string()), first); // absolute path, same file

    Sprite* shown = Sprite::create("a.png");
    // The retained sprite keeps the first texture alive after the cache lets go of it. This also
    // means its address cannot be reused, so the comparison of `second` with `first` is
    // meaningful.
    shown->retain();
    cache.removeAllTextures();
    EXPECT_EQ(cache.find("a.png"), nullptr);
    write("a.png", pngOf(PNG_FORMAT_RGB, 1, 1, {0, 0, 255}));
    Texture* second = cache.addImage("a.png");
    EXPECT_NE(second, first);
    EXPECT_EQ(texel(second, 0, 0)[2], 255);           // read again from the file
    EXPECT_EQ(texel(shown->texture(), 0, 0)[0], 255); // the sprite keeps the old picture
    shown->release();

    write("b.png", pngOf(PNG_FORMAT_RGB, 1, 1, {1, 2, 3}));
    Sprite* holder = Sprite::create("b.png");
    holder->retain();
    // References still waiting in the pool would count as users. Draining it leaves a.png to the
    // cache alone, while the retained `holder` keeps b.png in use.
    AutoreleasePool::current().drain();
    cache.removeUnusedTextures(); // a.png is held by nothing but the cache
    EXPECT_EQ(cache.find("a.png"), nullptr);
    EXPECT_NE(cache.find("b.png"), nullptr);
    holder->release();
}

TEST_F(Pictures, SpriteTakesTheNewPicturesFullSize) {
    write("small.png", pngOf(PNG_FORMAT_RGB, 2, 3, std::vector<uint8_t>(18, 9)));
    write("large.png", pngOf(PNG_FORMAT_RGB, 5, 4, std::vector<uint8_t>(60, 9)));
    Sprite* s = Sprite::create("small.png");
    EXPECT_EQ(s->contentSize(), Size(2, 3));
    EXPECT_TRUE(s->setTexture("large.png"));
    EXPECT_EQ(s->contentSize(), Size(5, 4));
    EXPECT_EQ(s->textureRect(), Rect(0, 0, 5, 4));
    // A sprite made from part of a texture takes the size of that part, not of the whole picture.
    Sprite* part = Sprite::createWithTexture(s->texture(), Rect(1, 1, 2, 2));
    EXPECT_EQ(part->contentSize(), Size(2, 2));
}

TEST_F(Pictures, BadPicturesLogOneLineAndGiveEmptyTextures) {
    std::vector<uint8_t> png = pngOf(PNG_FORMAT_RGBA, 16, 16, std::vector<uint8_t>(1024, 200));
    std::vector<uint8_t> jpg = jpegOf(16, 16, 1, 2, 3);
    std::vector<uint8_t> corrupt = png;
    // The signature and IHDR chunk take the first 33 bytes and IEND the last 12, so the damage
    // stays between them and the file still begins and ends like a PNG. XOR with a nonzero value
    // changes every byte it touches.
    for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5a;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: no file at all
    };
    // The enormous picture would need 100000 * 100000 * 4 bytes, 40 billion, from a header-only
    // file. The "empty" file holds one zero byte because an empty vector stands for a missing
    // file.
    const Case cases[] = {
        {"missing.png", {}},
        {"truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"corrupt.png", corrupt},
        {"enormous.png", pngHeaderOnly(100000, 100000)},
        {"truncated.jpg", std::vector<uint8_t>(jpg.begin(), jpg.begin() + jpg.size() / 2)},
        {"text.png", {'h', 'e', 'l', 'l', 'o'}},
        {"empty.png", {0}},
    };
    for (const Case& c : cases) {
        if (!c.bytes.empty()) write(c.name, c.bytes);
        // Cleared for each case, so the count below covers this picture only.
        logs_.clear();
        Sprite* s = Sprite::create(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->contentSize(), Size(0, 0)) << c.name;
        EXPECT_TRUE(s->texture()->empty()) << c.name;
        ASSERT_EQ(logs_.size(), 1u) << c.name;
        EXPECT_NE(logs_[0].find(c.name), std::string::npos) << logs_[0];
        EXPECT_EQ(TextureCache::instance().find(c.name), nullptr) << c.name; // tried again later
    }
}

// The decoder's limits hold for a picture of any kind and are checked on its header alone: a
// side above kMaxImageSide, or more than kMaxImagePixels in all though each side is within it.
TEST_F(Pictures, DecoderRefusesPicturesBeyondItsLimitsFromTheHeader) {
    // A real JPEG whose frame header claims w x h.
    auto jpegClaiming = [](uint16_t w, uint16_t h) {
        std::vector<uint8_t> j = jpegOf(8, 8, 1, 2, 3);
        for (size_t i = 0; i + 8 < j.size(); ++i)
            if (j[i] == 0xff && j[i + 1] == 0xc0) {
                j[i + 5] = uint8_t(h >> 8), j[i + 6] = uint8_t(h);
                j[i + 7] = uint8_t(w >> 8), j[i + 8] = uint8_t(w);
                break;
            }
        return j;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"png wide", pngHeaderOnly(kMaxImageSide + 1, 1), "a side"},
        {"png tall", pngHeaderOnly(1, kMaxImageSide + 1), "a side"},
        {"png 8193 square", pngHeaderOnly(8193, 8193), "pixels in all"},
        {"png full side, over the total", pngHeaderOnly(kMaxImageSide, 4097), "pixels in all"},
        {"jpeg full side, over the total", jpegClaiming(4097, kMaxImageSide), "pixels in all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image out;
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
    // A full side is within the limit.
    const std::vector<uint8_t> fullSide =
        pngOf(PNG_FORMAT_GRAY, kMaxImageSide, 2, std::vector<uint8_t>(size_t(kMaxImageSide) * 2));
    Image out;
    std::string error;
    EXPECT_TRUE(decodeImage(fullSide.data(), fullSide.size(), out, error)) << error;
    EXPECT_EQ(out.width, kMaxImageSide);
}

// A damaged picture asked for again and again is read and logged once; once its file changes
// (a per-nail picture written later, say) it is read again.
TEST_F(Pictures, FailedPictureIsTriedAgainOnlyOnceItsFileChanged) {
    // A valid PNG signature followed by two stray bytes: it looks like a PNG but has no readable
    // header.
    write("late.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Sprite::create("late.png")->texture()->empty());
    EXPECT_EQ(logs_.size(), 1u);
    // The new file differs in length as well as in contents. Its successful load must add no log
    // line, so the count stays at 1.
    write("late.png", pngOf(PNG_FORMAT_RGB, 2, 1, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Sprite::create("late.png")->contentSize(), Size(2, 1));
    EXPECT_EQ(logs_.size(), 1u);
}

// The cache keeps at most its budget of pixels: unused textures go first, then a picture that
// still does not fit is refused with one line.
TEST_F(Pictures, TextureBudgetDropsUnusedThenRefuses) {
    TextureCache& cache = TextureCache::instance();
    const size_t one = 8 * 8 * 4;
    cache.setBudgetBytes(2 * one);
    uint8_t grey = 7; // three different pictures: the same one would share its pixels
    for (const char* name : {"p1.png", "p2.png", "p3.png"})
        write(name, pngOf(PNG_FORMAT_RGB, 8, 8, std::vector<uint8_t>(8 * 8 * 3, grey++)));
    Ptr<Texture> p1 = cache.addImage("p1.png"), p2 = cache.addImage("p2.png");
    EXPECT_EQ(cache.bytes(), 2 * one);
    Texture* refused = cache.addImage("p3.png");
    EXPECT_TRUE(refused->empty());
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("p3.png: the texture budget of 512 bytes is used up"),
              std::string::npos)
        << logs_[0];
    AutoreleasePool::current().drain();
    p1 = nullptr; // now held by the cache alone
    EXPECT_FALSE(cache.addImage("p3.png")->empty());
    EXPECT_EQ(cache.find("p1.png"), nullptr);
    EXPECT_EQ(cache.bytes(), 2 * one);
}

// Pictures decoded from the same bytes share their pixels (and count once against the budget)
// until one of them is written to; a file that changed is decoded anew.
TEST_F(Pictures, SameBytesSharePixelsUntilOneIsWritten) {
    const std::vector<uint8_t> design = pngOf(PNG_FORMAT_RGBA, 4, 4, std::vector<uint8_t>(64, 90));
    write("nail_0.png", design);
    write("nail_1.png", design);
    TextureCache& cache = TextureCache::instance();
    Ptr<Texture> n0 = cache.addImage("nail_0.png"), n1 = cache.addImage("nail_1.png");
    EXPECT_NE(n0.get(), n1.get());
    EXPECT_TRUE(n0->sharesPixelsWith(*n1));
    EXPECT_EQ(cache.bytes(), n0->byteSize());

    // Let go by the cache while a sprite still shows it: asked again, no second copy.
    cache.removeAllTextures();
    Ptr<Texture> again = cache.addImage("nail_0.png");
    EXPECT_NE(again.get(), n0.get());
    EXPECT_TRUE(again->sharesPixelsWith(*n0));

    n1->mutableData()[0] = 1; // its own copy now; the others are untouched
    EXPECT_FALSE(n1->sharesPixelsWith(*n0));
    EXPECT_EQ(texel(n0.get(), 0, 0)[0], texel(again.get(), 0, 0)[0]);
    EXPECT_EQ(texel(n1.get(), 0, 1), texel(n0.get(), 0, 1));

    write("nail_0.png", pngOf(PNG_FORMAT_RGBA, 4, 4, std::vector<uint8_t>(64, 200)));
    cache.removeAllTextures();
    Ptr<Texture> changed = cache.addImage("nail_0.png");
    EXPECT_FALSE(changed->sharesPixelsWith(*n0));
    EXPECT_EQ(texel(changed.get(), 0, 0)[3], 200);
    EXPECT_TRUE(logs_.empty());
}

// Pictures with clear pages are stored leaving those out: every texel still reads as decoded,
// up to the last partial page, and so does a texture's own copy after a write.
TEST_F(Pictures, MostlyClearPicturesKeepEveryTexel) {
    struct Case {
        const char* name;
        int w, h;
        int busyFrom, busyTo; // rows with texels; the others are clear
    };
    const Case cases[] = {
        {"clear.png", 80, 70, 0, 0},
        {"busy_end.png", 80, 70, 60, 70},
        {"busy_middle.png", 83, 97, 40, 43},
        {"opaque.png", 80, 70, 0, 70},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rgba(size_t(c.w) * c.h * 4, 0);
        for (int y = c.busyFrom; y < c.busyTo; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint8_t* p = &rgba[(size_t(y) * c.w + x) * 4];
                p[0] = uint8_t(x * 7 + y), p[1] = uint8_t(y * 3), p[2] = uint8_t(x ^ y);
                p[3] = x % 3 ? 255 : 160;
            }
        const std::vector<uint8_t> png = pngOf(PNG_FORMAT_RGBA, c.w, c.h, rgba);
        Image want;
        std::string error;
        ASSERT_TRUE(decodeImage(png.data(), png.size(), want, error)) << c.name;
        Ptr<Texture> t = Texture::createFromFile(write(c.name, png));
        ASSERT_EQ(t->byteSize(), want.rgba.size()) << c.name;
        EXPECT_TRUE(std::equal(want.rgba.begin(), want.rgba.end(), t->data())) << c.name;
        t->mutableData();
        EXPECT_TRUE(std::equal(want.rgba.begin(), want.rgba.end(), t->data())) << c.name;
    }
}

// A replaced scene takes the pictures only it showed out of the cache once it is released: at
// once without a fade, at the fade's end with one. What the new scene shows stays cached.
TEST_F(Pictures, ReplacedSceneLeavesNoPictureNothingHolds) {
    for (const char* name : {"old.png", "both.png", "new.png"})
        write(name, pngOf(PNG_FORMAT_RGB, 2, 2, std::vector<uint8_t>(12, uint8_t(name[0]))));
    struct Case {
        float fade;
        int framesUntilGone; // after the frame that applies the replace
    };
    for (const Case c : {Case{0, 0}, Case{1.0f, 60}}) {
        Director& d = Director::instance();
        d.reset();
        TextureCache& cache = TextureCache::instance();
        cache.removeAllTextures();
        auto sceneOf = [](std::initializer_list<const char*> pictures) {
            Scene* scene = Scene::create();
            for (const char* p : pictures) scene->addChild(Sprite::create(p));
            return scene;
        };
        d.runScene(sceneOf({"old.png", "both.png"}));
        d.step(float(kFrameSeconds));
        d.replaceScene(sceneOf({"both.png", "new.png"}), c.fade);
        d.step(float(kFrameSeconds));
        for (int i = 0; i < c.framesUntilGone; ++i) {
            EXPECT_NE(cache.find("old.png"), nullptr) << "fade " << c.fade << ", frame " << i;
            d.step(float(kFrameSeconds));
        }
        EXPECT_FALSE(d.isFading());
        EXPECT_EQ(cache.find("old.png"), nullptr) << "fade " << c.fade;
        EXPECT_NE(cache.find("both.png"), nullptr) << "fade " << c.fade;
        EXPECT_NE(cache.find("new.png"), nullptr) << "fade " << c.fade;
        // Asked for again, it is read again and looks the same.
        EXPECT_EQ(texel(cache.addImage("old.png"), 1, 1), (std::array<int, 4>{'o', 'o', 'o', 255}));
    }
}

TEST_F(Pictures, SaveIntoUnwritableDirectoryFails) {
    RenderTarget* rt = RenderTarget::create(4, 4);
    // The parent directory is never created, and saving is expected to fail with one line naming
    // the path, not to create the directory.
    std::string path = (dir_ / "no_such_dir" / "x.png").string();
    EXPECT_FALSE(rt->saveToFile(path, true));
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find(path), std::string::npos);
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
