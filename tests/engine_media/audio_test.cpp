/*
 * Checks the engine's audio calls against a back end that records them. A test makes the calls
 * through the engine's free functions, then compares what the recorder stored, what the audio
 * observer was told and, for files that cannot be played, what was logged. The volumes belong to
 * the engine and not to the back end, so they outlast a change of back end.
 */
#include "engine/audio.h"

#include "media_test_support.h"

using namespace engine;

class Audio : public media_test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        write("song.mp3", "ID3 fake");
        write("click.mp3", "ID3 fake");
        // The recorder belongs to the engine. After setAudioBackend it has to be fetched again, as
        // the last test does.
        recorder = recordingAudio();
        // recordingAudio() can be null. A fatal failure here keeps the test body from running with
        // a null pointer.
        ASSERT_NE(recorder, nullptr);
    }
    RecordingAudio* recorder = nullptr;
};

TEST_F(Audio, RecordsCallsWithTheVolumesOfTheirTime) {
    std::vector<std::string> trace;
    setAudioObserver({
        [&](const std::string& f, bool loop) {
            trace.push_back("music " + f + (loop ? " loop" : " once"));
        },
        [&](const std::string& f) { trace.push_back("effect " + f); },
        [&](float m, float e) { trace.push_back(format("volume music=%g effects=%g", m, e)); },
    });

    playBackgroundMusic("song.mp3", true);
    setEffectsVolume(0.0f);
    EffectId id = playEffect("click.mp3", false, 1.0f, 0.0f, 1.0f);
    // The music volume was already 1, so clamping 2 to 1 changes nothing, yet the observer is
    // still told: the trace ends with a second volume line.
    setBackgroundMusicVolume(2.0f); // clamped

    EXPECT_NE(id, 0u);
    EXPECT_EQ(recorder->currentMusic(), "song.mp3");
    EXPECT_TRUE(recorder->musicLoops());
    EXPECT_TRUE(isBackgroundMusicPlaying());
    EXPECT_EQ(backgroundMusicVolume(), 1.0f);
    EXPECT_EQ(effectsVolume(), 0.0f);
    EXPECT_EQ(recorder->effectsVolume(), 0.0f); // applied to the back end at once

    const auto& ev = recorder->events();
    // Four calls made four events, in call order, so index 2 is the effect. The check is fatal
    // because the lines below index into the list.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, RecordingAudio::Kind::Music);
    EXPECT_EQ(ev[0].volume, 1.0f);
    EXPECT_EQ(ev[2].kind, RecordingAudio::Kind::Effect);
    EXPECT_EQ(ev[2].file, "click.mp3");
    EXPECT_EQ(ev[2].volume, 0.0f); // played, silently
    EXPECT_EQ(ev[2].id, id);

    EXPECT_EQ(trace, (std::vector<std::string>{"music song.mp3 loop", "volume music=1 effects=0",
                                               "effect click.mp3", "volume music=1 effects=0"}));

    playBackgroundMusic("song.mp3", false); // replaces the music
    EXPECT_FALSE(recorder->musicLoops());
    stopBackgroundMusic();
    EXPECT_FALSE(isBackgroundMusicPlaying());
    stopEffect(id);
    EXPECT_EQ(recorder->activeEffects(), 0u);
}

TEST_F(Audio, MissingOrUnreadableFileLogsOnceAndPlaysNothing) {
    int started = 0;
    setAudioObserver(
        {[&](const std::string&, bool) { ++started; }, [&](const std::string&) { ++started; }, {}});
    // A folder with a sound's name: the path exists but cannot be read as a file, unlike
    // "nothing.mp3", which is not there at all.
    std::filesystem::create_directories(dir + "folder.mp3");

    // An id of 0 means that no effect was started.
    EXPECT_EQ(playEffect("nothing.mp3"), 0u);
    playBackgroundMusic("folder.mp3", true);

    EXPECT_TRUE(recorder->events().empty());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(logs.size(), 2u);
    EXPECT_EQ(logsWith("nothing.mp3"), 1u);
    EXPECT_EQ(logsWith("folder.mp3"), 1u);
}

TEST_F(Audio, NewBackendGetsTheCurrentVolumes) {
    setBackgroundMusicVolume(0.25f);
    setEffectsVolume(0.5f);
    setAudioBackend(std::make_unique<RecordingAudio>());
    EXPECT_EQ(recordingAudio()->musicVolume(), 0.25f);
    EXPECT_EQ(recordingAudio()->effectsVolume(), 0.5f);
}
