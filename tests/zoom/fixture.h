// A running decoration view (tall 768 x 1024 or wide 1024 x 768 window, generated asset pack,
// recording audio, no host, a fresh writable directory) with the zoom editor opened on a nail
// through a real tap, and touch helpers that take points in the editor's own coordinates.
#pragma once

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/headless_driver.h"
#include "engine/host.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/decoration/main_view.h"
#include "game/decoration/nail_store.h"
#include "game/overlays/setting_panel.h"
#include "game/zoom/stiker_class.h"
#include "game/zoom/zoom_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace zoom_test {

namespace fs = std::filesystem;
using engine::Sprite;
using engine::Vec2;

// Premultiplied RGBA of an image (top row first) at a point with the origin bottom left.
inline const uint8_t* pixel(const engine::Image& im, Vec2 p) {
    return &im.rgba[(size_t(im.height - 1 - int(p.y)) * size_t(im.width) + size_t(p.x)) * 4];
}
inline engine::Image load(const std::string& path) {
    std::vector<unsigned char> bytes;
    engine::Image im;
    std::string error;
    if (engine::readFile(path, bytes)) engine::decodeImage(bytes.data(), bytes.size(), im, error);
    return im;
}

class ZoomTest : public ::testing::Test {
protected:
    void SetUp() override { start({768, 1024}); }
    void TearDown() override {
        engine::Director::instance().reset();
        engine::TextureCache::instance().removeAllTextures();
        engine::setLogSink({});
        fs::remove_all(writable);
    }

    // A new decoration view on a window of `window` pixels, past its first two seconds.
    void start(engine::Size window) {
        auto& d = engine::Director::instance();
        d.reset();
        engine::TextureCache::instance().removeAllTextures();
        d.setWindowSize(window);
        engine::View* view = engine::View::create("gameView");
        const engine::Size design = designSize();
        view->setDesignResolution(design.width, design.height, engine::ResolutionPolicy::ExactFit);
        d.setView(view);
        driver = engine::HeadlessDriver{window};
        engine::setAssetSearchPath({NAILSPA_BINARY_DIR "/assets"});
        if (!engine::fileExists(engine::fullPathForFile("ZV_Finger.png")))
            GTEST_SKIP() << "needs the generated asset pack in " NAILSPA_BINARY_DIR "/assets";
        writable = fs::temp_directory_path() / ("nailspa_zoom_" + std::to_string(::getpid()));
        fs::remove_all(writable);
        ASSERT_TRUE(engine::setWritableDirectory(writable.string()));
        logLines.clear();
        engine::setLogSink(
            [this](std::string_view, std::string_view line) { logLines.emplace_back(line); });
        engine::setHostEnvironment(nullptr);
        engine::setAudioBackend(nullptr);
        engine::seedRandom(3);
        isIphone5 = true;
        _isZoomViewOpen = false;
        _isStikerOnMove = false;
        d.runScene(MainView::createScene());
        mv = static_cast<MainView*>(d.runningScene()->children().front());
        zv = nullptr;
        driver.advance(2.05);
    }

    // Taps nail n of the decoration view; the editor listens from the next frame.
    void open(int n) {
        const Sprite* back = mv->nailBackParts[size_t(n)];
        const Vec2 at = back->convertToWorldSpace(MainView::kNailHitRect.center());
        driver.tap(at);
        zv = dynamic_cast<ZoomView*>(mv->getChildByTag(kZoomViewTag));
        ASSERT_NE(zv, nullptr);
        driver.step();
    }
    // Closes the editor by its button and waits for the decoration view to take touches again.
    void closeByButton() {
        tap(on(zv->legButton));
        zv = nullptr;
        driver.advance(1.1);
    }

    // Editor points through world space, as the runner's touches arrive.
    Vec2 world(Vec2 p) const { return zv->convertToWorldSpace(p); }
    void down(Vec2 p) {
        driver.touchDown(0, world(p));
        driver.step();
    }
    void move(Vec2 p) {
        driver.touchMove(0, world(p));
        driver.step();
    }
    void up(Vec2 p) {
        driver.touchUp(0, world(p));
        driver.step();
    }
    // A tap, then time for the 0.5 s input hold of a panel action (or a sticker panel's guard).
    void tap(Vec2 p, double after = 0.6) {
        const Vec2 w = world(p);
        driver.touchDown(0, w);
        driver.step();
        driver.touchUp(0, w);
        driver.step();
        driver.advance(after);
    }
    void drag(Vec2 from, Vec2 to) {
        down(from);
        move(to);
        up(to);
    }
    // A point of a sprite in editor space, a little off its centre: a button scaled to 0 still
    // owns the single point where its anchor lands.
    Vec2 on(const engine::Node* n, Vec2 offset = {7, 5}) const {
        const engine::Size s = n->contentSize();
        return zv->convertToNodeSpace(
            n->convertToWorldSpace(Vec2{s.width / 2, s.height / 2} + offset));
    }

    // Opens category c, paging the strip when c is on its other page.
    void openCategory(int c) {
        const bool secondPage = zv->mainPrevArrow->opacity() == MainView::kArrowEnabled;
        if (c < 2 && secondPage) tap(on(zv->mainPrevArrow));
        if (c > 3 && !secondPage) tap(on(zv->mainNextArrow));
        tap(on(zv->categoryButtons[size_t(c)]));
    }
    // Opens category c if needed and taps item j, paging its panel there.
    void pick(int c, int j) {
        if (zv->currentCategory != c) openCategory(c);
        const size_t ci = size_t(c);
        while (zv->subPanels[ci]->tag() < j / 4 + 1) tap(on(zv->subNextArrows[ci]));
        while (zv->subPanels[ci]->tag() > j / 4 + 1) tap(on(zv->subPrevArrows[ci]));
        tap(on(zv->itemButtons[ci][size_t(j)]));
    }

    StikerClass* stiker(int tag) const {
        return dynamic_cast<StikerClass*>(zv->getChildByTag(tag));
    }
    // Taps entry e of a sticker's panel, after its 0.1 s guard.
    void press(StikerClass* s, int e) { tap(on(s->panelButtons[size_t(e)], {0, 0}), 0.15); }

    static std::string pictureOf(const Sprite* s) {
        return s && s->texture() ? fs::path(s->texture()->path()).filename().string() : "";
    }
    int linesContaining(const std::string& text) const {
        int n = 0;
        for (const std::string& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }

    engine::HeadlessDriver driver{{768, 1024}};
    fs::path writable;
    std::vector<std::string> logLines;
    MainView* mv = nullptr;
    ZoomView* zv = nullptr;
};

} // namespace zoom_test
