// The level screen: one advertisement two seconds in, and nothing else.
#include "fixture.h"

#include "game/screens/level_screen.h"

namespace screens_test {
namespace {

TEST_F(ScreensTest, LevelScreenAsksForOneAdTwoSecondsInAndOtherwiseDoesNothing) {
    engine::playBackgroundMusic("main screen sound.mp3", true);
    audio().clearEvents();
    LevelScreen* level = run<LevelScreen>();
    EXPECT_FLOAT_EQ(level->scaleY(), 0.8f);
    tap({384, 512});
    driver.key(engine::kKeyBack);
    driver.advance(1.9);
    EXPECT_EQ(hostCalls["ShowFullScreenAd"], 0);
    driver.advance(0.2);
    EXPECT_EQ(hostCalls["ShowFullScreenAd"], 1);
    for (int i = 0; i < 5; ++i) {
        tap({384, 512});
        driver.key(engine::kKeyBack);
        driver.advance(0.6);
    }
    EXPECT_EQ(hostCalls["ShowFullScreenAd"], 1);
    EXPECT_TRUE(replaces.empty());
    EXPECT_TRUE(level->children().empty());
    EXPECT_TRUE(audio().events().empty()); // the music that played goes on
    EXPECT_EQ(audio().currentMusic(), "main screen sound.mp3");
}

} // namespace
} // namespace screens_test
