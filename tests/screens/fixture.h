// A headless engine with a small picture set of known sizes, a recording audio back end, no host
// (every host call is counted as a lookup), and helpers to find what the screens built.
#pragma once

#include "tests/support/game_fixture.h"

#include "engine/image.h"
#include "engine/input.h"
#include "engine/observer.h"
#include "game/app/screen.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>

namespace screens_test {

namespace fs = std::filesystem;
using test_support::effects;
using test_support::pictureOf;

struct Picture {
    const char* name;
    int width, height;
};

// Sizes as the placeholder pack draws them.
inline constexpr Picture kPictures[] = {
    {"MS_BG.png", 768, 1024},        {"MS_leg.png", 768, 600},
    {"MS_Title.png", 640, 230},      {"MS_playButton.png", 300, 130},
    {"Popup.png", 765, 400},         {"Popup_Yes.png", 210, 86},
    {"Popup_No.png", 210, 86},       {"Exit_Popup.png", 515, 340},
    {"Exit_Popup_Yes.png", 190, 84}, {"Exit_Popup_No.png", 190, 84},
    {"setting_Setting.png", 72, 72}, {"setting_Home.png", 72, 72},
    {"setting_SoundON.png", 72, 72}, {"setting_SoundOFF.png", 72, 72},
    {"setting_Photo.png", 72, 72},   {"setting_More.png", 72, 72},
};
inline constexpr const char* kSounds[] = {"main screen sound.mp3", "Finsish sound.mp3",
                                          "main button select sound.mp3", "pimple blast.mp3"};

inline std::string className(const engine::Node* node) {
    if (!node) return "";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 ? name.get() : typeid(*node).name();
    size_t colons = s.rfind("::");
    return colons == std::string::npos ? s : s.substr(colons + 2);
}

// A plain screen below overlays: listens at once and counts the touches it is offered.
class Holder : public Screen<Holder> {
public:
    static constexpr ScreenConfig kConfig{.layout = Layout::TallScreen,
                                          .registerWhen = Register::AtOnce,
                                          .keyListener = false,
                                          .touchEndLog = TouchEndLog::None,
                                          .backKey = BackKey::None};
    bool onTouchBegan(engine::Touch*, engine::InputEvent*) override {
        ++touchesOffered;
        return true;
    }
    int touchesOffered = 0;
};

class ScreensTest : public test_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        root = fs::temp_directory_path() / ("nailspa_screens_" + std::to_string(::getpid()));
        writable = root; // removed after the test
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        for (const Picture& p : kPictures) {
            engine::Image image{p.width, p.height,
                                std::vector<uint8_t>(size_t(p.width) * p.height * 4, 255)};
            ASSERT_TRUE(engine::savePng((root / "assets" / p.name).string(), image, true));
        }
        for (const char* sound : kSounds) std::ofstream(root / "assets" / sound) << "sound";
        engine::setAssetSearchPath({(root / "assets").string()});
        ASSERT_TRUE(engine::setWritableDirectory((root / "writable").string()));
        test_support::dropLogLines();
        // Without a host every call is one failed lookup; re-arming the report counts them all.
        engine::HostObserver host;
        host.missing = [this](const std::string& method) {
            ++hostCalls[method];
            engine::setHostEnvironment(nullptr);
        };
        engine::setHostObserver(host);
        engine::observer().sceneReplace = [this](engine::Scene* scene, float fade) {
            std::string name = scene && !scene->children().empty() ? className(scene->children()[0])
                                                                   : std::string("?");
            replaces.push_back(name + " " + std::to_string(fade).substr(0, 3));
        };
        engine::observer().engineEnded = [this] { ++ends; };
    }

    // Runs a new scene of X and returns its screen.
    template <class X> X* run() {
        engine::Director::instance().runScene(X::createScene());
        return static_cast<X*>(screen());
    }
    static engine::Node* screen() {
        engine::Scene* scene = engine::Director::instance().runningScene();
        return scene && !scene->children().empty() ? scene->children()[0] : nullptr;
    }
    static engine::Sprite* sprite(engine::Node* node) { return static_cast<engine::Sprite*>(node); }
    engine::RecordingAudio& audio() { return *engine::recordingAudio(); }
    void tap(engine::Vec2 design) { driver.tap(design); }
    // A point of `node` (in its own space) as the runner's design coordinates.
    static engine::Vec2 onScreen(const engine::Node* node, engine::Vec2 local) {
        return node->convertToWorldSpace(local);
    }
    static engine::Vec2 centreOf(const engine::Node* node) {
        engine::Size s = node->contentSize();
        return onScreen(node, {s.width / 2, s.height / 2});
    }

    fs::path root;
    std::map<std::string, int> hostCalls;
    std::vector<std::string> replaces;
    int ends = 0;
};

} // namespace screens_test
