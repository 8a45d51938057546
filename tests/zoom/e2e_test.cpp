// The editor end to end: `nailspa --headless` on the scripts of e2e/, checked on their traces,
// dumps and shots: the painted corner of nail 2 is seen on the hand where the nail's transform
// puts it (editor.script), a back key for the editor's popup stays the editor's
// (back_key.script), strokes and a sticker undone and redone (undo.script).
#include "engine/image.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Played {
    int status = -1;
    std::vector<std::string> trace; // without the times
    fs::path dir;

    std::string dump(const std::string& name) const { return test_support::readText(dir / name); }
    engine::Image shot(const std::string& name) const {
        const std::string bytes = test_support::readText(dir / name);
        engine::Image im;
        std::string error;
        engine::decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), im,
                            error);
        return im;
    }
};

Played play(const std::string& script) {
    Played run;
    run.dir = fs::path(::testing::TempDir()) / ("nailspa_zoom_e2e_" + std::to_string(::getpid()));
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    const test_support::ChildOutcome r =
        test_support::runChild({NAILSPA_RUNNER, "--headless", "--trace", "--no-host", "--assets",
                                NAILSPA_ASSETS, "--writable", (run.dir / "w").string(), "--script",
                                std::string(NAILSPA_SOURCE_DIR) + "/tests/zoom/e2e/" + script},
                               run.dir);
    for (const test_support::TraceLine& line : test_support::traceLines(r.out))
        run.trace.push_back(line.text);
    run.status = r.status;
    return run;
}

// Where a point of a nail's W x H design picture is seen: through the sprite's dump line (its
// position, scale and clockwise rotation about the picture's centre), then the decoration view's
// squash to 0.8 about y = 512.
bool seenAt(const std::string& dump, const std::string& picture, float x, float y, float& sx,
            float& sy) {
    const size_t at = dump.find(picture + "\" pos=");
    if (at == std::string::npos) return false;
    float px, py, scale, scaleY, rot;
    if (std::sscanf(dump.c_str() + at + picture.size(), "\" pos=%f,%f scale=%f,%f rot=%f", &px, &py,
                    &scale, &scaleY, &rot) != 5)
        return false;
    const float a = rot * 3.14159265f / 180, lx = (x - 384) * scale, ly = (y - 512) * scale;
    const float vx = px + lx * std::cos(a) + ly * std::sin(a);
    const float vy = py - lx * std::sin(a) + ly * std::cos(a);
    sx = vx;
    sy = 512 + 0.8f * (vy - 512);
    return true;
}

const uint8_t* pixel(const engine::Image& im, float x, float y) {
    return &im.rgba[(size_t(im.height - 1 - int(y)) * size_t(im.width) + size_t(x)) * 4];
}

size_t indexOf(const std::vector<std::string>& trace, const std::string& line, size_t from = 0) {
    for (size_t i = from; i < trace.size(); ++i)
        if (trace[i] == line) return i;
    return trace.size();
}

TEST(ZoomE2E, TheEditorFromANailTapToAllTenNails) {
    const Played run = play("editor.script");
    ASSERT_EQ(run.status, 0);
    const auto& t = run.trace;

    // Opened, three stickers added and one deleted, closed; reopened with the two; the popup's
    // yes closes it for all nails; nail 5 opened and closed by the back key.
    const std::vector<std::string> inOrder = {"add ZoomView MainView z=100 tag=12345",
                                              "add StikerClass ZoomView z=10 tag=1000",
                                              "add StikerClass ZoomView z=10 tag=1001",
                                              "add StikerClass ZoomView z=10 tag=1002",
                                              "remove StikerClass",
                                              "remove ZoomView",
                                              "add ZoomView MainView z=100 tag=12345",
                                              "add StikerClass ZoomView z=10 tag=1001",
                                              "add AllNailConfirmPopup ZoomView z=111 tag=2373",
                                              "remove ZoomView",
                                              "add ZoomView MainView z=100 tag=12345",
                                              "add StikerClass ZoomView z=10 tag=1001",
                                              "remove ZoomView"};
    size_t at = 0;
    for (const std::string& line : inOrder) {
        at = indexOf(t, line, at);
        ASSERT_LT(at, t.size()) << "no '" << line << "' in order";
        ++at;
    }
    EXPECT_EQ(indexOf(t, "add StikerClass ZoomView z=10 tag=1002", indexOf(t, "remove ZoomView")),
              t.size()); // the deleted one never comes back
    // The back key that closed the editor opened no home confirmation.
    EXPECT_EQ(indexOf(t, "add HomeConfirmPopup MainView z=1000 tag=2373"), t.size());

    // The pinned sticker stayed where it was added; the reopened editor has both stickers.
    const std::string reopened = run.dump("zoom_09.dump");
    EXPECT_NE(reopened.find("\"UseItem_5_4.png\" pos=380,665 scale=1.1,1.1 rot=20"),
              std::string::npos);
    EXPECT_NE(reopened.find("\"Item_panel_lock_0.png\""), std::string::npos);
    EXPECT_NE(reopened.find("\"UseItem_3_3.png\" pos=380,407 scale=1,1 rot=0 op=255"),
              std::string::npos);

    // On the hand: the red patch of the nail's upper left, not at its mirror image.
    const std::string hand = run.dump("zoom_08.dump");
    const engine::Image shot = run.shot("zoom_08_on_the_hand.png");
    ASSERT_EQ(shot.width, 768);
    float x, y, mx, my;
    ASSERT_TRUE(seenAt(hand, "nailBackPart_2.png", 245, 690, x, y));
    ASSERT_TRUE(seenAt(hand, "nailBackPart_2.png", 515, 690, mx, my));
    const uint8_t* painted = pixel(shot, x, y);
    EXPECT_GT(int(painted[0]) - int(painted[1]), 100) << x << "," << y;
    const uint8_t* mirror = pixel(shot, mx, my);
    EXPECT_LT(int(mirror[0]) - int(mirror[1]), 100) << mx << "," << my;

    // All ten nails show the design, nail by nail.
    const std::string all = run.dump("zoom_11.dump");
    for (int n = 0; n < 10; ++n)
        for (const char* kind :
             {"nailBackPart_%d.png", "nailPattern_%d.png", "nailUpPart_%d.png"}) {
            char name[64];
            std::snprintf(name, sizeof name, kind, n);
            const size_t line = all.find(std::string(name) + "\"");
            ASSERT_NE(line, std::string::npos) << name;
            EXPECT_NE(all.substr(line, all.find('\n', line) - line).find("vis=1"),
                      std::string::npos)
                << name;
        }
}

