// The nail design store: the round trip of a design from the editor to the hand and back, in
// both layouts; apply-to-all; closing by the back key and the hand-over to the decoration view;
// bad files and a directory that cannot be written.
#include "fixture.h"

#include "engine/frame.h"
#include "game/overlays/all_nail_confirm_popup.h"
#include "game/overlays/home_confirm_popup.h"

#include <fstream>
#include <functional>
#include <unistd.h>

namespace zoom_test {
namespace {

// Not symmetric on purpose: paint in the nail's upper left, stickers off centre.
// (The wide layout's canvas ends at y = 768.)
constexpr Vec2 kPaintFrom{270, 700}, kPaintTo{300, 690};
constexpr Vec2 kPaintMirror{490, 700}; // kPaintFrom mirrored about the nail's axis (x = 380)
constexpr Vec2 kPaintBelow{270, 594};  // and about the nail's middle (y = 647)

struct Saved {
    std::string name;
    Vec2 position, scale;
    float rotation;
    bool lock;
};
std::vector<Saved> liveStikers(const ZoomView* zv) {
    std::vector<Saved> out;
    for (int tag = ZoomView::kFirstStikerTag; tag < zv->nextStikerTag; ++tag)
        if (auto* s = dynamic_cast<StikerClass*>(zv->getChildByTag(tag)))
            out.push_back({s->getStikerName(), s->getStikerPosition(), s->getStikerScale(),
                           s->getStikerRotation(), s->isStikerLock()});
    return out;
}

class StoreTest : public ZoomTest {
protected:
    // Paint, pattern 4 and three stickers, one from each set.
    void designNail() {
        pick(ZoomView::kBrush, 5);
        drag(kPaintFrom, kPaintTo);
        pick(ZoomView::kPattern, 4);
        pick(ZoomView::kStikers1, 0);
        pick(ZoomView::kStikers2, 6);
        pick(ZoomView::kStikers3, 13);
    }
    // The same, the middle sticker dragged off centre, turned, grown and pinned.
    void designAndArrange() {
        pick(ZoomView::kBrush, 5);
        drag(kPaintFrom, kPaintTo);
        pick(ZoomView::kPattern, 4);
        pick(ZoomView::kStikers1, 0);
        pick(ZoomView::kStikers2, 6);
        StikerClass* s = stiker(1001);
        ASSERT_NE(s, nullptr);
        drag(s->getStikerPosition(), {520, 560});
        press(s, StikerClass::kRotateRight);
        press(s, StikerClass::kBigger);
        press(s, StikerClass::kPin);
        ASSERT_TRUE(s->isStikerLock());
        pick(ZoomView::kStikers3, 13);
    }
};

TEST_F(StoreTest, ADesignSurvivesTheRoundTripInBothLayouts) {
    for (engine::Size window : {engine::Size{768, 1024}, engine::Size{1024, 768}}) {
        SCOPED_TRACE(window.width);
        start(window);
        const engine::Size d = windowDesignSize();
        // The nail's hit test and its pictures share the W x H space from the start.
        EXPECT_EQ(mv->nailBackParts[3]->contentSize(), d);
        open(3);
        EXPECT_TRUE(_isZoomViewOpen);
        designAndArrange();
        EXPECT_EQ(zv->nextStikerTag, 1003);
        EXPECT_TRUE(mv->stikerRecords[3].empty()); // live stickers while the editor is open
        const engine::Image paint = zv->paintTexture->image();
        const std::vector<Saved> live = liveStikers(zv);
        ASSERT_EQ(live.size(), 3u);
        EXPECT_TRUE(stiker(1002)->getPanelStatus()); // the last one added is selected

        // The selected sticker's panel is not in the picture, and is open again afterwards.
        zv->SavePhoto(false);
        EXPECT_TRUE(stiker(1002)->getPanelStatus());
        EXPECT_EQ(pixel(load(nailUpPartPath(3)), {670, 630})[3], 0);
        mv->stikerRecords[3].clear(); // SavePhoto appends: the real close follows

        closeByButton();
        EXPECT_FALSE(_isZoomViewOpen);
        for (const std::string& path :
             {nailBackPartPath(3), nailPatternPath(3), nailUpPartPath(3)}) {
            const engine::Image im = load(path);
            EXPECT_EQ(im.width, int(d.width)) << path;
            EXPECT_EQ(im.height, int(d.height)) << path;
        }
        // Upright, unmirrored: the paint is where it was painted, not at its mirror images.
        const engine::Image back = load(nailBackPartPath(3));
        EXPECT_EQ(pixel(back, kPaintFrom)[3], 255);
        EXPECT_EQ(pixel(back, kPaintMirror)[3], 0);
        EXPECT_EQ(pixel(back, kPaintBelow)[3], 0);
        EXPECT_EQ(mv->patternIndex[3], 4);
        ASSERT_EQ(mv->stikerRecords[3].size(), 3u);
        for (size_t k = 0; k < live.size(); ++k) {
            const MainView::StikerManage& r = mv->stikerRecords[3][k];
            EXPECT_EQ(r.name, live[k].name);
            EXPECT_EQ(r.position, live[k].position);
            EXPECT_EQ(r.scale, live[k].scale);
            EXPECT_EQ(r.rotation, live[k].rotation);
            EXPECT_EQ(r.lock, live[k].lock);
        }
        for (auto* layer : {&mv->nailBackParts, &mv->nailPatterns, &mv->nailUpParts}) {
            EXPECT_TRUE((*layer)[3]->isVisible());
            EXPECT_EQ((*layer)[3]->contentSize(), d);
        }

        open(3);
        EXPECT_EQ(zv->paintTexture->image().rgba, paint.rgba);
        EXPECT_EQ(zv->patternSprite->opacity(), 255);
        EXPECT_EQ(pictureOf(zv->patternSprite), "UseItem_3_5.png");
        EXPECT_EQ(zv->itemButtons[ZoomView::kPattern][4]->color(), MainView::kChosenTint);
        EXPECT_EQ(zv->nextStikerTag, 1003);
        EXPECT_TRUE(mv->stikerRecords[3].empty());
        const std::vector<Saved> back2 = liveStikers(zv);
        ASSERT_EQ(back2.size(), 3u);
        for (size_t k = 0; k < live.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_NE(stiker(1000 + int(k)), nullptr);
            EXPECT_EQ(back2[k].name, live[k].name);
            EXPECT_EQ(back2[k].position, live[k].position);
            EXPECT_EQ(back2[k].scale, live[k].scale);
            EXPECT_EQ(back2[k].rotation, live[k].rotation);
            EXPECT_EQ(back2[k].lock, live[k].lock);
        }
        EXPECT_EQ(pictureOf(stiker(1001)->panelButtons[StikerClass::kPin]),
                  "Item_panel_lock_0.png");
    }
}

// The nail on the hand shows the editor's nail shrunk and turned onto it: the painted corner
// lands on the hand where the nail sprite's transform puts it, its mirror image stays bare.
TEST_F(StoreTest, TheHandShowsTheEditorsDesignWhereItWasPainted) {
    driver.advance(1.0); // the cut-out is done; nothing animates any more
    const engine::Image before = engine::composeFrame();
    open(2);
    pick(ZoomView::kBrush, 15); // (205, 0, 9)
    for (float y = 640; y <= 720; y += 10) drag({250, y}, {330, y});
    closeByButton();
    const engine::Image after = engine::composeFrame();
    const Sprite* nail = mv->nailBackParts[2];
    auto at = [&](const engine::Image& im, Vec2 editorPoint) {
        return pixel(im, nail->convertToWorldSpace(editorPoint));
    };
    const uint8_t* painted = at(after, {290, 680});
    EXPECT_GT(int(painted[0]) - int(painted[1]), 100);
    EXPECT_NE(std::vector<uint8_t>(painted, painted + 3),
              std::vector<uint8_t>(at(before, {290, 680}), at(before, {290, 680}) + 3));
    for (Vec2 mirror : {Vec2{470, 680}, Vec2{290, 614}})
        EXPECT_EQ(std::vector<uint8_t>(at(after, mirror), at(after, mirror) + 4),
                  std::vector<uint8_t>(at(before, mirror), at(before, mirror) + 4));
}

// Paint across the nail's outline: the first save keeps what lies on the nail, and from then on
// the nail goes through the store unchanged, its soft edge too.
TEST_F(StoreTest, PaintOverTheOutlineSurvivesRepeatedRoundTrips) {
    open(6);
    pick(ZoomView::kBrush, 7);
    for (float y = 560; y <= 760; y += 20) drag({180, y}, {280, y});
    closeByButton();
    open(6);
    const engine::Image once = zv->paintTexture->image();
    EXPECT_EQ(pixel(once, {190, 600})[3], 0); // beside the nail
    EXPECT_EQ(pixel(once, {270, 600})[3], 255);
    for (int trip = 0; trip < 2; ++trip) {
        closeByButton();
        open(6);
        EXPECT_EQ(zv->paintTexture->image().rgba, once.rgba) << trip;
    }
}

// Shrunk onto the hand, paint beside the nail would show through the next nail's hole: only the
// paint on the nail is saved.
TEST_F(StoreTest, PaintBesideTheNailStaysOffTheNeighbouringNail) {
    driver.advance(1.0);
    const engine::Image before = engine::composeFrame();
    // The side of nail 1 that faces nail 2.
    const Vec2 neighbour = mv->nailBackParts[1]->convertToWorldSpace({500, 647});
    open(2);
    const Vec2 there = mv->nailBackParts[2]->convertToNodeSpace(neighbour); // nail 2's picture
    ASSERT_GT(there.x, 30); // off nail 2, on the canvas
    ASSERT_LT(there.x, 160);
    pick(ZoomView::kBrush, 15);
    for (float dy = -60; dy <= 60; dy += 10) drag(there + Vec2{-30, dy}, there + Vec2{60, dy});
    drag({330, 640}, {430, 640}); // and some on the nail
    closeByButton();
    const engine::Image back = load(nailBackPartPath(2));
    EXPECT_EQ(pixel(back, there)[3], 0);
    EXPECT_EQ(pixel(back, {380, 640})[3], 255);
    const engine::Image after = engine::composeFrame();
    EXPECT_TRUE(std::equal(pixel(before, neighbour), pixel(before, neighbour) + 4,
                           pixel(after, neighbour)));
}

TEST_F(StoreTest, ApplyToAllCopiesTheWholeDesignIncludingThePatternToEveryNail) {
    open(3);
    designNail();
    tap(on(zv->applyAllButton));
    auto* popup = dynamic_cast<AllNailConfirmPopup*>(zv->getChildByTag(kConfirmPopupTag));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->zOrder(), ZoomView::kPopupZ);
    driver.advance(0.2); // the popup listens 0.1 s after it opened
    driver.tap(popup->yesButton->convertToWorldSpace(
        {popup->yesButton->contentSize().width / 2, popup->yesButton->contentSize().height / 2}));
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), nullptr);
    zv = nullptr;

    std::vector<unsigned char> first[3];
    const char* kinds[3] = {kNailBackPartFile, kNailPatternFile, kNailUpPartFile};
    for (int n = 0; n < MainView::kNails; ++n) {
        SCOPED_TRACE(n);
        for (int k = 0; k < 3; ++k) {
            std::vector<unsigned char> bytes;
            ASSERT_TRUE(
                engine::readFile(engine::writableDirectory() + engine::format(kinds[k], n), bytes));
            if (n == 0) first[k] = bytes;
            EXPECT_EQ(bytes, first[k]);
        }
        EXPECT_EQ(mv->stikerRecords[size_t(n)].size(), 3u);
        EXPECT_EQ(mv->stikerRecords[size_t(n)][1].name, mv->stikerRecords[0][1].name);
        for (auto* layer : {&mv->nailBackParts, &mv->nailPatterns, &mv->nailUpParts})
            EXPECT_TRUE((*layer)[size_t(n)]->isVisible());
        EXPECT_EQ(mv->patternIndex[size_t(n)], 4);
    }

    // Another nail opens with the pattern it shows, and closing it unchanged keeps it.
    driver.advance(1.1);
    const engine::Image pattern = load(nailPatternPath(7));
    open(7);
    EXPECT_EQ(zv->patternSprite->opacity(), 255);
    closeByButton();
    EXPECT_EQ(load(nailPatternPath(7)).rgba, pattern.rgba);
}

