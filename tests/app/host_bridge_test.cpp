// BridgeClass against a real Java VM (JvmHost: the stand-in; JvmEmptyHost: a host class without
// the four methods) and without any VM. The Jvm* suites need a process of their own and run only
// when NAILSPA_TEST_JVM is set (see CMakeLists.txt).
#include "engine/files.h"
#include "engine/host.h"
#include "engine/image.h"
#include "engine/log.h"
#include "game/app/bridge.h"
#include "host/jvm/jvm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// `called` pairs a method's name with its argument, which is "" for ShowFullScreenAd; for
// getAdScaleRatio the second half is the answer as text, such as "0.9".
struct HostCalls {
    std::vector<std::pair<std::string, std::string>> called;
    std::vector<std::string> missing;
};

// The record is static because the observer stays installed after the test that called this;
// clearing it drops what earlier tests left. Call it before the bridge calls to be counted.
HostCalls& watch() {
    static HostCalls calls;
    engine::setHostObserver({
        [](const std::string& m, const std::string& a) { calls.called.emplace_back(m, a); },
        [](const std::string& m) { calls.missing.push_back(m); },
    });
    calls = {};
    return calls;
}

// The process id in the path keeps test processes running side by side out of each other's
// folders.
fs::path freshDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("nailspa_" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class JvmTest : public ::testing::Test {
protected:
    // An unset and an empty NAILSPA_TEST_JVM both leave the VM unstarted, and SetUp() then skips
    // each test. The environment is handed to the engine only after startJvm(), which creates it.
    static void SetUpTestSuite() {
        if (!std::getenv("NAILSPA_TEST_JVM") || !*std::getenv("NAILSPA_TEST_JVM")) return;
        writable() = freshDir("writable");
        host::JvmOptions options;
        options.classPath = std::getenv("NAILSPA_TEST_HOST_CLASSPATH");
        options.adRatio = 0.9f;
        options.writableDir = writable().string();
        ASSERT_TRUE(host::startJvm(options));
        engine::setHostEnvironment(host::jvmEnv());
    }
    static void TearDownTestSuite() {
        if (!host::jvmRunning()) return;
        host::stopJvm();
        EXPECT_EQ(engine::hostJavaVM(), nullptr);
        EXPECT_FALSE(host::startJvm({})); // one VM per process
    }
    // Drops reports left by an earlier test, since a test may compare the whole text.
    void SetUp() override {
        if (!host::jvmRunning()) GTEST_SKIP() << "needs NAILSPA_TEST_JVM and a JDK";
        host::takeHostReports();
    }
    // Shared by the tests of a suite and emptied only when the suite starts. The gallery test
    // counts the files in it, so another test that saves pictures would change that count.
    static fs::path& writable() {
        static fs::path dir;
        return dir;
    }
};

// Both suites take everything from JvmTest, which starts a VM per suite. As a stopped VM cannot be
// started again, only one of them can run in a process, with the class path set for it.
class JvmHost : public JvmTest {};
class JvmEmptyHost : public JvmTest {};

// A folder that does not exist counts as empty. Directory order is unspecified, so sorting is what
// makes the first entry the earliest numbered copy.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

bool isValidPng(const fs::path& path, int width, int height) {
    std::vector<unsigned char> bytes;
    if (!engine::readFile(path.string(), bytes)) return false;
    engine::Image image;
    std::string error;
    return engine::decodeImage(bytes.data(), bytes.size(), image, error) && image.width == width &&
           image.height == height;
}

} // namespace

TEST_F(JvmHost, EachCallReachesTheHostWithItsArgument) {
    HostCalls& calls = watch();
    BridgeClass::ShowFullScreenAd();
    // The spaces, the ampersand and the two bytes of a UTF-8 letter would show any escaping or
    // conversion on the way to Java and back.
    BridgeClass::openURL("https://example.org/store?id=a b&c=\xc3\xa9");
    EXPECT_EQ(host::takeHostReports(),
              "ShowFullScreenAd\nopenURL https://example.org/store?id=a b&c=\xc3\xa9");
    ASSERT_EQ(calls.called.size(), 2u);
    EXPECT_EQ(calls.called[0], (std::pair<std::string, std::string>{"ShowFullScreenAd", ""}));
    EXPECT_EQ(calls.called[1].second, "https://example.org/store?id=a b&c=\xc3\xa9");
    EXPECT_TRUE(calls.missing.empty());
}

TEST_F(JvmHost, GalleryGetsANewValidCopyForEverySave) {
    engine::Image image;
    image.width = 3;
    image.height = 2;
    image.rgba.assign(3 * 2 * 4, 255);
    std::string photo = (writable() / "Image_Save.png").string();
    ASSERT_TRUE(engine::savePng(photo, image, true));

    BridgeClass::saveToGallery(photo.c_str());
    // Only the width changes, from 3x2 (24 bytes of RGBA) to 2x2 (16 bytes), so the sizes tell the
    // two copies apart later.
    image.width = 2;
    image.rgba.resize(2 * 2 * 4);
    ASSERT_TRUE(engine::savePng(photo, image, true)); // the next photo, same file name
    BridgeClass::saveToGallery(photo.c_str());

    std::vector<fs::path> gallery = filesIn(writable() / "Gallery");
    ASSERT_EQ(gallery.size(), 2u);
    EXPECT_TRUE(isValidPng(gallery[0], 3, 2)); // the first copy was not overwritten
    EXPECT_TRUE(isValidPng(gallery[1], 2, 2));

    BridgeClass::saveToGallery((writable() / "no such picture.png").string().c_str());
    EXPECT_EQ(filesIn(writable() / "Gallery").size(), 2u);
    EXPECT_NE(host::takeHostReports().find("no such picture.png failed"), std::string::npos);
}

