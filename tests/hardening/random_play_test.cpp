// Seeded random play through every screen under the sanitizers: title, spa, decoration view,
// zoom editor and the photo. One session per screen: fixed steps lead to it from the start,
// then random input weighted towards the places the screen's own end-to-end scripts touch
// (their taps, and pieces of their strokes), with some taps anywhere (also just off the screen),
// back keys, trips to the background, long waits, two-finger touches and shots. Whatever the input
// leads to (popups, the level screen, the end of the game) is part of the play. The number of
// events is bounded, so each session takes about a second.
#include "run.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace hardening {
namespace {

constexpr int kEventsPerPhase = 150;
constexpr uint32_t kSeeds[] = {1, 2, 3};
constexpr float kJitter = 4; // design units around a known spot
constexpr float kDesignWidth = 768, kDesignHeight = 1024;

struct Spot {
    float x, y;
};
using Stroke = std::vector<Spot>;

// What a screen's scripts touch: tap points and strokes (down, moves, up; a drag's two ends).
struct Pool {
    std::vector<Spot> taps;
    std::vector<Stroke> strokes;
};

void addScript(Pool& pool, const std::string& file) {
    std::istringstream in(readText(fs::path(NAILSPA_SOURCE_DIR) / file));
    EXPECT_TRUE(in.rdbuf()->in_avail() > 0) << file;
    std::string line;
    Stroke stroke;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string cmd;
        float x = 0, y = 0, x2 = 0, y2 = 0;
        words >> cmd >> x >> y;
        if (cmd == "tap") {
            pool.taps.push_back({x, y});
        } else if (cmd == "down") {
            stroke = {{x, y}};
        } else if (cmd == "move") {
            stroke.push_back({x, y});
        } else if (cmd == "up") {
            stroke.push_back({x, y});
            pool.strokes.push_back(stroke);
            stroke.clear();
        } else if (cmd == "drag" && (words >> x2 >> y2)) {
            pool.strokes.push_back({{x, y}, {x2, y2}});
            pool.taps.push_back({x, y});
        }
    }
}

struct Phase {
    const char* name;
    std::vector<const char*> scripts; // the pool's sources
    const char* way;                  // fixed steps from the start to the screen
    int backKeyPercent;               // the spa's back key leads to the level screen, a dead end
};

const Phase kPhases[] = {
    {"title", {"tests/screens/e2e/title.script"}, "wait 4.5\n", 5},
    {"spa", {"tests/spa/e2e/treatment.script"}, "wait 4.5\ntap 377 524\nwait 3\n", 1},
    {"decoration",
     {"tests/decoration/e2e/decoration.script", "tests/screens/e2e/home.script",
      "tests/photo/e2e/photo.script"},
     "wait 4.5\ntap 377 524\nwait 3\ntap 708 898\nwait 3.5\n",
     4},
    {"zoom",
     {"tests/zoom/e2e/editor.script", "tests/photo/e2e/photo.script"},
     "wait 4.5\ntap 377 524\nwait 3\ntap 708 898\nwait 3.5\ntap 203 757\nwait 2.5\n",
     4},
};

class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    std::string script(const Phase& phase) {
        Pool pool;
        for (const char* file : phase.scripts) addScript(pool, file);
        std::string out = "# random play on the " + std::string(phase.name) + "\n" + phase.way;
        for (int i = 0; i < kEventsPerPhase; ++i) out += event(pool, phase);
        return out + "wait 1\nshot last.png\n";
    }