// The back key with the popup open closes only the popup; the next one saves and closes. Neither
// reaches the view behind, whose own back key rests 3 s after the close.
TEST_F(StoreTest, BackKeyClosesThePopupThenTheEditorWithoutTheHomeConfirmation) {
    open(4);
    pick(ZoomView::kStikers1, 2);
    tap(on(zv->applyAllButton));
    tap(on(zv->applyAllButton)); // the popup is open: nothing
    EXPECT_NE(zv->getChildByTag(kConfirmPopupTag), nullptr);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(zv->getChildByTag(kConfirmPopupTag), nullptr);
    EXPECT_EQ(zv->applyAllButton->numberOfRunningActions(), 0u); // no guard for the popup
    EXPECT_FALSE(fs::exists(nailBackPartPath(4)));
    // The view behind, which sees the key too, leaves it to the open editor.
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);
    driver.advance(2.1);

    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), nullptr);
    EXPECT_TRUE(fs::exists(nailBackPartPath(4)));
    EXPECT_EQ(mv->stikerRecords[4].size(), 1u);
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);
    EXPECT_TRUE(_isZoomViewOpen);

    // Touches come back to the view 1 s after the close, the back key 3 s after it.
    driver.advance(0.8);
    driver.tap(mv->nailBackParts[1]->convertToWorldSpace(MainView::kNailHitRect.center()));
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), nullptr);
    driver.advance(0.3);
    EXPECT_FALSE(_isZoomViewOpen);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);
    driver.advance(2.0);
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_NE(mv->getChildByTag(kConfirmPopupTag), nullptr);
}

