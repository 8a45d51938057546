// Captured display lists: written and read back, every field and every texel survives.
#include "engine/draw_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

namespace fs = std::filesystem;

// Clears what an earlier run left but does not create the folder: the round trip hands saveCapture
// a path that does not exist yet, while the damaged-list test creates its own.
fs::path tempFolder(const char* name) {
    fs::path p = fs::path(::testing::TempDir()) / (std::string("nailspa_capture_") + name);
    fs::remove_all(p);
    return p;
}

TEST(Capture, ListsAndTexturesReadBackUnchanged) {
    // Premultiplied texels, a clear one among them, in a 3 x 2 picture drawn from a sub-rectangle.
    Ptr<Texture> tex =
        Texture::createWithPixels(3, 2, {10, 20, 30, 40, 0,  0, 0,  0,  255, 255, 255, 255,
                                         1,  2,  3,  4,  90, 0, 90, 90, 7,   7,   7,   7});
    Ptr<Texture> before = Texture::createWithPixels(1, 1, {5, 6, 7, 8});
    Capture out;
    CapturedList target{"target-1", 1, 1, before, {}};
    // DrawContext records into the list it is given, and push_back copies that list, so every
    // command has to be drawn before the push or it would be absent from `out`.
    DrawContext(target.list).clear({1, 2, 3, 4});
    out.lists.push_back(target);
    CapturedList frame{"frame", 40, 30, nullptr, {}};
    DrawContext ctx(frame.list);
    // Values such as 10.3, 1/3 and the rotation's sines have no short decimal form, so a list that
    // rounded its numbers would fail the exact comparisons below. The two flips differ, so
    // swapping them would show too.
    ctx.drawTexture(tex.get(), Rect(1, 0, 2, 2), Rect(-0.5f, 0.25f, 2, 2),
                    Affine::translation(10.3f, 7) * Affine::rotation(33) *
                        Affine::scale(-1.5f, 1.0f / 3),
                    Premul{1, 2, 3, 200}, kBlendEraseColor, true, false);
    ctx.drawColor(Rect(0, 0, 5, 6), Affine::translation(2, 3), Premul{0, 0, 0, 128},
                  {BlendFactor::DstAlpha, BlendFactor::OneMinusDstColor});
    out.lists.push_back(frame);

    fs::path dir = tempFolder("round_trip");
    std::string error;
    ASSERT_TRUE(saveCapture(dir.string(), out, error)) << error;
    Capture in;
    ASSERT_TRUE(loadCapture(dir.string(), in, error)) << error;
    ASSERT_EQ(in.lists.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CapturedList &a = out.lists[i], &b = in.lists[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(bool(a.initial), bool(b.initial));
        // Stops the test here on a mismatch, because the loop indexes both command lists by the
        // first one's size.
        ASSERT_EQ(a.list.commands.size(), b.list.commands.size());
        for (size_t k = 0; k < a.list.commands.size(); ++k) {
            const DrawCommand &x = a.list.commands[k], &y = b.list.commands[k];
            EXPECT_EQ(x.kind, y.kind);
            EXPECT_EQ(x.src, y.src);
            EXPECT_EQ(x.quad, y.quad);
            for (auto f :
                 {&Affine::a, &Affine::b, &Affine::c, &Affine::d, &Affine::tx, &Affine::ty})
                EXPECT_EQ(x.toTarget.*f, y.toTarget.*f);
            EXPECT_EQ(x.color, y.color);
            EXPECT_EQ(x.blend, y.blend);
            EXPECT_EQ(x.flipX, y.flipX);
            EXPECT_EQ(x.flipY, y.flipY);
            // The clear and the solid quad carry no texture; for them only its absence is
            // compared.
            EXPECT_EQ(bool(x.texture), bool(y.texture));
            if (x.texture && y.texture) {
                // The sizes must agree first: std::equal reads as many bytes from the second
                // texture as the first one has, here 3 * 2 * 4 = 24.
                ASSERT_EQ(x.texture->byteSize(), y.texture->byteSize());
                EXPECT_TRUE(std::equal(x.texture->data(), x.texture->data() + x.texture->byteSize(),
                                       y.texture->data()));
            }
        }
    }
    EXPECT_TRUE(std::equal(before->data(), before->data() + 4, in.lists[0].initial->data()));
    fs::remove_all(dir);
}

TEST(Capture, DamagedListsNameTheirLine) {
    // Lines count from 1 and blank ones count too, so a header on the second line is still refused
    // at :1. A colour value of 256 is one past a byte. The missing end shows only when the text
    // runs out, so that message is matched without a line number.
    const std::pair<const char*, const char*> cases[] = {
        {"nailspa-capture 2\n", ":1: not a version 1 capture"},
        {"\n\n\n", ":1: not a version 1 capture"},
        {"\nnailspa-capture 1\n", ":1: not a version 1 capture"},
        {"nailspa-capture 1\nquad - 0\n", ":2: quad outside a list"},
        {"nailspa-capture 1\nlist frame 4 4 t9\n", ":2: unknown texture t9"},
        {"nailspa-capture 1\nlist frame 4 4 -\nclear 1 2 3 256\n", ":3: clear takes R G B A"},
        {"nailspa-capture 1\nlist frame 4 4 -\n", "the last list has no end"},
    };
    fs::path dir = tempFolder("damaged");
    fs::create_directories(dir);
    for (auto [text, expected] : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // loadCapture reads it; opening it also truncates the previous case's text.
        std::ofstream(dir / "lists.txt") << text;
        Capture in;
        std::string error;
        EXPECT_FALSE(loadCapture(dir.string(), in, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // Holds even for the cases where a list was already opened before the fault was met.
        EXPECT_TRUE(in.lists.empty());
    }
    fs::remove_all(dir);
}

} // namespace
