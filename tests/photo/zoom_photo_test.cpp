// The zoom editor's photo: the editor alone without its buttons and panel, its 2 s guard, and
// the frame as the editor's overlay.
#include "../decoration/fixture.h"

#include "engine/frame.h"
#include "engine/image.h"
#include "game/decoration/photo_frame.h"
#include "game/overlays/setting_panel.h"
#include "game/zoom/stiker_class.h"
#include "game/zoom/zoom_view.h"

namespace decoration_test {
namespace {

class ZoomPhotoTest : public DecorationTest {
protected:
    // The editor on nail 2, listening (its listeners come a frame later, its panel's 2 s later).
    void openEditor() {
        ready();
        const Sprite* back = mv->nailBackParts[2];
        tap(mv->convertToNodeSpace(back->convertToWorldSpace(MainView::kNailHitRect.center())));
        zv = dynamic_cast<ZoomView*>(mv->getChildByTag(kZoomViewTag));
        ASSERT_NE(zv, nullptr);
        driver.advance(2.05);
    }
    StikerClass* addStiker(Vec2 at) {
        StikerClass* s = StikerClass::create();
        zv->addChild(s, ZoomView::kStikerZ, zv->nextStikerTag++);
        s->createStiker("UseItem_4_1.png", at, {1, 1}, 0, false);
        return s;
    }

    static std::vector<uint8_t> savedRgb() {
        std::vector<unsigned char> bytes;
        engine::Image image;
        std::string error;
        if (engine::readFile(photoPath(), bytes))
            engine::decodeImage(bytes.data(), bytes.size(), image, error);
        return rgbOf(image);
    }
    static std::vector<uint8_t> rgbOf(const engine::Image& image) {
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < image.rgba.size(); ++i)
            if (i % 4 != 3) rgb.push_back(image.rgba[i]);
        return rgb;
    }
    // The frame's colours with the decoration view unsquashed, everything of it but the editor
    // hidden, and `hidden` of the editor hidden too; all put back afterwards.
    std::vector<uint8_t> editorAloneWithout(const std::vector<engine::Node*>& hidden) {
        std::vector<engine::Node*> off = hidden;
        for (engine::Node* child : mv->children())
            if (child != zv && child->isVisible()) off.push_back(child);
        const Vec2 viewScale{mv->scaleX(), mv->scaleY()};
        mv->setScale(1);
        for (engine::Node* n : off) n->setVisible(false);
        const engine::Image frame = engine::composeFrame();
        for (engine::Node* n : off) n->setVisible(true);
        mv->setScale(viewScale.x, viewScale.y);
        return rgbOf(frame);
    }
    int frames() const {
        int n = 0;
        for (engine::Node* child : zv->children()) n += child->tag() == kPhotoFrameTag;
        return n;
    }
    Sprite* frame() const { return dynamic_cast<Sprite*>(zv->getChildByTag(kPhotoFrameTag)); }

    ZoomView* zv = nullptr;
};

// Through the editor's photo button: the finger, the nail and a sticker, unsquashed, without the
// corner buttons, undo and redo, the category panel and the settings panel, and not the view
// behind; each of these controls and the sticker would show. The view, the editor and the scene
// keep their scales.
TEST_F(ZoomPhotoTest, PictureIsTheEditorAloneWithItsStickersButNotItsControls) {
    openEditor();
    StikerClass* stiker = addStiker({500, 600});
    driver.step();
    tap(zv->settingPanel->buttons[SettingPanel::Gear]->position());
    tap(zv->settingPanel->buttons[SettingPanel::Photo]->position());

    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->zOrder(), 150);
    EXPECT_EQ(Vec2(zv->scaleX(), zv->scaleY()), Vec2(1, 1));
    EXPECT_EQ(Vec2(mv->scaleX(), mv->scaleY()), Vec2(1, 0.8f));
    EXPECT_EQ(Vec2(scene->scaleX(), scene->scaleY()), Vec2(1, 1));
    EXPECT_TRUE(zv->settingPanel->isVisible());

    const std::vector<engine::Node*> controls{zv->legButton, zv->applyAllButton, zv->undoButton,
                                              zv->redoButton, zv->mainPanel};
    std::vector<engine::Node*> hidden = controls;
    hidden.push_back(zv->settingPanel);
    hidden.push_back(frame());
    const std::vector<uint8_t> photo = savedRgb();
    ASSERT_EQ(photo.size(), size_t(768 * 1024 * 3));
    EXPECT_TRUE(editorAloneWithout(hidden) == photo);
    for (engine::Node* shown : controls) {
        std::vector<engine::Node*> others{frame(), zv->settingPanel};
        for (engine::Node* n : controls)
            if (n != shown) others.push_back(n);
        EXPECT_FALSE(editorAloneWithout(others) == photo);
    }
    hidden.push_back(stiker);
    EXPECT_FALSE(editorAloneWithout(hidden) == photo);
}

TEST_F(ZoomPhotoTest, ASecondPhotoWithinTwoSecondsDoesNothing) {
    openEditor();
    zv->CameraClick();
    ASSERT_EQ(frames(), 1);
    fs::remove(photoPath());
    driver.advance(1.9);
    zv->CameraClick();
    EXPECT_FALSE(fs::exists(photoPath()));
    EXPECT_EQ(frames(), 1); // the first one, about to leave
    driver.advance(0.2);
    EXPECT_EQ(frames(), 0);
    zv->CameraClick();
    EXPECT_TRUE(fs::exists(photoPath()));
    EXPECT_EQ(frames(), 1);
}

// While the frame flies the editor takes no touches (its close button does not close it); the
// back key removes the frame at once and leaves the editor open.
TEST_F(ZoomPhotoTest, FlyingFrameHoldsTouchesAndGoesOnTheBackKey) {
    openEditor();
    zv->CameraClick();
    tap(zv->legButton->position());
    ASSERT_EQ(mv->getChildByTag(kZoomViewTag), zv);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), zv);
}

} // namespace
} // namespace decoration_test
