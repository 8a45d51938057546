/*
 * Checks text rasterising and label nodes with a real font, using pixel rules and size relations
 * in place of stored pictures, so small differences in glyph shapes do not matter. The fixture
 * copies the font into the scratch folder, where labels find it by its short name, while the image
 * helpers pass the absolute path straight to the rasteriser. The first tests look at a label's
 * texture, size and draw commands. The later ones compare whole images pixel by pixel.
 */
#include "engine/label.h"

#include "media_test_support.h"

using namespace engine;

namespace {
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

class Labels : public media_test::Scratch {
protected:
    // The base SetUp has to run first: it creates the folder that receives the font and makes it
    // the asset search path. A skip here also skips the test body.
    void SetUp() override {
        Scratch::SetUp();
        if (!fileExists(kSystemFont)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        std::filesystem::copy_file(kSystemFont, dir + "Font.ttf");
    }
};

TEST_F(Labels, TextIsRasterisedWhiteAndTintedByTheLabelColour) {
    Label* l = Label::create("Do you want to leave it?", "Font.ttf", 50);
    Size s = l->contentSize();
    EXPECT_GT(s.width, 300);
    EXPECT_GT(s.height, 40);
    EXPECT_LT(s.height, 80);
    EXPECT_EQ(l->anchorPoint(), Vec2(0.5f, 0.5f));

    // Premultiplied white: every pixel is (c, c, c, c), with full coverage somewhere.
    const Texture* t = l->texture();
    uint8_t maxAlpha = 0;
    bool grey = true;
    for (size_t i = 0; i < t->byteSize(); i += 4) {
        const uint8_t* p = t->data() + i;
        // The result is gathered into one flag, so a bad texture gives a single failure and not
        // one for each pixel.
        grey = grey && p[0] == p[3] && p[1] == p[3] && p[2] == p[3];
        maxAlpha = std::max(maxAlpha, p[3]);
    }
    EXPECT_TRUE(grey);
    EXPECT_EQ(maxAlpha, 255);

    l->setColor({166, 0, 69});
    l->setOpacity(255);
    DrawList list;
    DrawContext ctx(list);
    l->draw(ctx, Affine::identity());
    ASSERT_EQ(list.commands.size(), 1u);
    // At opacity 255 premultiplying changes nothing, so the label colour must arrive in the
    // command exactly as it was set.
    EXPECT_EQ(list.commands[0].color, (Premul{166, 0, 69, 255}));
    EXPECT_EQ(list.commands[0].quad.size, s);
}

TEST_F(Labels, TexturesAreCachedByFontSizeAndText) {
    Label* a = Label::create("Hello", "Font.ttf", 30);
    Label* b = Label::create("Hello", "Font.ttf", 30);
    Label* bigger = Label::create("Hello", "Font.ttf", 60);
    // The pointers are compared, so equal text in the same font and size must share one texture,
    // not merely look alike.
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_NE(a->texture(), bigger->texture());
    EXPECT_GT(bigger->contentSize().width, a->contentSize().width * 1.5f);

    Size one = a->contentSize();
    // Two equal lines are as wide as one, because the width is that of the widest line; only the
    // height grows.
    a->setText("Hello\nHello");
    EXPECT_EQ(a->contentSize().width, one.width);
    EXPECT_GT(a->contentSize().height, one.height * 1.5f);

    // Given dimensions fix the content size, however little of the box the text fills.
    Label* boxed = Label::create("Hi", "Font.ttf", 30, {{200, 100}, TextAlign::Right});
    EXPECT_EQ(boxed->contentSize(), Size(200, 100));
}

TEST_F(Labels, UnloadableFontGivesAnEmptyLabel) {
    write("broken.ttf", std::string("not a font at all"));
    for (const char* font : {"missing.ttf", "broken.ttf"}) {
        SCOPED_TRACE(font);
        logs.clear();
        Label* l = Label::create("text", font, 50);
        // A bad font still gives a node, one with zero size that draws nothing, so the caller gets
        // an object it can use.
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->contentSize(), Size(0, 0));
        EXPECT_EQ(logsWith(font), 1u);
        DrawList list;
        DrawContext ctx(list);
        l->draw(ctx, Affine::identity());
        EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(Label::create("", "Font.ttf", 50)->contentSize(), Size(0, 0));
}

namespace {

Image rasterized(const std::string& text, int size, TextLayout layout) {
    Image img;
    std::string error;
    // This has to be EXPECT, since ASSERT returns without a value and cannot be used in a function
    // that returns an image.
    EXPECT_TRUE(rasterizeText(kSystemFont, size, text, layout, img, error)) << error;
    return img;
}

// True when `big` is `small` at (dx, dy) and clear everywhere else.
bool holdsAt(const Image& big, const Image& small, int dx, int dy) {
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            // Converts a position in the big image to one in the small image: with dx 3, column 5
            // maps to column 2. Positions outside the small image must be fully clear, so stray
            // ink fails the match as well.
            const int sx = x - dx, sy = y - dy;
            const bool inside = sx >= 0 && sy >= 0 && sx < small.width && sy < small.height;
            const uint8_t* b = &big.rgba[(size_t(y) * big.width + x) * 4];
            for (int c = 0; c < 4; ++c) {
                const uint8_t want =
                    inside ? small.rgba[(size_t(sy) * small.width + sx) * 4 + c] : 0;
                if (b[c] != want) return false;
            }
        }
    return true;
}

} // namespace

TEST_F(Labels, InkBoxIsTheLayoutCroppedToItsGlyphs) {
    struct Case {
        const char* text;
        TextAlign align;
    };
    for (const Case& c : {Case{"Hello", TextAlign::Left}, Case{"Hi\nthere", TextAlign::Center},
                          Case{"Wg\nAy", TextAlign::Right}}) {
        SCOPED_TRACE(c.text);
        const Image whole = rasterized(c.text, 40, {{}, c.align});
        const Image ink = rasterized(c.text, 40, {{}, c.align, TextVAlign::Top, TextBox::Ink});
        ASSERT_FALSE(ink.empty());
        EXPECT_LT(ink.height, whole.height); // no line gap above or below
        // The crop offset is not reported, so every position where the ink image fits is tried. An
        // ink image larger than the whole layout leaves the loops without a pass and the flag
        // false.
        bool found = false;
        for (int dy = 0; dy <= whole.height - ink.height && !found; ++dy)
            for (int dx = 0; dx <= whole.width - ink.width && !found; ++dx)
                found = holdsAt(whole, ink, dx, dy);
        EXPECT_TRUE(found);
    }
}

TEST_F(Labels, InkBoxKeepsWhatTheLayoutBoxCuts) {
    // The 20 x 10 box is far too small for this text at size 40, so the normal layout has to cut
    // glyphs.
    const TextLayout small{{20, 10}, TextAlign::Left, TextVAlign::Top, TextBox::Ink};
    // Only the dimensions are passed on, so this image differs from the next one just in using the
    // default box mode.
    const Image cut = rasterized("Hello", 40, {small.dimensions});
    const Image ink = rasterized("Hello", 40, small);
    EXPECT_EQ(cut.width, 20);
    EXPECT_GT(ink.width, 20);
    EXPECT_TRUE(holdsAt(
        ink, rasterized("Hello", 40, {{}, TextAlign::Left, TextVAlign::Top, TextBox::Ink}), 0, 0));
    EXPECT_TRUE(rasterized("   ", 40, small).empty()); // spaces have no ink
}

TEST_F(Labels, MalformedUtf8DrawsReplacementCharacters) {
    struct Case {
        const char* malformed;
        const char* same; // well-formed text that must look the same
    };
    // Each byte of an unfinished sequence becomes its own replacement character, so two bytes of a
    // three-byte sequence give two. In "\xc3(" the bracket is not a continuation byte and must be
    // kept, not swallowed with the broken lead byte.
    for (const Case& c :
         {Case{"\xff!", "\uFFFD!"}, Case{"\xc3", "\uFFFD"}, Case{"\xc3(", "\uFFFD("},
          Case{"\xe2\x82", "\uFFFD\uFFFD"}, Case{"\xf0\x9f\x98", "\uFFFD\uFFFD\uFFFD"}}) {
        SCOPED_TRACE(c.same);
        EXPECT_EQ(rasterized(c.malformed, 30, {}).rgba, rasterized(c.same, 30, {}).rgba);
    }
    // A whole sequence is one character, not replacements.
    EXPECT_NE(rasterized("\xc3\xa9", 30, {}).rgba, rasterized("\uFFFD\uFFFD", 30, {}).rgba);
}
