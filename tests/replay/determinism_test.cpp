// Determinism: games of every mode, played by the autoplayer through the play screen's
// buttons at several window shapes, are recorded, written out, read back and replayed
// headless; each must end at the same frame with the same score, the same well and the same
// game sounds. The sanitizer build plays one game in ten of the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/AutoPlayer.h"
#include "replay/ReplayFixture.h"
#include "replay/Verifier.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvery = 10;
#else
constexpr int kEvery = 1;
#endif

struct GameCase {
    std::string mode;
    long seed;
    int width, height;              // the window it is played in
};

const int kWindows[][2] = {{720, 1280}, {1080, 1920}, {1080, 2400}, {1536, 2048}, {900, 1500}};

// 40 Classic, 40 Challenge and every Adventure level twice: 200 games.
std::vector<GameCase> gameCases() {
    std::vector<GameCase> cases;
    int n = 0;
    auto add = [&](const std::string& mode, long seed) {
        const int* window = kWindows[n % 5];
        if (n++ % kEvery == 0) cases.push_back({mode, seed, window[0], window[1]});
    };
    for (long seed = 1; seed <= 40; ++seed) add("classic", seed);
    for (long seed = 1; seed <= 40; ++seed) add("challenge", 100 + seed);
    for (int round = 0; round < 2; ++round)
        for (int world = 1; world <= 3; ++world)
            for (int level = 1; level <= 20; ++level)
                add("adventure:" + std::to_string(world) + ":" + std::to_string(level), 1000 * round + 50 * world + level);
    return cases;
}

class ReplayDeterminism : public support::ReplayTest, public ::testing::WithParamInterface<GameCase> {};

}  // namespace

TEST_P(ReplayDeterminism, a_recorded_game_replays_to_the_same_end) {
    const GameCase& c = GetParam();
    setSeedOverride(c.seed);
    setStartMode(c.mode);
    const desktop::AutoPlayResult played = desktop::autoplayGame(c.width, c.height, 700);
    ASSERT_TRUE(played.finished);
    ASSERT_TRUE(awaitFinished());
    const replay::Replay& recorded = m_finished.front();
    EXPECT_EQ(recorded.end, replay::End::Over);
    EXPECT_EQ(recorded.score, played.score);
    EXPECT_EQ(recorded.seed, c.seed);
    const std::vector<support::GameSound> sounds = support::gameSounds(0, recorded.frames);
    ASSERT_FALSE(sounds.empty());

    // Through the file's bytes, as a replay travels.
    const std::vector<uint8_t> bytes = replay::encode(recorded);
    replay::Replay back;
    std::string why;
    ASSERT_TRUE(replay::decode(bytes, back, why)) << why;
    EXPECT_EQ(replay::encode(back), bytes);

    const size_t logFrom = stage::AudioEngine::getInstance()->getLog().size();
    const replay::Verdict v = replay::verify(back);
    EXPECT_TRUE(v.ok) << replay::describe(back, v);
    EXPECT_TRUE(v.reachedEnd);
    EXPECT_EQ(v.score, played.score);
    EXPECT_EQ(v.frames, recorded.frames);
    EXPECT_EQ(v.boardDigest, recorded.boardDigest);
    EXPECT_EQ(v.won, played.won);
    EXPECT_EQ(support::gameSounds(logFrom, recorded.frames), sounds);
    // Verifying keeps nothing and records nothing.
    EXPECT_EQ(m_finished.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Games, ReplayDeterminism, ::testing::ValuesIn(gameCases()),
                         [](const ::testing::TestParamInfo<GameCase>& info) {
                             std::string name = info.param.mode + "_seed" + std::to_string(info.param.seed);
                             for (char& ch : name)
                                 if (ch == ':') ch = '_';
                             return name;
                         });
