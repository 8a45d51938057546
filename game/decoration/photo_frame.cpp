// The photo: capture, save, the gallery, the flying frame. One function per step, in order.
#include "game/decoration/photo_frame.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "game/app/asset_catalog.h"
#include "game/app/bridge.h"
#include "game/app/helpers.h"
#include "game/app/layout.h"

#include <cassert>
#include <vector>

using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

constexpr int kPhotoZ = -1;             // under the frame's border
constexpr float kPhotoScale = 0.9f;     // fills the frame's opening
constexpr float kFrameTiltDegrees = 10; // the frame turns by [-10, 10)
constexpr float kFrameScale = 0.8f;
constexpr float kFrameWaitSeconds = 1.0f; // at the centre, before it slides
constexpr float kFrameSlideSeconds = 1.0f;
constexpr Vec2 kFrameSlide{2500, 0}; // well past the right edge in either layout

// The banner squeeze of the running scene, as it was before the capture.
struct SceneScale {
    engine::Scene* scene = nullptr;
    Vec2 scale{1, 1};
};

engine::RenderTarget* createCaptureTarget() {
    const engine::Size d = windowDesignSize();
    engine::RenderTarget* target = engine::RenderTarget::create(int(d.width), int(d.height));
    assert(target && "the design size is always positive");
    target->setPosition(kParkingPoint);
    return target;
}

SceneScale unsqueezeScene() {
    SceneScale noted{engine::Director::instance().runningScene()};
    if (!noted.scene) return noted;
    noted.scale = {noted.scene->scaleX(), noted.scene->scaleY()};
    noted.scene->setScale(1);
    return noted;
}

void restoreScene(const SceneScale& noted) {
    if (noted.scene) noted.scene->setScale(noted.scale.x, noted.scale.y);
}

// A control that was hidden already stays hidden afterwards.
void drawWithout(engine::RenderTarget* target, Node* screen,
                 std::initializer_list<Node*> controls) {
    struct Hidden {
        Node* node;
        bool wasVisible;
    };
    std::vector<Hidden> hidden;
    for (Node* c : controls) {
        assert(c && "a screen's controls exist once it is built");
        hidden.push_back({c, c->isVisible()});
        c->setVisible(false);
    }
    engine::flushRenderer();
    target->begin();
    target->drawNode(screen);
    target->end();
    engine::flushRenderer();
    for (const Hidden& h : hidden) h.node->setVisible(h.wasVisible);
}

// A photo that was not saved is not handed on: the file under its name, if any, is an older one.
// The engine's line says why the save failed.
void saveForGallery(engine::RenderTarget* target) {
    const std::string path = photoPath();
    if (target->saveToFile(path, false)) BridgeClass::saveToGallery(path.c_str());
}

// The first frame picture places the photo; the others share its size.
Sprite* addFrame(Node* screen) {
    Sprite* frame = Sprite::create(fileName(assets::decor::kFrames, 1));
    frame->setPosition(kParkingPoint);
    screen->addChild(frame, kPhotoFrameZ, kPhotoFrameTag);
    return frame;
}

// Made from the target's texture, which is stored bottom row first: flipped, it shows upright.
void addPhoto(Sprite* frame, engine::RenderTarget* target) {
    Sprite* photo = Sprite::createWithTexture(target->texture());
    const engine::Size f = frame->contentSize();
    photo->setPosition(f.width / 2, f.height / 2);
    frame->addChild(photo, kPhotoZ);
    photo->setScale(kPhotoScale);
    photo->setFlippedY(true);
}

// The photo keeps the place it took from the first frame picture.
void tiltAndPickFrame(Sprite* frame) {
    frame->setRotation(kFrameTiltDegrees * (2 * engine::randomFloat01() - 1));
    frame->setScale(kFrameScale);
    frame->setTexture(
        fileName(assets::decor::kFrames, int(engine::random() % assets::decor::kFrames.count) + 1));
}

void flyOff(Sprite* frame) {
    const engine::Size d = windowDesignSize();
    frame->setPosition(d.width / 2, d.height / 2);
    frame->runAction(engine::Sequence::create(
        {engine::Delay::create(kFrameWaitSeconds),
         engine::MoveBy::create(kFrameSlideSeconds, kFrameSlide), engine::RemoveSelf::create()}));
}

} // namespace

std::string photoPath() {
    return engine::writableDirectory() + kPhotoFile;
}

void takePhoto(Node* screen, std::initializer_list<Node*> controls,
               std::optional<Vec2> layoutScale) {
    engine::RenderTarget* target = createCaptureTarget();
    const SceneScale squeeze = unsqueezeScene();
    if (layoutScale) screen->setScale(1);
    drawWithout(target, screen, controls);
    restoreScene(squeeze);
    if (layoutScale) screen->setScale(layoutScale->x, layoutScale->y);
    saveForGallery(target);

    Sprite* frame = addFrame(screen);
    addPhoto(frame, target);
    tiltAndPickFrame(frame);
    flyOff(frame);
}
