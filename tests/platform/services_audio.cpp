// The audio engine without a device: its log and its playing state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <SDL_mixer.h>
#include <unistd.h>

#include "platform/AudioEngine.h"
#include "platform/Director.h"
#include "platform/FileUtils.h"

using stage::AudioEngine;

namespace {

std::vector<std::string> lines(const AudioEngine* audio) {
    std::vector<std::string> out;
    for (const auto& e : audio->getLog()) out.push_back(e.line());
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = AudioEngine::getInstance();
        audio->clearLog();
        root = stage::FileUtils::getInstance()->getAssetRoot();
    }
    std::string full(const std::string& name) { return stage::FileUtils::getInstance()->fullPathForFilename(name); }
    AudioEngine* audio = nullptr;
    std::string root;
};

}  // namespace

TEST_F(AudioTest, every_request_is_logged_with_its_word_file_and_volume) {
    ASSERT_FALSE(audio->hasDevice());
    audio->preloadEffect(full("sfx/SelectSound.ogg"));
    audio->preloadBackgroundMusic(full("sfx/TitleTheme.mp3"));
    audio->setEffectsVolume(1.0f);
    audio->setBackgroundMusicVolume(1.0f);
    audio->playEffect(full("sfx/Ready.ogg"));
    audio->playBackgroundMusic(full("sfx/GamePlayTheme.mp3"), true);
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->setBackgroundMusicVolume(0.0f);
    audio->stopBackgroundMusic();
    audio->stopAllEffects();
    audio->playEffect("sfx/Go.ogg");   // a name below the root is logged as it is
    const std::vector<std::string> expected = {
        "0.000 preload-effect sfx/SelectSound.ogg",
        "0.000 preload-music sfx/TitleTheme.mp3",
        "0.000 effects-volume 1.0",
        "0.000 music-volume 1.0",
        "0.000 effect sfx/Ready.ogg",
        "0.000 music sfx/GamePlayTheme.mp3",
        "0.000 music-pause sfx/GamePlayTheme.mp3",
        "0.000 music-resume sfx/GamePlayTheme.mp3",
        "0.000 music-volume 0.0",
        "0.000 music-stop sfx/GamePlayTheme.mp3",
        "0.000 effects-stop",
        "0.000 effect sfx/Go.ogg",
    };
    EXPECT_EQ(lines(audio), expected);
    EXPECT_EQ(audio->getLog()[2].volume, 1.0f);
    EXPECT_LT(audio->getLog()[0].volume, 0.0f);
    EXPECT_TRUE(audio->getLog().back().file == "sfx/Go.ogg");
}

TEST_F(AudioTest, log_time_is_the_directors_total_time) {
    stage::Director* director = stage::Director::getInstance();
    for (int i = 0; i < 30; ++i) director->mainLoop(1.0f / 60);
    audio->playEffect(full("sfx/Move.ogg"));
    const auto& entry = audio->getLog().back();
    EXPECT_EQ(entry.time, director->getTotalTime());
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%.3f ", static_cast<double>(director->getTotalTime()));
    EXPECT_EQ(entry.line(), std::string(prefix) + "effect sfx/Move.ogg");
}

TEST_F(AudioTest, music_state_follows_play_pause_resume_stop_without_a_device) {
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();   // nothing to pause
    EXPECT_FALSE(audio->isBackgroundMusicPaused());
    audio->playBackgroundMusic(full("sfx/TitleTheme.mp3"));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->currentMusic(), "sfx/TitleTheme.mp3");
    audio->pauseBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());   // paused music still counts as playing
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPaused());
    audio->playBackgroundMusic(full("sfx/GamePlayTheme.mp3"));
    EXPECT_EQ(audio->currentMusic(), "sfx/GamePlayTheme.mp3");
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(audio->isBackgroundMusicPaused());
    audio->resumeBackgroundMusic();   // a stopped music does not come back
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->playEffect(full("sfx/Move.ogg")), -1);
}

TEST_F(AudioTest, volumes_are_kept_within_zero_and_one) {
    struct Case { float in; float out; const char* text; };
    const Case cases[] = {{0.5f, 0.5f, "0.5"}, {1.7f, 1.0f, "1.0"}, {-0.2f, 0.0f, "0.0"}, {NAN, 0.0f, "0.0"}};
    for (const Case& c : cases) {
        audio->clearLog();
        audio->setBackgroundMusicVolume(c.in);
        audio->setEffectsVolume(c.in);
        EXPECT_EQ(audio->getBackgroundMusicVolume(), c.out);
        EXPECT_EQ(audio->getEffectsVolume(), c.out);
        ASSERT_EQ(audio->getLog().size(), 2u);
        EXPECT_EQ(audio->getLog()[0].line(), std::string("0.000 music-volume ") + c.text);
        EXPECT_EQ(audio->getLog()[1].line(), std::string("0.000 effects-volume ") + c.text);
    }
}