private:
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    std::string at(Spot s, float jitter) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f %.1f", s.x + uniform(-jitter, jitter),
                      s.y + uniform(-jitter, jitter));
        return buf;
    }
    std::string wait(float a, float b) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "wait %.3f\n", uniform(a, b));
        return buf;
    }

    std::string event(const Pool& pool, const Phase& phase) {
        int roll = int(pick(100));
        if (roll < 50 && !pool.taps.empty())
            return "tap " + at(pool.taps[pick(pool.taps.size())], kJitter) + "\n" +
                   wait(0.05f, 0.7f);
        if (roll < 75 && !pool.strokes.empty()) return strokePiece(pool) + wait(0.05f, 0.5f);
        if (roll < 84)
            return "tap " +
                   at({uniform(-50, kDesignWidth + 50), uniform(-50, kDesignHeight + 50)}, 0) +
                   "\n" + wait(0.05f, 0.5f);
        if (roll < 84 + phase.backKeyPercent) return "key back\n" + wait(0.1f, 1.5f);
        if (roll < 93) return wait(1, 3);
        if (roll < 96) return "background\n" + wait(0, 0.5f) + "foreground\n" + wait(0.1f, 0.5f);
        if (roll < 98) return "shot random.png\n";
        // Two fingers at once: the screens take one touch at a time.
        return "down " +
               at(pool.taps.empty() ? Spot{384, 512} : pool.taps[pick(pool.taps.size())], kJitter) +
               " 1\ndown " + at({384, 512}, 300) + " 2\nwait 0.1\nup 384 512 2\nup 384 512 1\n";
    }

    // A run of consecutive points of one stroke, as a touch that moves every frame or two.
    std::string strokePiece(const Pool& pool) {
        const Stroke& s = pool.strokes[pick(pool.strokes.size())];
        if (s.size() == 2) return "drag " + at(s[0], kJitter) + " " + at(s[1], kJitter) + " 0.3\n";
        size_t from = pick(std::max<size_t>(1, s.size() / 4)) * (pick(3) == 0 ? 1 : 0);
        size_t length = 5 + pick(std::min<size_t>(s.size(), 120));
        std::string out = "down " + at(s[from], 0) + "\n";
        size_t i = from;
        for (; i < s.size() && i < from + length; ++i)
            out += "wait 0.017\nmove " + at(s[i], 1) + "\n";
        return out + "up " + at(s[std::min(i, s.size() - 1)], 0) + "\n";
    }

    std::mt19937 random_;
};

TEST(RandomPlay, EverySeedPlaysThroughWithoutAFault) {
    // One thread per seed, each playing its sessions one after the other.
    struct Session {
        std::string name;
        std::unique_ptr<Scratch> scratch;
        Outcome outcome;
    };
    std::vector<std::vector<Session>> bySeed(std::size(kSeeds));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(kSeeds); ++i)
        threads.emplace_back([&, i] {
            Generator generator(kSeeds[i]);
            for (const Phase& phase : kPhases) {
                Session s;
                s.name = std::string(phase.name) + "_" + std::to_string(kSeeds[i]);
                s.scratch = std::make_unique<Scratch>("random_play_" + s.name);
                s.outcome =
                    s.scratch->play(generator.script(phase), {"--seed", std::to_string(kSeeds[i])});
                bySeed[i].push_back(std::move(s));
            }
        });
    for (std::thread& t : threads) t.join();

    std::set<std::string> reached;
    for (auto& sessions : bySeed)
        for (Session& s : sessions) {
            SCOPED_TRACE(s.name);
            const Outcome& r = s.outcome;
            EXPECT_EQ(r.status, 0) << r.err.substr(0, 4000);
            EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 4000);
            EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 4000);
            EXPECT_EQ(r.out.find("nan"), std::string::npos) << "a NaN reached the trace";
            for (const char* mark :
                 {"replace HandSpa", "replace MainView", "add ZoomView MainView", "saveToGallery",
                  "add HomeConfirmPopup", "add AllNailConfirmPopup", "add ExitPopup",
                  "replace LevelScreen", "View Complete Particle", "\nend"})
                if (r.out.find(mark) != std::string::npos) reached.insert(mark);
            if (::testing::Test::HasFailure()) s.scratch->keep();
        }
    // Deep enough: the spa, the decoration view, the zoom editor and a photo.
    for (const char* mark :
         {"replace HandSpa", "replace MainView", "add ZoomView MainView", "saveToGallery"})
        EXPECT_EQ(reached.count(mark), 1u) << mark;
    std::string all;
    for (const std::string& m : reached) all += m + "; ";
    std::printf("random play reached: %s\n", all.c_str());
}

} // namespace
} // namespace hardening
