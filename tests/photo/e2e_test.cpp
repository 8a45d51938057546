// Photos end to end: `nailspa --headless` with the Java host on e2e/photo.script, two of the
// decoration view and one of the zoom editor. The game hands the host the saved picture's path;
// the host stand-in copies it into the gallery, a new file for every photo.
#include "engine/files.h"
#include "engine/image.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#ifdef NAILSPA_RUNNER
namespace {

namespace fs = std::filesystem;
using test_support::readText;

struct Played {
    int status = -1;
    std::string trace;
    fs::path dir;
};

Played play(const std::string& script) {
    Played run;
    run.dir = fs::path(::testing::TempDir()) / ("nailspa_photo_e2e_" + std::to_string(::getpid()));
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    const test_support::ChildOutcome r = test_support::runChild(
        {NAILSPA_RUNNER, "--headless", "--trace", "--assets", NAILSPA_ASSETS, "--writable",
         (run.dir / "w").string(), "--script",
         std::string(NAILSPA_SOURCE_DIR) + "/tests/photo/e2e/" + script + ".script"},
        run.dir);
    run.trace = r.out;
    run.status = r.status;
    return run;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(PhotoE2E, ThreePhotosReachTheHostAndTheGalleryAsThreePictures) {
    const Played run = play("photo");
    ASSERT_EQ(run.status, 0) << run.trace;
    const std::string saved = (run.dir / "w" / "Image_Save.png").string();
    EXPECT_EQ(count(run.trace, " host saveToGallery " + saved + "\n"), 3u) << run.trace;

    // The frame flies as the view's overlay, then is gone.
    const std::string flying = readText(run.dir / "photo_flying.dump");
    EXPECT_NE(flying.find("Sprite \"Frame_"), std::string::npos) << flying;
    EXPECT_NE(flying.find("z=150 tag=2373"), std::string::npos) << flying;
    EXPECT_EQ(readText(run.dir / "photo_gone.dump").find("tag=2373"), std::string::npos);
    // The editor's frame is the editor's child: one level deeper than the view's.
    EXPECT_NE(readText(run.dir / "editor_flying.dump").find("      Sprite \"Frame_"),
              std::string::npos);

    // Three gallery entries, each a whole W x H picture.
    for (const char* entry : {"Photo_00001.png", "Photo_00002.png", "Photo_00003.png"}) {
        SCOPED_TRACE(entry);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(engine::readFile((run.dir / "w" / "Gallery" / entry).string(), bytes));
        engine::Image image;
        std::string error;
        ASSERT_TRUE(engine::decodeImage(bytes.data(), bytes.size(), image, error)) << error;
        EXPECT_EQ(image.width, 768);
        EXPECT_EQ(image.height, 1024);
    }
    EXPECT_FALSE(fs::exists(run.dir / "w" / "Gallery" / "Photo_00004.png"));
    if (!HasFailure()) fs::remove_all(run.dir);
}

} // namespace
#endif