TEST_F(AudioTest, the_log_streams_to_a_file_and_writes_whole) {
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    audio->setLogFile(stream);
    audio->playEffect(full("sfx/Ready.ogg"));
    audio->setBackgroundMusicVolume(0);
    audio->setLogFile(nullptr);
    audio->playEffect(full("sfx/Go.ogg"));   // no longer streamed
    std::rewind(stream);
    char buffer[256] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, stream);
    EXPECT_EQ(std::string(buffer, n), "0.000 effect sfx/Ready.ogg\n0.000 music-volume 0.0\n");
    std::fclose(stream);

    FILE* whole = std::tmpfile();
    audio->writeLog(whole);
    std::rewind(whole);
    n = std::fread(buffer, 1, sizeof buffer - 1, whole);
    EXPECT_EQ(std::string(buffer, n),
              "0.000 effect sfx/Ready.ogg\n0.000 music-volume 0.0\n0.000 effect sfx/Go.ogg\n");
    std::fclose(whole);
}

TEST_F(AudioTest, a_dummy_device_opens_and_keeps_the_state_and_log) {
    audio->playBackgroundMusic(full("sfx/TitleTheme.mp3"));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    EXPECT_TRUE(audio->hasDevice());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->playEffect(full("sfx/no-such-file.ogg"));   // missing files stay silent
    audio->pauseBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    audio->closeDevice();
    EXPECT_FALSE(audio->hasDevice());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getLog().size(), 3u);
}

// A device opened later waits for the first sound played, or for the host's call; what is
// set before (volumes, stops, preloads) needs no device. Either way it opens once.
TEST_F(AudioTest, a_device_opened_later_opens_at_the_first_sound_or_when_the_host_asks) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    audio->closeDevice();
    struct Case { const char* name; std::function<void()> ask; bool opens; };
    const Case cases[] = {
        {"an effect", [&] { audio->playEffect(full("sfx/no-such-file.ogg")); }, true},
        {"a music", [&] { audio->playBackgroundMusic(full("sfx/TitleTheme.mp3")); }, true},
        {"volumes, stops and preloads", [&] {
             audio->setEffectsVolume(0.5f);
             audio->setBackgroundMusicVolume(0.5f);
             audio->stopAllEffects();
             audio->preloadEffect(full("sfx/Ready.ogg"));
         }, false},
    };
    for (const Case& c : cases) {
        audio->openDeviceLater();
        EXPECT_FALSE(audio->hasDevice()) << c.name;
        c.ask();
        EXPECT_EQ(audio->hasDevice(), c.opens) << c.name;
        EXPECT_TRUE(audio->openPendingDevice()) << c.name;
        EXPECT_TRUE(audio->hasDevice()) << c.name;
        audio->closeDevice();
        EXPECT_FALSE(audio->openPendingDevice()) << c.name << ": nothing pending once closed";
        EXPECT_FALSE(audio->hasDevice()) << c.name;
    }
}

// While a host holds the device (its first frame is stepped before it may open one), nothing
// opens it; the effects asked then play, and the music asked starts, once the host opens it.
TEST_F(AudioTest, a_held_device_opens_only_at_the_hosts_call_and_then_plays_what_was_asked) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    audio->closeDevice();
    audio->holdDevice();
    audio->playEffect(full("sfx/Ready.ogg"));
    audio->playBackgroundMusic(full("sfx/TitleTheme.mp3"));
    EXPECT_FALSE(audio->hasDevice());
    EXPECT_EQ(audio->decodedEffectCount(), 0u);
    audio->openDeviceLater();                      // the hold ends; what was asked still waits
    EXPECT_FALSE(audio->hasDevice());
    EXPECT_TRUE(audio->openPendingDevice());
    EXPECT_EQ(audio->decodedEffectCount(), 1u) << "the effect asked while held is played";
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getLog().size(), 2u);         // logged when asked, not again when played
    audio->closeDevice();
    // Held and closed: nothing is left to play.
    audio->holdDevice();
    audio->playEffect(full("sfx/Ready.ogg"));
    audio->closeDevice();
    EXPECT_FALSE(audio->openPendingDevice());
    EXPECT_FALSE(audio->hasDevice());
}

