// The polisher and the cutter finish every nail of both hands when a child rubs them over the
// nail as it is drawn: the tool's working point swept back and forth across the middle of the
// drawn nail at a child's pace, aimed as the tool faces on that nail's side of the centre line,
// for a second at most per nail. Where the working point cannot reach part of a nail (it jumps
// across the centre line when the picture flips), the rub misses there, as it would for a child.
#include "spa_fixture.h"

#include "engine/files.h"
#include "engine/image.h"

#include <algorithm>
#include <string>

namespace spa_test {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kRubSpeed = 240; // units a second: a child's brisk back and forth
constexpr float kLongestRub = 1; // seconds on one nail
constexpr int kOpaque = 128;

struct Stroke {
    Vec2 from, to;
};

struct RubCase {
    const char* name;
    engine::Size window;
    int tool;
    int layer;       // the nail layer the tool removes
    bool reachesAll; // the working point lands wherever it is aimed on every nail
};

void PrintTo(const RubCase& c, std::ostream* os) {
    *os << c.name;
}

// The point a tool works with, in its held picture's own coordinates.
Vec2 workingPoint(int tool, engine::Size s) {
    return tool == kNailCutter ? Vec2{10, 10} : Vec2{s.width / 3, s.height / 2};
}

class NailRubTest : public SpaTest, public testing::WithParamInterface<RubCase> {
protected:
    NailRubTest() { window = GetParam().window; }

    // The middle row of nail n as drawn (its three layers stacked), from its first opaque pixel
    // to its last, in the spa's coordinates where the game stands it (mirrored on the right hand).
    Stroke drawnMiddleRow(int n) const {
        engine::Image nail;
        for (int layer = 1; layer <= 3; ++layer) {
            const std::string name =
                "HSpa_Nail_" + std::to_string(n % 5 + 1) + "_" + std::to_string(layer) + ".png";
            std::vector<unsigned char> bytes;
            engine::Image img;
            std::string error;
            EXPECT_TRUE(engine::readFile(engine::fullPathForFile(name), bytes)) << name;
            EXPECT_TRUE(engine::decodeImage(bytes.data(), bytes.size(), img, error)) << error;
            if (nail.empty()) nail = img;
            EXPECT_EQ(img.width, nail.width) << name << ": the layers must line up";
            EXPECT_EQ(img.height, nail.height) << name << ": the layers must line up";
            for (size_t k = 3; k < nail.rgba.size() && k < img.rgba.size(); k += 4)
                nail.rgba[k] = std::max(nail.rgba[k], img.rgba[k]);
        }
        auto opaque = [&](int i, int j) {
            return nail.rgba[(size_t(j) * nail.width + i) * 4 + 3] > kOpaque;
        };
        int top = nail.height, bottom = -1;
        for (int j = 0; j < nail.height; ++j)
            for (int i = 0; i < nail.width; ++i)
                if (opaque(i, j)) top = std::min(top, j), bottom = std::max(bottom, j);
        const int row = (top + bottom) / 2;
        int first = nail.width, last = -1;
        for (int i = 0; i < nail.width; ++i)
            if (opaque(i, row)) first = std::min(first, i), last = std::max(last, i);
        EXPECT_LT(first, last) << "nail " << n << " draws nothing";
        const Sprite* s = spa->nailLayer(n, 1);
        auto onSpa = [&](int i) {
            const Vec2 local{i + 0.5f, nail.height - row - 0.5f};
            return spa->convertToNodeSpace(s->convertToWorldSpace(local));
        };
        return {onSpa(first), onSpa(last)};
    }

    // Sweeps the tool's working point along the stroke and back at a child's pace, one move a
    // frame, until the layer is gone or the longest rub is over. The tool is aimed as it faces
    // on the stroke's side of the centre line, wherever the picture then stands. Returns the
    // aims the working point did not land on (it jumped with the picture across the line).
    std::vector<float> rub(int tool, const Stroke& s, const Sprite* layer) {
        std::vector<float> missed;
        const Vec2 d = s.to - s.from;
        const float length = std::hypot(d.x, d.y);
        const float side = (s.from.x + s.to.x) / 2 < centreX() ? 1 : -1;
        for (int f = 0; f * kFrame < kLongestRub && layer->opacity() > 0 && spa->whichTool == tool;
             ++f) {
            float along = std::fmod(f * kFrame * kRubSpeed, 2 * length);
            if (along > length) along = 2 * length - along;
            const Vec2 target = s.from + d * (along / length);
            Sprite* h = held(tool);
            const Vec2 point = workingPoint(tool, h->contentSize());
            moveHeld(target - sideOffset(point, h->contentSize(), side));
            const Vec2 landed = spa->convertToNodeSpace(h->convertToWorldSpace(point));
            const bool inHand = spa->whichTool == tool; // else it is flying back to the panel
            if (inHand && std::hypot(landed.x - target.x, landed.y - target.y) > 0.5f)
                missed.push_back(target.x);
        }
        return missed;
    }
};

TEST_P(NailRubTest, ASecondsRubOverEachDrawnNailFinishesIt) {
    const RubCase& c = GetParam();
    playUntil(c.tool);
    pick(c.tool);
    for (int n = 0; n < HandSpa::kNails; ++n) {
        const Sprite* layer = spa->nailLayer(n, c.layer);
        const Stroke s = drawnMiddleRow(n);
        const std::vector<float> missed = rub(c.tool, s, layer);
        EXPECT_EQ(layer->opacity(), 0)
            << "nail " << n << " still there after a second's rub from x " << s.from.x << " to "
            << s.to.x;
        if (c.reachesAll && !missed.empty())
            ADD_FAILURE() << "nail " << n << ": the tool could not be aimed at x "
                          << *std::min_element(missed.begin(), missed.end()) << " to "
                          << *std::max_element(missed.begin(), missed.end())
                          << " (it flips across the centre line there)";
    }
    EXPECT_TRUE(spa->toolDone[size_t(c.tool)]);
}

// Wide, the rules stand both thumbs' nails on the centre line (drawn to within 3 units of it): no
// picture of a usable size lets a working point reach all of them, but the rub still has to
// finish them.
INSTANTIATE_TEST_SUITE_P(
    BothToolsBothLayouts, NailRubTest,
    testing::Values(RubCase{"PolisherTall", {768, 1024}, kNailPolisher, 3, true},
                    RubCase{"CutterTall", {768, 1024}, kNailCutter, 2, true},
                    RubCase{"PolisherWide", {1024, 768}, kNailPolisher, 3, false},
                    RubCase{"CutterWide", {1024, 768}, kNailCutter, 2, false}),
    [](const testing::TestParamInfo<RubCase>& i) { return i.param.name; });

} // namespace
} // namespace spa_test