TEST_F(JvmHost, RatioIsTheOneGivenAndReportedOnlyWhenItChanges) {
    HostCalls& calls = watch();
    EXPECT_FLOAT_EQ(BridgeClass::getAdScaleRatio(), 0.9f);
    EXPECT_FLOAT_EQ(BridgeClass::getAdScaleRatio(), 0.9f);
    ASSERT_TRUE(host::setAdRatio(0.75f));
    EXPECT_FLOAT_EQ(BridgeClass::getAdScaleRatio(), 0.75f);
    // Three questions, two records: the second 0.9 repeats the first answer and is not reported.
    ASSERT_EQ(calls.called.size(), 2u);
    EXPECT_EQ(calls.called[0].second, "0.9");
    EXPECT_EQ(calls.called[1].second, "0.75");
    // The VM outlives this test, and the check at its start relies on 0.9.
    ASSERT_TRUE(host::setAdRatio(0.9f));
}

// The host's answer is outside data: anything but a scale in [0.5, 1] is taken as 1.0 and logged
// once, even when asked every frame. A tiny positive answer would squeeze the view to a strip.
TEST_F(JvmHost, OddRatiosAreTakenAsFullHeightWithOneLogLine) {
    std::vector<std::string> lines;
    engine::setLogSink([&](std::string_view, std::string_view line) { lines.emplace_back(line); });
    // NaN fails every ordered comparison, so a check for "below 0.5 or above 1" alone would let it
    // through. 1e-45f is the smallest positive float once rounded, and 0.4999f lies just under the
    // lower end.
    const float odd[] = {NAN,   0.0f, -0.5f,  INFINITY, -INFINITY,
                         3e38f, 1.5f, 1e-45f, 0.01f,    0.4999f};
    for (float ratio : odd) {
        SCOPED_TRACE(ratio);
        lines.clear();
        ASSERT_TRUE(host::setAdRatio(ratio));
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(BridgeClass::getAdScaleRatio(), 1.0f);
        // Three frames give one line, and the list is cleared for each ratio, so every new odd
        // value has to be logged again.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("getAdScaleRatio answered"), std::string::npos) << lines[0];
    }
    lines.clear();
    for (float ratio : {0.5f, 1.0f}) { // the ends of the range are scales
        ASSERT_TRUE(host::setAdRatio(ratio));
        EXPECT_EQ(BridgeClass::getAdScaleRatio(), ratio);
    }
    EXPECT_TRUE(lines.empty());
    // Later log lines would otherwise go to `lines` after it is gone.
    engine::setLogSink(nullptr);
    ASSERT_TRUE(host::setAdRatio(0.9f));
}

TEST_F(JvmEmptyHost, MissingMethodsChangeNothingAndLeaveNoPendingException) {
    HostCalls& calls = watch();
    for (int round = 0; round < 3; ++round) {
        BridgeClass::ShowFullScreenAd();
        BridgeClass::openURL("https://example.org");
        BridgeClass::saveToGallery("/nonexistent.png");
        EXPECT_FLOAT_EQ(BridgeClass::getAdScaleRatio(), 1.0f);
    }
    EXPECT_TRUE(calls.called.empty());
    // Twelve calls leave four records, in the order of the first round.
    EXPECT_EQ(calls.missing, (std::vector<std::string>{"ShowFullScreenAd", "openURL",
                                                       "saveToGallery", "getAdScaleRatio"}));
    JNIEnv* env = host::jvmEnv();
    // Asked of the VM directly, because a pending exception would make the FindClass below an
    // illegal call.
    EXPECT_FALSE(env->ExceptionCheck());
    jclass string = env->FindClass("java/lang/String");
    EXPECT_NE(string, nullptr);
    env->DeleteLocalRef(string);
}

TEST(HostBridge, WithoutHostEveryCallIsMissingOnce) {
    // Set explicitly, so the result does not depend on what ran before. The eight calls that
    // follow leave four records, and the ratio falls back to 1.
    engine::setHostEnvironment(nullptr);
    HostCalls& calls = watch();
    for (int round = 0; round < 2; ++round) {
        BridgeClass::ShowFullScreenAd();
        BridgeClass::openURL("https://example.org");
        BridgeClass::saveToGallery("/tmp/x.png");
        EXPECT_FLOAT_EQ(BridgeClass::getAdScaleRatio(), 1.0f);
    }
    EXPECT_TRUE(calls.called.empty());
    EXPECT_EQ(calls.missing.size(), 4u);
}