// Where sounds load between frames (the browser), the device opens alone; then each call does
// one piece: the music asked for before starts, each preloaded music is opened, each preloaded
// effect decoded, and then nothing is left. The log holds only the requests.
class BetweenFramesTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio->closeDevice();
        audio->stopBackgroundMusic();
        audio->clearLog();
        audio->setLoadBetweenFrames(true);
    }
    void TearDown() override {
        audio->stopBackgroundMusic();
        audio->closeDevice();
        audio->setLoadBetweenFrames(false);
    }
    // The title's state when the first touch opens the device: everything preloaded, its music asked.
    void preloadAll() {
        for (const char* e : effects) audio->preloadEffect(full(e));
        audio->preloadBackgroundMusic(full("sfx/TitleTheme.mp3"));
        audio->preloadBackgroundMusic(full("sfx/GamePlayTheme.mp3"));
        audio->playBackgroundMusic(full("sfx/TitleTheme.mp3"));
    }
    const char* effects[3] = {"sfx/Ready.ogg", "sfx/Move.ogg", "sfx/BrickScore.wav"};
};

TEST_F(AudioTest, the_desktop_loads_on_its_thread_and_starts_the_music_with_the_device) {
    ASSERT_FALSE(audio->loadsBetweenFrames());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio->preloadEffect(full("sfx/Ready.ogg"));
    audio->playBackgroundMusic(full("sfx/TitleTheme.mp3"));
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music asked for starts as the device opens";
    EXPECT_FALSE(audio->loadOnePending()) << "nothing waits for a frame";
    audio->stopBackgroundMusic();
    audio->closeDevice();
}

TEST_F(BetweenFramesTest, the_device_opens_alone_and_each_piece_loads_one_sound) {
    preloadAll();
    const size_t requests = audio->getLog().size();
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "the music waits for the first piece";
    EXPECT_EQ(audio->decodedEffectCount(), 0u);
    EXPECT_TRUE(audio->loadOnePending());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(audio->decodedEffectCount(), 0u);
    EXPECT_TRUE(audio->loadOnePending()) << "the game's theme is opened (the title's is open already)";
    EXPECT_EQ(audio->decodedEffectCount(), 0u);
    for (size_t n = 1; n <= 3; ++n) {
        EXPECT_TRUE(audio->loadOnePending());
        EXPECT_EQ(audio->decodedEffectCount(), n);
    }
    EXPECT_FALSE(audio->loadOnePending());
    for (const char* e : effects) EXPECT_GE(audio->playEffect(full(e)), 0) << e;
    audio->playBackgroundMusic(full("sfx/GamePlayTheme.mp3"));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(audio->getLog().size(), requests + 4) << "the pieces add nothing to the log";
}

// What the game asks between the device's opening and the first piece is obeyed, and each
// sound it plays before its turn loads at once and is not loaded again.
TEST_F(BetweenFramesTest, requests_before_the_first_piece_are_obeyed) {
    struct Case {
        const char* name;
        std::function<void()> ask;
        int playingAfterAsk, playingAfterPiece, pausedAfterPiece;
        size_t decodedAfterAsk, decodedAfterPiece;
        size_t pieces;                             // the music's start, two themes, three effects
    };
    const Case cases[] = {
        {"nothing", [] {}, 0, 1, 0, 0, 0, 5},
        {"paused", [&] { audio->pauseBackgroundMusic(); }, 0, 1, 1, 0, 0, 5},
        {"stopped", [&] { audio->stopBackgroundMusic(); }, 0, 0, 0, 0, 0, 5},
        {"another music", [&] { audio->playBackgroundMusic(full("sfx/GamePlayTheme.mp3")); }, 1, 1, 0, 0, 0, 4},
        {"an effect", [&] { EXPECT_GE(audio->playEffect(full("sfx/Ready.ogg")), 0); }, 0, 1, 0, 1, 1, 4},
    };
    for (const Case& c : cases) {
        preloadAll();
        if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
        c.ask();
        EXPECT_EQ(Mix_PlayingMusic(), c.playingAfterAsk) << c.name;
        EXPECT_EQ(audio->decodedEffectCount(), c.decodedAfterAsk) << c.name;
        EXPECT_TRUE(audio->loadOnePending()) << c.name;
        EXPECT_EQ(Mix_PlayingMusic(), c.playingAfterPiece) << c.name;
        if (c.playingAfterPiece) {
            EXPECT_EQ(Mix_PausedMusic(), c.pausedAfterPiece) << c.name;
        }
        EXPECT_EQ(audio->decodedEffectCount(), c.decodedAfterPiece) << c.name;
        size_t pieces = 1;
        while (audio->loadOnePending()) ++pieces;
        EXPECT_EQ(audio->decodedEffectCount(), 3u) << c.name;
        EXPECT_EQ(pieces, c.pieces) << c.name << ": what was played at once is not loaded again";
        audio->stopBackgroundMusic();
        audio->closeDevice();
    }
}

