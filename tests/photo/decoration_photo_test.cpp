// The decoration view's photo: what the saved picture holds, the flying frame, the view's
// squash and the banner squeeze afterwards, input while the frame flies, and an unwritable
// writable directory.
#include "../decoration/fixture.h"

#include "engine/frame.h"
#include "engine/image.h"
#include "engine/render_target.h"
#include "game/decoration/photo_frame.h"
#include "game/overlays/setting_panel.h"

#include <set>

namespace decoration_test {
namespace {

class PhotoTest : public DecorationTest {
protected:
    // The photo file, decoded (empty when it cannot be read).
    static engine::Image savedPhoto() {
        std::vector<unsigned char> bytes;
        engine::Image image;
        std::string error;
        if (engine::readFile(photoPath(), bytes))
            engine::decodeImage(bytes.data(), bytes.size(), image, error);
        return image;
    }
    // The PNG header's colour type: 2 is RGB, 6 RGBA.
    static int pngColourType() {
        std::vector<unsigned char> bytes;
        return engine::readFile(photoPath(), bytes) && bytes.size() > 25 ? bytes[25] : -1;
    }

    // The colour bytes of an image, without its alpha.
    static std::vector<uint8_t> rgbOf(const engine::Image& image) {
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < image.rgba.size(); ++i)
            if (i % 4 != 3) rgb.push_back(image.rgba[i]);
        return rgb;
    }

    // The colours of the frame as the player would see it with the scene and the view at scale
    // 1 and `hidden` not drawn; everything is put back afterwards.
    std::vector<uint8_t> unsquashedFrameWithout(const std::vector<engine::Node*>& hidden) {
        const Vec2 sceneScale{scene->scaleX(), scene->scaleY()};
        const Vec2 viewScale{mv->scaleX(), mv->scaleY()};
        scene->setScale(1);
        mv->setScale(1);
        for (engine::Node* n : hidden) n->setVisible(false);
        const engine::Image frame = engine::composeFrame();
        for (engine::Node* n : hidden) n->setVisible(true);
        scene->setScale(sceneScale.x, sceneScale.y);
        mv->setScale(viewScale.x, viewScale.y);
        return rgbOf(frame);
    }

    Sprite* frame() const { return dynamic_cast<Sprite*>(mv->getChildByTag(kPhotoFrameTag)); }
    Vec2 centre() const { return {windowDesignSize().width / 2, windowDesignSize().height / 2}; }

    // The panel's button b, tapped where it lies in the view (the panel sits at the origin).
    void press(int b) { tap(mv->settingPanel->buttons[size_t(b)]->position()); }
};

// Through the photo button, with the panel open and the hint over the hands: the picture is the
// unsquashed, upright view without the category panel, the hint and the settings panel, each of
// which would show; the view is squashed again on its own axis (the mend for the wide layout).
// Unsquashed, the tall layout's settings panel row (y = 1094) lies above the picture anyway.
TEST_F(PhotoTest, PictureIsTheUnsquashedViewWithoutItsControlsInBothLayouts) {
    struct Case {
        engine::Size window;
        Vec2 squash;
        bool panelInPicture;
    };
    for (const Case& c :
         {Case{{768, 1024}, {1, 0.8f}, false}, Case{{1024, 768}, {0.8f, 1}, true}}) {
        SCOPED_TRACE(c.window.width);
        start(c.window);
        ready();
        press(SettingPanel::Gear);
        mv->tapHint->stopAllActions();
        mv->tapHint->setRotation(0);
        mv->tapHint->setOpacity(255);
        mv->tapHint->setPosition({384, 600});
        press(SettingPanel::Photo);

        ASSERT_NE(frame(), nullptr);
        EXPECT_FLOAT_EQ(mv->scaleX(), c.squash.x);
        EXPECT_FLOAT_EQ(mv->scaleY(), c.squash.y);
        EXPECT_TRUE(mv->settingPanel->isVisible());
        const engine::Image photo = savedPhoto();
        EXPECT_EQ(photo.width, int(windowDesignSize().width));
        EXPECT_EQ(photo.height, int(windowDesignSize().height));
        EXPECT_EQ(pngColourType(), 2);

        const std::vector<engine::Node*> controls{mv->mainPanel, mv->tapHint, mv->settingPanel};
        std::vector<engine::Node*> hidden = controls;
        hidden.push_back(frame());
        EXPECT_TRUE(unsquashedFrameWithout(hidden) == rgbOf(photo));
        for (engine::Node* shown : controls) {
            if (shown == mv->settingPanel && !c.panelInPicture) continue;
            std::vector<engine::Node*> others{frame()};
            for (engine::Node* n : controls)
                if (n != shown) others.push_back(n);
            EXPECT_FALSE(unsquashedFrameWithout(others) == rgbOf(photo));
        }
    }
}

// The banner squeeze is undone for the capture and comes back exactly, in both layouts.
TEST_F(PhotoTest, BannerSqueezeAndViewSquashAreAsBeforeAfterAPhoto) {
    for (engine::Size window : {engine::Size{768, 1024}, engine::Size{1024, 768}}) {
        SCOPED_TRACE(window.width);
        start(window);
        ready();
        const Vec2 squash{mv->scaleX(), mv->scaleY()};
        scene->setAnchorPoint({0.5f, 1});
        scene->setScale(1, 0.9f);
        mv->CameraClick();
        EXPECT_EQ(scene->scaleX(), 1);
        EXPECT_EQ(scene->scaleY(), 0.9f);
        EXPECT_EQ(scene->anchorPoint(), Vec2(0.5f, 1));
        EXPECT_EQ(Vec2(mv->scaleX(), mv->scaleY()), squash);
        // Called directly, the settings panel (which hides itself on its button) is in it.
        EXPECT_TRUE(unsquashedFrameWithout({mv->mainPanel, mv->tapHint, frame()}) ==
                    rgbOf(savedPhoto()));
    }
}

TEST_F(PhotoTest, FrameIsATiltedOverlayWithTheUprightPhotoAndGoesAfterTwoSeconds) {
    ready();
    mv->CameraClick();
    Sprite* f = frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->zOrder(), 150);
    EXPECT_EQ(f->position(), centre());
    EXPECT_FLOAT_EQ(f->scaleX(), 0.8f);
    EXPECT_FLOAT_EQ(f->scaleY(), 0.8f);
    ASSERT_EQ(f->children().size(), 1u);
    auto* photo = dynamic_cast<Sprite*>(f->children().front());
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->zOrder(), -1);
    EXPECT_FLOAT_EQ(photo->scaleX(), 0.9f);
    EXPECT_EQ(photo->position(), Vec2(f->contentSize().width / 2, f->contentSize().height / 2));
    EXPECT_EQ(photo->contentSize(), windowDesignSize());

    // Drawn alone at the centre and at scale 1, the photo shows the saved picture as it is.
    engine::RenderTarget* alone = engine::RenderTarget::create(768, 1024);
    const Vec2 inFrame = photo->position();
    photo->setPosition(centre());
    photo->setScale(1);
    alone->begin();
    alone->drawNode(photo);
    alone->end();
    EXPECT_TRUE(alone->image().rgba == savedPhoto().rgba);
    photo->setPosition(inFrame);
    photo->setScale(0.9f);

    // A second at the centre, then off to the right, then gone.
    driver.advance(0.95);
    EXPECT_EQ(f->position(), centre());
    driver.advance(0.5);
    EXPECT_GT(f->position().x, centre().x + 1000);
    driver.advance(0.6);
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(PhotoTest, FramesAreTiltedWithinTenDegreesAndUseAllThreePictures) {
    ready();
    std::set<std::string> pictures;
    float lowest = 0, highest = 0;
    for (int i = 0; i < 60; ++i) {
        mv->CameraClick();
        Sprite* f = frame();
        ASSERT_NE(f, nullptr);
        EXPECT_GE(f->rotation(), -10);
        EXPECT_LT(f->rotation(), 10);
        lowest = std::min(lowest, f->rotation());
        highest = std::max(highest, f->rotation());
        pictures.insert(pictureOf(f));
        mv->removeChild(f);
    }
    EXPECT_EQ(pictures, (std::set<std::string>{"Frame_1.png", "Frame_2.png", "Frame_3.png"}));
    EXPECT_LT(lowest, -5);
    EXPECT_GT(highest, 5);
}

