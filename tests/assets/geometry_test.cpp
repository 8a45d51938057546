// The pictures fit the game's fixed points: decoration nails under their hit rectangles, the
// spa's bubble and brush points on the hands, the swatches in the editor's colour order.
#include "tests/support/game_fixture.h"

#include "engine/image.h"
#include "game/decoration/main_view.h"
#include "game/spa/spa_tables.h"
#include "tools/assetgen/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A decoded picture placed in design space: lower left corner at `origin`, optionally flipped.
struct Placed {
    engine::Image img;
    float x0 = 0, y0 = 0;
    bool flipX = false;
    // Alpha (0..255) under design point (x, y); 0 outside the picture.
    int alphaAt(float x, float y) const {
        int i = int(std::floor(x - x0));
        const int j = img.height - 1 - int(std::floor(y - y0));
        if (flipX) i = img.width - 1 - i;
        if (i < 0 || j < 0 || i >= img.width || j >= img.height) return 0;
        return img.rgba[(size_t(j) * img.width + i) * 4 + 3];
    }
};

Placed place(const std::string& name, float cx, float cy, float ax = 0.5f, float ay = 0.5f,
             bool flip = false) {
    std::ifstream in(std::string(NAILSPA_ASSET_DIR) + "/" + name, std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    Placed p;
    std::string error;
    EXPECT_TRUE(engine::decodeImage(data.data(), data.size(), p.img, error))
        << name << ": " << error;
    p.x0 = cx - ax * p.img.width;
    p.y0 = cy - ay * p.img.height;
    p.flipX = flip;
    return p;
}

constexpr float W = 768, H = 1024;

// The decoration view as the game builds it: the nails stand where the game's own table puts
// them, and the pictures are placed as its sprites stand.
class DecorationPictures : public test_support::GameTest {
protected:
    void SetUp() override {
        startGame({768, 1024}, "MV_Leg.png", 1);
        if (IsSkipped() || HasFatalFailure()) return;
        engine::Director& d = engine::Director::instance();
        d.runScene(MainView::createScene());
        mv = static_cast<MainView*>(d.runningScene()->children().front());
    }
    // Point p of the editor picture nail i shows, in the view's own space.
    engine::Vec2 onHand(int i, engine::Vec2 p) const {
        return mv->convertToNodeSpace(mv->nailBackParts[size_t(i)]->convertToWorldSpace(p));
    }
    // The picture `name` where sprite s stands (s's parent is the view).
    static Placed placedAs(const engine::Sprite* s, const std::string& name) {
        return place(name, s->position().x, s->position().y, s->anchorPoint().x, s->anchorPoint().y,
                     s->isFlippedX());
    }
    static bool leftHand(int nail) { return nail < MainView::kNails / 2; }

    MainView* mv = nullptr;
};

TEST_F(DecorationPictures, EachNailShapeCoversItsHitRectangleCentre) {
    const engine::Rect& hit = MainView::kNailHitRect;
    // The nail's cuticle end, a third of the way up the nail, is on the nail too.
    const engine::Vec2 centre = hit.center(), low{hit.midX(), hit.minY() + hit.size.height / 3};
    for (const char* family : {"Nail_%d.png", "MV_UseItem_4_%d.png"})
        for (int shape = 1; shape <= 5; ++shape) {
            char name[64];
            std::snprintf(name, sizeof name, family, shape);
            const Placed left = placedAs(mv->leftNails, name),
                         right = placedAs(mv->rightNails, name);
            for (int i = 0; i < MainView::kNails; ++i) {
                const Placed& nails = leftHand(i) ? left : right;
                const engine::Vec2 c = onHand(i, centre), l = onHand(i, low);
                EXPECT_GT(nails.alphaAt(c.x, c.y), 200) << name << " nail " << i;
                EXPECT_GT(nails.alphaAt(l.x, l.y), 200) << name << " nail " << i << " low";
            }
        }
}

TEST_F(DecorationPictures, DecorationNailsLieOnTheFingersOfTheHands) {
    const Placed left = placedAs(mv->leftHand, "MV_Leg.png");
    const Placed right = placedAs(mv->rightHand, "MV_Leg.png");
    const engine::Rect& hit = MainView::kNailHitRect;
    for (int i = 0; i < MainView::kNails; ++i) {
        // just below the nail: skin of the finger
        const engine::Vec2 p = onHand(i, {hit.midX(), hit.minY() - 60});
        EXPECT_GT((leftHand(i) ? left : right).alphaAt(p.x, p.y), 200) << "nail " << i;
    }
}

TEST(AssetGeometry, SpaPointsFallOnTheHands) {
    using assetgen::geo::kSpaHandAnchor;
    const Placed left = place("HSpa_hand.png", kSpaHandAnchor.x, kSpaHandAnchor.y);
    const Placed right =
        place("HSpa_hand.png", W - kSpaHandAnchor.x, kSpaHandAnchor.y, 0.5f, 0.5f, true);
    auto onAHand = [&](engine::Vec2 p) {
        return std::max(left.alphaAt(p.x, p.y), right.alphaAt(p.x, p.y));
    };
    for (const engine::Vec2& p : spa::kBubblePoints)
        EXPECT_GT(onAHand(p), 128) << p.x << ", " << p.y;
    for (const engine::Vec2& p : spa::kMaskPath) EXPECT_GT(onAHand(p), 128) << p.x << ", " << p.y;
    // the mask covers the brush path of its own hand
    const Placed maskL = place("HSpa_Mask.png", kSpaHandAnchor.x, kSpaHandAnchor.y);
    const Placed maskR =
        place("HSpa_Mask.png", W - kSpaHandAnchor.x, kSpaHandAnchor.y, 0.5f, 0.5f, true);
    for (const engine::Vec2& p : spa::kMaskPath)
        EXPECT_GT(std::max(maskL.alphaAt(p.x, p.y), maskR.alphaAt(p.x, p.y)), 128)
            << p.x << ", " << p.y;
}

TEST(AssetGeometry, SpaNailLayersLineUpAtTheNailPoints) {
    const Placed hand = place("HSpa_hand.png", spa::kHandAnchor.x, spa::kHandAnchor.y);
    for (int f = 1; f <= 5; ++f) {
        const float x = spa::kNailPoints[size_t(f - 1)].x, y = spa::kNailPoints[size_t(f - 1)].y;
        EXPECT_GT(hand.alphaAt(x, y), 200) << "finger " << f;
        for (int k = 1; k <= 3; ++k) {
            const Placed layer =
                place("HSpa_Nail_" + std::to_string(f) + "_" + std::to_string(k) + ".png", x, y);
            if (k == 2) continue; // the overgrowth starts past the nail's middle
            EXPECT_GT(layer.alphaAt(x, y), 200) << "finger " << f << " layer " << k;
        }
    }
}

TEST(AssetGeometry, HandShadowFadesOutBeforeItsEdges) {
    // the right hand's mirrored copy lies over the left hand: any edge alpha shows as a line
    const Placed s = place("HSpa_handShadow.png", 0, 0, 0, 0);
    const int w = s.img.width, h = s.img.height;
    int edge = 0, inside = 0;
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            const int a = s.alphaAt(i + 0.5f, j + 0.5f);
            if (i == 0 || j == 0 || i == w - 1 || j == h - 1) edge = std::max(edge, a);
            inside = std::max(inside, a);
        }
    EXPECT_EQ(edge, 0);
    EXPECT_GT(inside, 50); // still a shadow
}

