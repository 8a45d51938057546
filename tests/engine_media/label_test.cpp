#include "engine/label.h"

#include "media_test_support.h"

using namespace engine;

namespace {
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

class Labels : public media_test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        if (!fileExists(kSystemFont)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        std::filesystem::copy_file(kSystemFont, dir + "Font.ttf");
    }
    void TearDown() override {
        AutoreleasePool::current().drain();
        removeUnusedTextTextures();
        Scratch::TearDown();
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
    EXPECT_EQ(list.commands[0].color, (Premul{166, 0, 69, 255}));
    EXPECT_EQ(list.commands[0].quad.size, s);
}

TEST_F(Labels, TexturesAreCachedByFontSizeAndText) {
    Label* a = Label::create("Hello", "Font.ttf", 30);
    Label* b = Label::create("Hello", "Font.ttf", 30);
    Label* bigger = Label::create("Hello", "Font.ttf", 60);
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_NE(a->texture(), bigger->texture());
    EXPECT_GT(bigger->contentSize().width, a->contentSize().width * 1.5f);

    Size one = a->contentSize();
    a->setText("Hello\nHello");
    EXPECT_EQ(a->contentSize().width, one.width);
    EXPECT_GT(a->contentSize().height, one.height * 1.5f);

    Label* boxed = Label::create("Hi", "Font.ttf", 30, {{200, 100}, TextAlign::Right});
    EXPECT_EQ(boxed->contentSize(), Size(200, 100));
}

TEST_F(Labels, UnloadableFontGivesAnEmptyLabel) {
    write("broken.ttf", std::string("not a font at all"));
    for (const char* font : {"missing.ttf", "broken.ttf"}) {
        SCOPED_TRACE(font);
        logs.clear();
        Label* l = Label::create("text", font, 50);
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