// While a back key's 10 s guard runs on applyAllButton the editor answers neither touches nor
// the back key.
TEST_F(StoreTest, TheTenSecondGuardHoldsTouchesAndTheBackKey) {
    open(1);
    zv->applyAllButton->runAction(engine::Delay::create(10.0f));
    tap(on(zv->legButton));
    driver.key(engine::kKeyBack);
    driver.step();
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), zv);
    // Nor does the view behind.
    EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);
    driver.advance(9.5);
    tap(on(zv->legButton));
    EXPECT_EQ(mv->getChildByTag(kZoomViewTag), nullptr);
}

// Whatever the editor's back key does (closing its popup, its home confirmation or the flying
// photo, or nothing under its guard), the view behind does not answer it.
TEST_F(StoreTest, NoBackKeyForTheEditorReachesTheViewBehind) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool editorStays;
    };
    const Case cases[] = {
        {"the apply-to-all popup", [this] { tap(on(zv->applyAllButton)); }, true},
        {"the editor's home popup",
         [this] { zv->addChild(HomeConfirmPopup::create(), 150, kConfirmPopupTag); }, true},
        {"the photo frame", [this] { zv->CameraClick(); }, true},
        {"the 10 s guard", [this] { zv->applyAllButton->runAction(engine::Delay::create(10.0f)); },
         true},
        {"no overlay: the editor closes", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(2);
        driver.advance(1.1); // past the view's redraw window, whose delay would hold its key
        c.setUp();
        ASSERT_NE(zv, nullptr);
        driver.key(engine::kKeyBack);
        driver.step();
        EXPECT_EQ(mv->getChildByTag(kZoomViewTag) == zv, c.editorStays);
        if (c.editorStays) {
            EXPECT_EQ(zv->getChildByTag(kConfirmPopupTag), nullptr);
        }
        EXPECT_EQ(mv->getChildByTag(kConfirmPopupTag), nullptr);
        if (c.editorStays) zv->closeEditor(false);
        zv = nullptr;
        driver.advance(3.1); // past the view's rest after a close
    }
}