TEST(AssetGeometry, MaskBrushStampsOnItsBristlesOnBothSidesOfTheCentreLine) {
    // The game stamps 30 units inside the right end and mirrors the picture at the centre line:
    // held just left and just right of it, the stamp points lie w - 60 apart, which the dab
    // must bridge or the path's points near the line can never be reached.
    const Placed b = place("HSpa_useMaskBrush.png", 0, 0, 0, 0);
    const Placed dab = place("brush.png", 0, 0, 0, 0);
    EXPECT_LE(b.img.width - 60, dab.img.width);
    EXPECT_GT(b.alphaAt(b.img.width - 30.5f, b.img.height / 2.0f), 200);
}

TEST(AssetGeometry, HeldPolisherAndCutterDrawTheirWorkingPoints) {
    // The game works at these points of the held pictures: the player must see the working
    // face and the jaws there, in both of the cutter's frames.
    struct Tool {
        const char* name;
        float fx, fy; // the point as a fraction of the picture's size
        float x, y;   // and in units from its lower left corner
    };
    for (const Tool& t : {Tool{"HSpa_useNailPolisher.png", 1 / 3.0f, 0.5f, 0, 0},
                          Tool{"HSpa_useNailCutter_1.png", 0, 0, 10, 10},
                          Tool{"HSpa_useNailCutter2.png", 0, 0, 10, 10}}) {
        const Placed p = place(t.name, 0, 0, 0, 0);
        EXPECT_GT(p.alphaAt(t.fx * p.img.width + t.x, t.fy * p.img.height + t.y), 200) << t.name;
    }
}

