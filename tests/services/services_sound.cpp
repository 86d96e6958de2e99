// The sound manager: preload order, the two switches and the music rules, read from the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/AudioEngine.h"
#include "platform/UserDefault.h"
#include "screens/OptionLayer.h"
#include "services/SoundManager.h"

using stage::AudioEngine;

namespace {

// Checks the sound manager through the log AudioEngine keeps of its requests, so nothing has to be
// heard. The tests work on shared instances: SoundManager passes requests on, OptionLayer holds
// the effects and music switches, and the engine knows whether music plays. Creating the manager
// writes to the log as well, so the tests fetch it first and clear the log just before the step
// they measure. Switches are set directly on OptionLayer, without its popup.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        setenv("QUORRIN_DATA_DIR", pattern, 1);
        stage::UserDefault::destroyInstance();
    }
    void TearDown() override { stage::UserDefault::destroyInstance(); }

    // The log since the last clear, as "what file" lines.
    static std::vector<std::string> requests() {
        std::vector<std::string> out;
        // An entry without a file, such as a volume change, ends in a space: "music-volume ".
        for (const auto& e : AudioEngine::getInstance()->getLog()) out.push_back(e.what + " " + e.file);
        return out;
    }
    static int countOf(const std::string& what) {
        int n = 0;
        // Adds 1 for each exact match, so "music" counts starts only and not "music-stop" or
        // "music-volume".
        for (const auto& e : AudioEngine::getInstance()->getLog()) n += e.what == what;
        return n;
    }
};

}  // namespace

TEST_F(SoundTest, creation_preloads_every_sound_in_order_then_sets_full_volumes) {
    // This use has to be the one that creates the manager, with the log still empty, because the
    // list is compared whole and in order.
    SoundManager::getInstance();
    const std::vector<std::string> want = {
        "preload-effect sfx/BackSound.ogg",
        "preload-effect sfx/bonus_1.ogg",
        "preload-effect sfx/bonus_2.ogg",
        "preload-effect sfx/bonus_3.ogg",
        "preload-effect sfx/bonus_4.ogg",
        "preload-effect sfx/BrickGameOver.ogg",
        "preload-effect sfx/BrickMove.ogg",
        "preload-effect sfx/BrickRotate.wav",
        "preload-effect sfx/BrickScore.wav",
        "preload-effect sfx/BrickStop.wav",
        "preload-effect sfx/fastDown.wav",
        "preload-effect sfx/Ready.ogg",
        "preload-effect sfx/SelectSound.ogg",
        "preload-effect sfx/star_1.ogg",
        "preload-effect sfx/star_2.ogg",
        "preload-effect sfx/star_3.ogg",
        "preload-effect sfx/time_beep.ogg",
        "preload-effect sfx/time_tick.ogg",
        "preload-effect sfx/Gameover.ogg",
        "preload-effect sfx/TitleSFX.ogg",
        "preload-effect sfx/Move.ogg",
        "preload-music sfx/TitleTheme.mp3",
        "preload-music sfx/GamePlayTheme.mp3",
        "effects-volume ",
        "music-volume ",
    };
    EXPECT_EQ(requests(), want);
    const auto& log = AudioEngine::getInstance()->getLog();
    ASSERT_EQ(log.size(), want.size());
    // requests() leaves the volume out, so it is read from the last two entries themselves:
    // effects first, then music.
    EXPECT_FLOAT_EQ(log[log.size() - 2].volume, 1.0f);
    EXPECT_FLOAT_EQ(log.back().volume, 1.0f);
    // A second use does not load again.
    AudioEngine::getInstance()->clearLog();
    SoundManager::getInstance();
    EXPECT_TRUE(requests().empty());
}

TEST_F(SoundTest, effects_play_once_when_on_and_not_at_all_when_off) {
    SoundManager* sound = SoundManager::getInstance();
    AudioEngine::getInstance()->clearLog();
    sound->SMPlaySoundE("sfx/SelectSound.ogg");
    // The two-argument form takes the file name through a void pointer and must log the same as
    // the short one. This file is not among those preloaded, and the request still goes out.
    sound->SMPlaySound(nullptr, (void*)"sfx/Go.ogg");
    EXPECT_EQ(requests(), (std::vector<std::string>{"effect sfx/SelectSound.ogg", "effect sfx/Go.ogg"}));

    OptionLayer::getInstance()->m_sfx = false;
    AudioEngine::getInstance()->clearLog();
    sound->SMPlaySoundE("sfx/SelectSound.ogg");
    sound->SMPlaySound(nullptr, (void*)"sfx/Move.ogg");
    EXPECT_EQ(countOf("effect"), 0);
    // Music does not listen to the effects switch.
    sound->SMPlayMusicE("sfx/TitleTheme.mp3");
    // The log was not cleared after the muted effects, so a full match also shows that they left
    // no entry of any kind.
    EXPECT_EQ(requests(), (std::vector<std::string>{"music sfx/TitleTheme.mp3"}));
}