// --- bad input ---------------------------------------------------------------------------------

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An opaque blue picture of `size` saved under `path`: an older file under a nail's name.
void plantOlder(const std::string& path, engine::Size size) {
    engine::Image older;
    older.width = int(size.width), older.height = int(size.height);
    older.rgba.resize(size_t(older.width) * size_t(older.height) * 4);
    for (size_t i = 0; i < older.rgba.size(); i += 4) older.rgba[i + 2] = older.rgba[i + 3] = 255;
    ASSERT_TRUE(engine::savePng(path, older, true));
}

TEST_F(StoreTest, ABadPaintPictureGivesOneLineAndAnEmptyCanvas) {
    // A valid design picture to spoil.
    open(5);
    pick(ZoomView::kBrush, 0);
    drag({300, 600}, {400, 650});
    closeByButton();
    std::vector<unsigned char> good;
    ASSERT_TRUE(engine::readFile(nailBackPartPath(5), good));
    engine::Image small;
    small.width = small.height = 8;
    small.rgba.assign(8 * 8 * 4, 255);
    std::vector<unsigned char> smallPng;
    std::string error;
    ASSERT_TRUE(engine::encodePng(small, true, smallPng, error));

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"truncated",
         std::vector<unsigned char>(good.begin(), good.begin() + long(good.size() / 2))},
        {"wrong size", smallPng},
        {"not a png", {'p', 'n', 'g'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(nailBackPartPath(5), c.bytes);
        logLines.clear();
        open(5);
        EXPECT_EQ(linesContaining("nailBackPart_5.png"), 1);
        const engine::Image canvas = zv->paintTexture->image();
        EXPECT_EQ(std::count(canvas.rgba.begin(), canvas.rgba.end(), 0), long(canvas.rgba.size()));
        closeByButton(); // writes a good (empty) picture again
    }
}