TEST(AssetGeometry, FramesShareOneSizeAndShowThePhotoWithoutAGap) {
    // the photo, a W x H picture at 0.9, is centred on the frame below it
    const float hx = W * 0.9f / 2, hy = H * 0.9f / 2;
    const Placed first = place("Frame_1.png", 0, 0, 0, 0);
    for (const char* name : {"Frame_1.png", "Frame_2.png", "Frame_3.png"}) {
        const Placed f = place(name, 0, 0, 0, 0);
        EXPECT_EQ(f.img.width, first.img.width) << name;
        EXPECT_EQ(f.img.height, first.img.height) << name;
        EXPECT_GT(f.img.width, W * 0.9f) << name;
        EXPECT_GT(f.img.height, H * 0.9f) << name;
        const float cx = f.img.width / 2.0f, cy = f.img.height / 2.0f;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                EXPECT_EQ(f.alphaAt(cx + sx * (hx - 20), cy + sy * (hy - 20)), 0)
                    << name << ": photo hidden";
                EXPECT_GT(f.alphaAt(cx + sx * (hx - 1), cy), 200) << name << ": gap at the side";
                EXPECT_GT(f.alphaAt(cx, cy + sy * (hy - 1)), 200)
                    << name << ": gap at the top or bottom";
            }
        EXPECT_EQ(f.alphaAt(cx, cy), 0) << name;
    }
}

TEST(AssetGeometry, PointingHintsPointAtTheirAnchors) {
    struct Hint {
        const char* name;
        float ax, ay;
    };
    for (const Hint& h : {Hint{"btnTapHear.png", 0.695f, 0.047f}, Hint{"HandHint.png", 0, 1}}) {
        const Placed p = place(h.name, 0, 0, h.ax, h.ay);
        int best = 0; // the fingertip lies within 10 units of the anchor
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -10; dx <= 10; ++dx)
                if (dx * dx + dy * dy <= 100)
                    best = std::max(best, p.alphaAt(dx + 0.5f, dy + 0.5f));
        EXPECT_GT(best, 200) << h.name;
        // and the picture is mostly elsewhere: the anchor is the tip, not the middle of a blob
        EXPECT_EQ(p.alphaAt(h.ax > 0.5f ? 30.0f : -30.0f, h.ay < 0.5f ? -30.0f : 30.0f), 0)
            << h.name;
    }
}

TEST(AssetGeometry, SwatchesShowTheEditorColoursInOrder) {
    using namespace assetgen::geo;
    for (int set = 1; set <= 2; ++set)
        for (int j = 0; j < 20; ++j) {
            const std::string name =
                "UseItem_" + std::to_string(set) + "_" + std::to_string(j + 1) + ".png";
            const Placed p = place(name, 0, 0, 0, 0);
            const Vec at = set == 1 ? kSwatchColourPoint : kFineSwatchColourPoint;
            const int i = int(p.img.width / 2 + at.x), row = int(p.img.height / 2 - at.y);
            const uint8_t* px = &p.img.rgba[(size_t(row) * p.img.width + i) * 4];
            ASSERT_EQ(px[3], 255) << name;
            EXPECT_NEAR(px[0], kPaintColours[j].r, 2) << name;
            EXPECT_NEAR(px[1], kPaintColours[j].g, 2) << name;
            EXPECT_NEAR(px[2], kPaintColours[j].b, 2) << name;
        }
}

} // namespace