// While the frame flies the view takes no touches; the back key removes it at once, without
// opening the home confirmation.
TEST_F(PhotoTest, FlyingFrameHoldsTouchesAndGoesOnTheBackKey) {
    ready();
    mv->CameraClick();
    const Vec2 nail = mv->convertToNodeSpace(
        mv->nailBackParts[3]->convertToWorldSpace(MainView::kNailHitRect.center()));
    tap(nail);
    EXPECT_EQ(mv->editedNail, MainView::kNoNail);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(mv->getChildByTag(kPhotoFrameTag), nullptr);
    tap(nail);
    EXPECT_EQ(mv->editedNail, 3);
}

// A photo that cannot be saved: the engine's one line about the file, the host is not asked (the
// file under the photo's name, if any, is an older photo, and stays as it was), and the frame
// still flies with the picture just taken.
TEST_F(PhotoTest, AnUnsavedPhotoIsNotHandedToTheHostButStillFlies) {
    struct Case {
        const char* what;
        void (*block)(const fs::path& writable);
    };
    const Case cases[] = {
        {"the writable directory is a file",
         [](const fs::path& w) {
             fs::remove_all(w);
             std::ofstream(w) << "not a directory";
         }},
        {"an older photo, the new one's temporary file blocked",
         [](const fs::path& w) {
             std::ofstream(w / kPhotoFile) << "an older photo";
             fs::create_directories(w / (std::string(kPhotoFile) + ".part"));
         }},
    };
    ready();
    std::vector<std::string> asked;
    engine::setHostObserver({{}, [&](const std::string& m) { asked.push_back(m); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(writable);
        fs::create_directories(writable);
        c.block(writable);
        std::vector<unsigned char> before;
        engine::readFile(photoPath(), before);
        engine::setHostEnvironment(nullptr); // a missing method is reported again
        asked.clear();
        logLines.clear();
        mv->CameraClick();
        EXPECT_EQ(linesContaining(kPhotoFile), 1) << testing::PrintToString(logLines);
        EXPECT_EQ(logLines.size(), 1u) << testing::PrintToString(logLines);
        EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
        std::vector<unsigned char> after;
        engine::readFile(photoPath(), after);
        EXPECT_EQ(after, before);
        ASSERT_NE(frame(), nullptr);
        ASSERT_EQ(frame()->children().size(), 1u);
        const auto* photo = dynamic_cast<const Sprite*>(frame()->children()[0]);
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->contentSize(), windowDesignSize());
        driver.advance(2.1);
        EXPECT_EQ(frame(), nullptr);
        fs::remove_all(writable);
    }
}

} // namespace
} // namespace decoration_test