// One back key with the apply-to-all popup open closes the popup and nothing else; the next one
// closes the editor. The decoration view never asks whether to leave.
TEST(ZoomE2E, ABackKeyForTheEditorsPopupLeavesTheViewBehindAlone) {
    const Played run = play("back_key.script");
    ASSERT_EQ(run.status, 0);
    const auto& t = run.trace;
    const size_t popup = indexOf(t, "add AllNailConfirmPopup ZoomView z=111 tag=2373");
    ASSERT_LT(popup, t.size());
    EXPECT_LT(indexOf(t, "remove AllNailConfirmPopup", popup), t.size());
    EXPECT_LT(indexOf(t, "remove ZoomView", popup), t.size());
    EXPECT_EQ(indexOf(t, "add HomeConfirmPopup MainView z=1000 tag=2373"), t.size());
    // After the first key the editor is still open; after the second the view shows no popup.
    EXPECT_NE(run.dump("back_02.dump").find("ZoomView"), std::string::npos);
    const std::string closed = run.dump("back_03.dump");
    EXPECT_EQ(closed.find("ZoomView"), std::string::npos);
    EXPECT_EQ(closed.find("HomeConfirmPopup"), std::string::npos);
}

// Two strokes taken back one by the button and one by Ctrl+Z, brought again by Ctrl+Shift+Z and
// Ctrl+Y; a sticker undone and redone; the reopened nail has both strokes, the sticker and
// nothing to undo.
TEST(ZoomE2E, UndoAndRedoTakeStrokesBackAndBringThemAgain) {
    const Played run = play("undo.script");
    ASSERT_EQ(run.status, 0);
    // The brush's purple on the nail's pink: green is what it takes away.
    auto painted = [&](const std::string& shot, float y) {
        const engine::Image im = run.shot(shot);
        return im.width == 768 && pixel(im, 265, y)[1] < 100; // beside the gloss
    };
    struct Row {
        const char* shot;
        bool upper, lower;
    };
    for (const Row& r :
         {Row{"undo_02_two_strokes.png", true, true}, Row{"undo_03_one_stroke.png", true, false},
          Row{"undo_04_none.png", false, false}, Row{"undo_05_one_again.png", true, false},
          Row{"undo_06_both_again.png", true, true}, Row{"undo_10_reopened.png", true, true}}) {
        EXPECT_EQ(painted(r.shot, 680), r.upper) << r.shot;
        EXPECT_EQ(painted(r.shot, 600), r.lower) << r.shot;
    }
    const auto& t = run.trace;
    const size_t added = indexOf(t, "add StikerClass ZoomView z=10 tag=1000");
    const size_t undone = indexOf(t, "remove StikerClass", added);
    ASSERT_LT(undone, t.size());
    EXPECT_LT(indexOf(t, "add StikerClass ZoomView z=10 tag=1000", undone), t.size());
    EXPECT_NE(run.dump("undo_08.dump").find("\"btnRedo.png\" pos=80,694 scale=1,1 rot=0 op=150"),
              std::string::npos);
    const std::string reopened = run.dump("undo_10.dump");
    EXPECT_NE(reopened.find("\"btnUndo.png\" pos=80,799 scale=1,1 rot=0 op=150"),
              std::string::npos);
    EXPECT_NE(reopened.find("\"UseItem_4_1.png\" pos=380,665"), std::string::npos);
}

} // namespace