// Each picture of a design reaches the disk before it takes the nail's name (else a power cut can
// leave an empty picture under it), and the folder's new names after.
TEST_F(StoreTest, EachPictureIsSyncedBeforeItTakesItsNameAndTheFolderAfter) {
    std::vector<std::string> synced;
    engine::setSyncFunction([&](int fd) {
        char link[4096] = {};
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(self.c_str(), link, sizeof link - 1);
        synced.emplace_back(link, size_t(std::max<ssize_t>(n, 0)));
        return 0;
    });
    open(4);
    closeByButton();
    engine::setSyncFunction(nullptr);
    const std::string folder = fs::canonical(writable).string();
    std::vector<std::string> expected;
    for (const char* file : kNailLayerFiles)
        expected.insert(expected.end(), {folder + "/" + engine::format(file, 4) + ".tmp", folder});
    EXPECT_EQ(synced, expected);
}

// A save that fails loses the design with one line, and the hand shows only what this save
// wrote: never an older picture that lies under the nail's names (here a wide-layout one).
TEST_F(StoreTest, AFailedSaveLosesTheDesignWithOneLineAndShowsOnlyWhatItWrote) {
    const engine::Size wide{1024, 768};
    struct Case {
        const char* what;
        int nail;
        std::function<void(int nail)> block; // after the editor opened
        std::array<bool, 3> shown;           // back part, pattern, sticker layer
    };
    const Case cases[] = {
        {"the writable directory is a file",
         6,
         [&](int) {
             // Nothing can be written under it, whoever runs the test.
             fs::remove_all(writable);
             std::ofstream(writable.string()) << "not a directory";
         },
         {false, false, false}},
        {"older pattern and sticker layer, the back part's temporary blocked",
         7,
         [&](int n) {
             plantOlder(nailPatternPath(n), wide);
             plantOlder(nailUpPartPath(n), wide);
             fs::create_directories(nailBackPartPath(n) + ".tmp");
         },
         {false, false, false}},
        {"an older sticker layer, the pattern's temporary blocked",
         8,
         [&](int n) {
             plantOlder(nailUpPartPath(n), wide);
             fs::create_directories(nailPatternPath(n) + ".tmp");
         },
         {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.nail);
        pick(ZoomView::kStikers1, 1);
        c.block(c.nail);
        logLines.clear();
        closeByButton();
        EXPECT_EQ(linesContaining("nail design not saved"), 1);
        EXPECT_EQ(logLines.size(), size_t(linesContaining("pos[")) + 1); // and the touch lines
        const size_t n = size_t(c.nail);
        const Sprite* layers[] = {mv->nailBackParts[n], mv->nailPatterns[n], mv->nailUpParts[n]};
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(layers[k]->isVisible(), c.shown[k]) << k;
            EXPECT_EQ(layers[k]->contentSize(), windowDesignSize()) << k;
        }
        EXPECT_EQ(mv->stikerRecords[n].size(), 1u); // the records live in memory
        EXPECT_FALSE(_isZoomViewOpen);

        // The game carries on, and once the fault is gone the design is saved and shown.
        if (!fs::is_directory(writable)) fs::remove(writable);
        fs::create_directories(writable);
        for (const std::string& path : {nailBackPartPath(c.nail), nailPatternPath(c.nail)})
            fs::remove(path + ".tmp");
        open(c.nail);
        EXPECT_NE(stiker(1000), nullptr);
        logLines.clear();
        closeByButton();
        EXPECT_EQ(linesContaining("nail design not saved"), 0);
        for (const Sprite* layer : layers) EXPECT_TRUE(layer->isVisible());
    }
}