TEST_F(SoundTest, music_starts_only_when_none_plays) {
    SoundManager* sound = SoundManager::getInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    audio->clearLog();
    sound->SMPlayMusicE("sfx/GamePlayTheme.mp3");
    sound->SMPlayMusic(nullptr, (void*)"sfx/TitleTheme.mp3");  // the game theme still plays
    // The request that came while music played leaves no entry at all.
    EXPECT_EQ(requests(), (std::vector<std::string>{"music sfx/GamePlayTheme.mp3"}));
    EXPECT_EQ(audio->currentMusic(), "sfx/GamePlayTheme.mp3");

    audio->clearLog();
    sound->SMStopMusic();
    // Stopping the music stops the effects too, in this order. The size is asserted because the
    // next lines index the log.
    ASSERT_EQ(audio->getLog().size(), 2u);
    EXPECT_EQ(audio->getLog()[0].what, "music-stop");
    EXPECT_EQ(audio->getLog()[1].what, "effects-stop");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Title music was held back above and now starts: what counts is whether music is playing, not
    // which file is asked for.
    sound->SMPlayMusicE("sfx/TitleTheme.mp3");
    EXPECT_EQ(audio->getLog().back().what, "music");
    EXPECT_EQ(audio->getLog().back().file, "sfx/TitleTheme.mp3");
}

TEST_F(SoundTest, music_switch_off_keeps_music_from_starting_and_volume_does_not_start_it) {
    SoundManager* sound = SoundManager::getInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    OptionLayer::getInstance()->m_music = false;
    audio->clearLog();
    sound->SMPlayMusicE("sfx/TitleTheme.mp3");
    EXPECT_EQ(countOf("music"), 0);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    // The options popup turns music back on by volume; that starts nothing.
    OptionLayer::getInstance()->m_music = true;
    sound->SetVolume(1.0f);
    // The volume change may log its own entry; only a start would count here.
    EXPECT_EQ(countOf("music"), 0);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // The next screen that starts music plays it at full volume.
    sound->SMPlayMusicE("sfx/TitleTheme.mp3");
    // The log has not been cleared since the switch was off, so this 1 is the only start in the
    // whole test.
    EXPECT_EQ(countOf("music"), 1);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
}

TEST_F(SoundTest, volume_silences_playing_music_without_stopping_it) {
    SoundManager* sound = SoundManager::getInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    // Started before the log is cleared, so that what follows holds the volume change alone.
    sound->SMPlayMusicE("sfx/GamePlayTheme.mp3");
    audio->clearLog();
    sound->SetVolume(0.0f);
    // Exactly one entry: the effects volume is not touched, as the last check confirms.
    ASSERT_EQ(audio->getLog().size(), 1u);
    EXPECT_EQ(audio->getLog()[0].what, "music-volume");
    EXPECT_FLOAT_EQ(audio->getLog()[0].volume, 0.0f);
    // Silent music still counts as playing, so a request for other music would still be held back.
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
}

TEST_F(SoundTest, stop_ignores_the_switches_and_stop_sound_does_nothing) {
    SoundManager* sound = SoundManager::getInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    // Has to come before the switches go off, or no music would start and there would be nothing
    // to stop.
    sound->SMPlayMusicE("sfx/TitleTheme.mp3");
    OptionLayer::getInstance()->m_music = false;
    OptionLayer::getInstance()->m_sfx = false;
    audio->clearLog();
    // Called while music plays and with the log just cleared, so even a stray stop request would
    // show.
    sound->SMStopSound(nullptr);
    EXPECT_TRUE(audio->getLog().empty());
    sound->SMStopMusic();
    EXPECT_EQ(countOf("music-stop"), 1);
    EXPECT_EQ(countOf("effects-stop"), 1);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}
