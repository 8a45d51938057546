// A running decoration view (tall 768 x 1024 or wide 1024 x 768 window, generated asset pack,
// recording audio, no host, a fresh writable directory) with the zoom editor opened on a nail
// through a real tap, and touch helpers that take points in the editor's own coordinates.
#pragma once

#include "tests/support/game_fixture.h"

#include "engine/image.h"
#include "engine/input.h"
#include "engine/render_target.h"
#include "game/decoration/main_view.h"
#include "game/decoration/nail_store.h"
#include "game/overlays/setting_panel.h"
#include "game/zoom/stiker_class.h"
#include "game/zoom/zoom_view.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zoom_test {

namespace fs = std::filesystem;
using engine::Sprite;
using engine::Vec2;
using test_support::pictureOf;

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

class ZoomTest : public test_support::GameTest {
protected:
    void SetUp() override { start({768, 1024}); }

    // A new decoration view on a window of `window` pixels, past its first two seconds.
    void start(engine::Size window) {
        startGame(window, "ZV_Finger.png", 3);
        if (IsSkipped() || HasFatalFailure()) return;
        auto& d = engine::Director::instance();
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

    // Touches arrive through world space in the editor's coordinates, as the runner's do.
    const engine::Node* touchSpace() const override { return zv; }
    // A tap, then time for the 0.5 s input hold of a panel action (or a sticker panel's guard).
    void tap(Vec2 p, double after = 0.6) { touches().tap(p, after); }
    void drag(Vec2 from, Vec2 to) {
        down(from);
        move(to);
        up(to);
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

    MainView* mv = nullptr;
    ZoomView* zv = nullptr;
};

} // namespace zoom_test