// A theme whose name says one kind and whose bytes another (the page's Ogg themes keep the
// desktop's MP3 names) plays: its kind is told by its bytes.
TEST_F(BetweenFramesTest, a_music_plays_by_its_bytes_whatever_its_name_says) {
    char folder[] = "/tmp/quorrin-audio-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string theme = std::string(folder) + "/Theme.mp3";
    {
        std::FILE* in = std::fopen(full("sfx/Ready.ogg").c_str(), "rb");
        std::FILE* out = std::fopen(theme.c_str(), "wb");
        ASSERT_TRUE(in && out);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
    audio->playBackgroundMusic(theme);
    const bool opened = audio->openDevice();
    if (opened) {
        EXPECT_TRUE(audio->loadOnePending());
        EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music asked before the device";
        audio->stopBackgroundMusic(true);
        audio->playBackgroundMusic(theme);
        EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music asked with the device open";
    }
    std::remove(theme.c_str());
    rmdir(folder);
    if (!opened) GTEST_SKIP() << "no audio driver here";
}

// Closed with pieces still waiting, the engine forgets them; opened again, it plays.
TEST_F(BetweenFramesTest, closing_with_pieces_waiting_forgets_them) {
    preloadAll();
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    EXPECT_TRUE(audio->loadOnePending());
    EXPECT_TRUE(audio->loadOnePending());
    audio->closeDevice();
    EXPECT_FALSE(audio->loadOnePending());
    ASSERT_TRUE(audio->openDevice());
    EXPECT_TRUE(audio->loadOnePending()) << "the music still asked for starts again";
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_FALSE(audio->loadOnePending()) << "the preloads were forgotten with the device";
    EXPECT_GE(audio->playEffect(full("sfx/Move.ogg")), 0);
}

// A long session keeps only the most recent requests in memory, in order; a log file still
// gets every one, and a failed write to it is remembered.
TEST_F(AudioTest, the_log_in_memory_is_bounded_and_the_file_gets_everything) {
    struct Case { size_t limit, requests; };
    const size_t standard = AudioEngine::kDefaultLogLimit;
    const Case cases[] = {{100, 1000}, {standard, 3 * standard}, {0, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        audio->clearLog();
        audio->setLogLimit(c.limit);
        FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        audio->setLogFile(stream);
        for (size_t i = 0; i < c.requests; ++i) audio->setEffectsVolume(float(i % 11) / 10);
        audio->setLogFile(nullptr);
        const auto& log = audio->getLog();
        if (c.limit == 0) {
            EXPECT_EQ(log.size(), c.requests);
        } else {
            EXPECT_GE(log.size(), c.limit);
            EXPECT_LE(log.size(), c.limit + c.limit / 4);
        }
        // The newest entries, in order.
        for (size_t k = 0; k < log.size(); ++k) {
            const size_t request = c.requests - log.size() + k;
            ASSERT_FLOAT_EQ(log[k].volume, float(request % 11) / 10) << k;
        }
        std::fseek(stream, 0, SEEK_END);
        EXPECT_EQ(size_t(std::ftell(stream)), c.requests * std::string("0.000 effects-volume 0.0\n").size());
        std::fclose(stream);
    }
    audio->setLogLimit(AudioEngine::kDefaultLogLimit);

    FILE* devFull = std::fopen("/dev/full", "w");
    if (!devFull) GTEST_SKIP() << "no /dev/full";
    audio->setLogFile(devFull);
    EXPECT_EQ(audio->logFileError(), 0);
    audio->playEffect(full("sfx/Ready.ogg"));
    EXPECT_EQ(audio->logFileError(), ENOSPC);
    audio->setLogFile(nullptr);
    std::fclose(devFull);
}

// Preloaded sounds are decoded in the background once asked to; a sound played before (or
// while) the loader reaches it sounds at once all the same, and the log is that of the requests.
TEST_F(AudioTest, preloaded_sounds_play_whenever_they_are_asked_for) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    const char* effects[] = {"sfx/Ready.ogg", "sfx/Move.ogg", "sfx/BrickScore.wav", "sfx/star_1.ogg",
                             "sfx/star_2.ogg", "sfx/star_3.ogg", "sfx/bonus_1.ogg", "sfx/no-such-file.ogg"};
    for (const char* e : effects) audio->preloadEffect(full(e));
    audio->preloadBackgroundMusic(full("sfx/TitleTheme.mp3"));
    EXPECT_GE(audio->playEffect(full("sfx/Move.ogg")), 0);   // before the loader runs: loaded now
    audio->startPrefetch();
    audio->startPrefetch();                                   // once is enough
    // From the end of the queue backwards: some are taken off it, some waited for.
    for (int i = 6; i >= 0; --i) EXPECT_GE(audio->playEffect(full(effects[i])), 0) << effects[i];
    EXPECT_EQ(audio->playEffect(full("sfx/no-such-file.ogg")), -1);
    audio->playBackgroundMusic(full("sfx/TitleTheme.mp3"));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    audio->closeDevice();
    ASSERT_GE(audio->getLog().size(), 9u);
    auto request = [](const std::string& line) { return line.substr(line.find(' ') + 1); };
    EXPECT_EQ(request(audio->getLog()[0].line()), "preload-effect sfx/Ready.ogg");
    EXPECT_EQ(request(audio->getLog()[8].line()), "preload-music sfx/TitleTheme.mp3");
}

// Closing the device with sounds still queued or decoded but never played frees them.
TEST_F(AudioTest, closing_with_sounds_still_queued_loses_nothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (int round = 0; round < 3; ++round) {
        if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
        for (const char* e : {"sfx/Ready.ogg", "sfx/Move.ogg", "sfx/BrickScore.wav", "sfx/fastDown.wav"})
            audio->preloadEffect(full(e));
        audio->preloadBackgroundMusic(full("sfx/GamePlayTheme.mp3"));
        if (round > 0) audio->startPrefetch();
        audio->closeDevice();
        EXPECT_FALSE(audio->hasDevice());
    }
    // A device opened again plays what it is asked for.
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    audio->preloadEffect(full("sfx/Ready.ogg"));
    audio->startPrefetch();
    EXPECT_GE(audio->playEffect(full("sfx/Ready.ogg")), 0);
    audio->closeDevice();
}

// Effects not played for a while are let go, except one still sounding; played again, they are
// decoded anew from the bytes kept, even when the file has gone since.
TEST_F(AudioTest, effects_at_rest_are_let_go_and_decoded_again_without_the_disk) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audio->openDevice()) GTEST_SKIP() << "no audio driver here";
    char folder[] = "/tmp/quorrin-audio-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/Ready.ogg";
    {
        std::FILE* in = std::fopen(full("sfx/Ready.ogg").c_str(), "rb");
        std::FILE* out = std::fopen(copy.c_str(), "wb");
        ASSERT_TRUE(in && out);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
    stage::Director* director = stage::Director::getInstance();
    const double start = director->getTotalTime();
    EXPECT_GE(audio->playEffect(copy), 0);
    EXPECT_GE(audio->playEffect(full("sfx/Move.ogg")), 0);
    EXPECT_GE(audio->playEffect(full("sfx/bonus_1.ogg"), true), 0);
    audio->playEffect(full("sfx/no-such-file.ogg"));
    EXPECT_EQ(audio->decodedEffectCount(), 3u);

    audio->releaseEffectsNotPlayedSince(start);    // all played since: all stay
    EXPECT_EQ(audio->decodedEffectCount(), 3u);
    std::remove(copy.c_str());
    rmdir(folder);
    // The director lets go of those at rest as time passes (the device plays in real time, so
    // the short ones are stopped here): not the looping one, which still sounds.
    audio->stopAllEffects();
    EXPECT_GE(audio->playEffect(full("sfx/bonus_1.ogg"), true), 0);
    for (int i = 0; i < int((AudioEngine::kEffectRestSeconds + 2) * 60); ++i) director->mainLoop(1.0f / 60);
    EXPECT_EQ(audio->decodedEffectCount(), 1u);
    EXPECT_GE(audio->playEffect(copy), 0) << "decoded again from the bytes kept";
    EXPECT_EQ(audio->playEffect(full("sfx/no-such-file.ogg")), -1);
    EXPECT_EQ(audio->decodedEffectCount(), 2u);
    audio->stopAllEffects();
    audio->releaseEffectsNotPlayedSince(director->getTotalTime() + 1);
    EXPECT_EQ(audio->decodedEffectCount(), 0u);
    audio->closeDevice();
}

// With no sound card, ALSA's own library prints lines of its own for every device it tries;
// only the game's one line says there is no sound.
TEST_F(AudioTest, no_sound_card_gives_only_the_games_line) {
    if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has sound devices";
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const bool opened = audio->openDevice();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
    if (opened) {
        AudioEngine::destroyInstance();
        GTEST_SKIP() << "ALSA opened a device";
    }
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(out.rfind("No audio device (", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n') + std::count(err.begin(), err.end(), '\n'), 1) << out << err;
}