// The editor brings back only the paint that the nail's latest save wrote, as the hand shows
// only that: a picture under the nail's name that no save of this visit wrote, or that a failed
// save left from an earlier design, stays off the canvas. Pattern and stickers come from the
// records in memory, and the history starts from the nail as it came back.
TEST_F(StoreTest, AReopenedNailBringsBackOnlyThePaintItsLatestSaveWrote) {
    const engine::Size d = windowDesignSize();
    auto paint = [&](float y) {
        pick(ZoomView::kBrush, 5);
        drag({270, y}, {300, y - 10});
    };
    // Each row leaves its nail closed; `painted` is what the canvas must show when it reopens.
    struct Case {
        const char* what;
        int nail;
        std::function<void(int n, engine::Image& painted)> before;
    };
    const Case cases[] = {
        {"no save, a picture under the nail's name", 1,
         [&](int n, engine::Image&) { plantOlder(nailBackPartPath(n), d); }},
        {"a saved design, then a save whose back part failed", 2,
         [&](int n, engine::Image&) {
             open(n);
             paint(700);
             closeByButton();
             open(n);
             paint(600);
             pick(ZoomView::kStikers1, 1);
             fs::create_directories(nailBackPartPath(n) + ".tmp");
             closeByButton();
             fs::remove(nailBackPartPath(n) + ".tmp");
             ASSERT_TRUE(fs::exists(nailBackPartPath(n))); // the earlier design's
         }},
        {"a save into a writable directory that is a file, then another layout's picture", 3,
         [&](int n, engine::Image&) {
             open(n);
             paint(700);
             fs::remove_all(writable);
             std::ofstream(writable.string()) << "not a directory";
             closeByButton();
             fs::remove(writable);
             fs::create_directories(writable);
             plantOlder(nailBackPartPath(n), {d.height, d.width});
         }},
        {"a saved design, the store emptied, the picture left behind", 4,
         [&](int n, engine::Image&) {
             open(n);
             paint(700);
             closeByButton();
             mv->removeOldNail();
             plantOlder(nailBackPartPath(n), d);
         }},
        {"a save whose pattern failed after its paint was written", 5,
         [&](int n, engine::Image& painted) {
             open(n);
             paint(700);
             painted = zv->paintTexture->image();
             fs::create_directories(nailPatternPath(n) + ".tmp");
             closeByButton();
             fs::remove(nailPatternPath(n) + ".tmp");
         }},
        {"a saved design, then another nail saved", 6,
         [&](int n, engine::Image& painted) {
             open(n);
             paint(700);
             painted = zv->paintTexture->image();
             closeByButton();
             open(n + 1);
             closeByButton();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Image painted; // an empty canvas unless the row painted one that was saved
        painted.width = int(d.width), painted.height = int(d.height);
        painted.rgba.assign(size_t(painted.width) * size_t(painted.height) * 4, 0);
        c.before(c.nail, painted);
        if (HasFatalFailure()) return;
        const size_t records = mv->stikerRecords[size_t(c.nail)].size();

        logLines.clear();
        open(c.nail);
        EXPECT_EQ(linesContaining("nailBackPart"), 0); // nor a picture refused
        EXPECT_EQ(zv->paintTexture->image().rgba, painted.rgba);
        EXPECT_EQ(zv->nextStikerTag, ZoomView::kFirstStikerTag + int(records));
        EXPECT_FALSE(zv->history.canUndo());
        // A stroke taken back leaves the canvas as it came back.
        paint(650);
        tap(on(zv->undoButton));
        EXPECT_EQ(zv->paintTexture->image().rgba, painted.rgba);
        closeByButton();
    }
}

} // namespace
} // namespace zoom_test
