// The host bridge with no Java machine: every call is a quiet no-op; the leaderboard scores.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/JniHelper.h"
#include "platform/UserDefault.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "services/AdsManager.h"
#include "services/Scoreloop.h"
#include "support/RecordingHostCalls.h"

namespace {

// Makes the ad and leaderboard calls where there is no Java, first with the silent default answers
// and then with a RecordingHostCalls that writes each call down. The recorder answers from its
// construction to its destruction, so its scope decides where the calls go. Each test has a data
// folder of its own, and UserDefault is destroyed on both sides of it so that no instance is
// carried over. The scoring test fills the store and checks which score each leaderboard type
// gives.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-bridge-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        setenv("QUORRIN_DATA_DIR", pattern, 1);
        stage::UserDefault::destroyInstance();
    }
    void TearDown() override { stage::UserDefault::destroyInstance(); }
};

}  // namespace

TEST_F(BridgeTest, host_calls_without_a_machine_do_nothing) {
    ASSERT_EQ(stage::JniHelper::getJavaVM(), nullptr);
    AdsManager::getInstance()->showMobileCoreWall(1);
    AdsManager::getInstance()->showMobileCoreStickeez();
    AdsManager::getInstance()->openURL("market://details?id=com.brastovel.quorrin");
    AdsManager::getInstance()->openURL(nullptr);
    Scoreloop::getInstance()->openLeaderBoard();
    EXPECT_EQ(AdsManager::getInstance(), AdsManager::getInstance());
    EXPECT_EQ(Scoreloop::getInstance(), Scoreloop::getInstance());
}

TEST_F(BridgeTest, leaderboard_scores_by_type) {
    FileOperation* store = FileOperation::getInstance();
    store->saveInteger("sd_vantreolite_data_gameplay_classic", 4100);
    store->saveInteger("sd_vantreolite_data_gameplay_challenge", 5200);
    LevelSelect* ls = LevelSelect::getInstance();
    ls->setMode(3);
    const int scores[3] = {300, 500, 700};  // level 5 of each world
    // Level 6 adds 1 to each world, so a sum can be told from a best score: types 3 and 4 below
    // expect 300 + 1 = 301 and 500 + 1 = 501, the totals of worlds 1 and 2. The 701 of world 3
    // belongs to no type in the table.
    for (int w = 1; w <= 3; ++w) {
        ls->m_world = w;
        ls->m_level = 5;
        ls->saveHighScore(scores[w - 1], 0);
        ls->m_level = 6;
        ls->saveHighScore(1, 0);
    }
    // The scores asked for belong to worlds 1 and 2; the check at the end shows that asking leaves
    // the chosen world alone.
    ls->m_world = 3;
    struct Case {
        int type, score;
    };
    // A type outside 1 to 4, negative ones included, scores 0.
    const Case cases[] = {{1, 4100}, {2, 5200}, {3, 301}, {4, 501}, {0, 0},
                          {5, 0},    {-1, 0},   {-4, 0},  {99, 0}};
    for (const Case& c : cases) EXPECT_EQ(Scoreloop::getInstance()->getHighScore(c.type), c.score) << c.type;
    EXPECT_EQ(ls->m_world, 3);
}

// Every service call reaches the installed host answers, once and in order; a null link does not.
TEST_F(BridgeTest, service_calls_reach_the_installed_host) {
    RecordingHostCalls host;
    AdsManager::getInstance()->showMobileCoreWall(1);
    AdsManager::getInstance()->showMobileCoreStickeez();
    AdsManager::getInstance()->openURL("market://details?id=com.brastovel.quorrin");
    AdsManager::getInstance()->openURL(nullptr);
    Scoreloop::getInstance()->openLeaderBoard();
    const std::vector<std::string> expected = {"wall 1", "sticker", "url market://details?id=com.brastovel.quorrin",
                                               "leaderboard"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(BridgeTest, removing_the_host_answers_makes_calls_silent_again) {
    {
        RecordingHostCalls host;
        EXPECT_EQ(stage::HostCalls::get(), &host);
    }
    // There is still an object to call once the recorder is gone.
    ASSERT_NE(stage::HostCalls::get(), nullptr);
    Scoreloop::getInstance()->openLeaderBoard();   // the silent answers: nothing to see, no crash
}
