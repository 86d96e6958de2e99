// Saved progress: store keys, defaults and the keep-the-best rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/UserDefault.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"

namespace {

const char* const kScorePrefix = "sd_vantreolite_data_gameplay_adventure_levelscore";
const char* const kStarPrefix = "sd_vantreolite_data_gameplay_adventure_levelstar";
const char* const kCompletePrefix = "sd_vantreolite_data_gameplay_adventure_levelcomplete";

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-progress-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        setenv("QUORRIN_DATA_DIR", pattern, 1);
        stage::UserDefault::destroyInstance();
        ls = LevelSelect::getInstance();
        store = FileOperation::getInstance();
    }
    void TearDown() override { stage::UserDefault::destroyInstance(); }

    void adventure(int world, int level) {
        ls->setMode(3);
        ls->m_world = world;
        ls->m_level = level;
    }
    int raw(const std::string& key) {
        return stage::UserDefault::getInstance()->getIntegerForKey(key.c_str(), -1);
    }

    LevelSelect* ls = nullptr;
    FileOperation* store = nullptr;
};

}  // namespace

TEST_F(ProgressTest, fresh_store_reads_defaults) {
    EXPECT_TRUE(store->loadBool("sd_vantreolite_data_option_music"));
    EXPECT_TRUE(store->loadBool("sd_vantreolite_data_help_firstshow"));
    EXPECT_EQ(store->loadInteger("sd_vantreolite_data_gameplay_classic"), 0);
    for (int w = 1; w <= 3; ++w) {
        adventure(w, 1);
        EXPECT_EQ(ls->getLevelComplete(), 0);
        EXPECT_EQ(ls->getLevelStar(1), 0);
        EXPECT_EQ(ls->getTotalScore(w), 0);
    }
}

TEST_F(ProgressTest, file_operation_round_trips_and_survives_reopening) {
    store->saveBool("sd_vantreolite_data_option_sfx", false);
    store->saveInteger("sd_vantreolite_data_gameplay_challenge", 1234);
    stage::UserDefault::destroyInstance();
    EXPECT_FALSE(store->loadBool("sd_vantreolite_data_option_sfx"));
    EXPECT_EQ(store->loadInteger("sd_vantreolite_data_gameplay_challenge"), 1234);
}

TEST_F(ProgressTest, high_scores_use_the_keys_of_each_mode) {
    ls->setMode(1);
    ls->saveHighScore(700, 0);
    EXPECT_EQ(raw("sd_vantreolite_data_gameplay_classic"), 700);
    ls->setMode(2);
    ls->saveHighScore(800, 0);
    EXPECT_EQ(raw("sd_vantreolite_data_gameplay_challenge"), 800);
    adventure(2, 13);
    ls->saveHighScore(900, 0);
    EXPECT_EQ(raw(std::string(kScorePrefix) + "213"), 900);
    EXPECT_EQ(ls->getHighScore(0), 900);
    ls->setMode(1);
    EXPECT_EQ(ls->getHighScore(0), 700);
    ls->setMode(2);
    EXPECT_EQ(ls->getHighScore(0), 800);
}

TEST_F(ProgressTest, skip_flag_and_unknown_modes_read_zero_and_write_nothing) {
    ls->setMode(1);
    ls->saveHighScore(500, 0);
    EXPECT_EQ(ls->getHighScore(1), 0);
    ls->saveHighScore(10, 1);
    EXPECT_EQ(ls->getHighScore(0), 500);
    ls->setMode(0);
    ls->saveHighScore(99, 0);
    EXPECT_EQ(ls->getHighScore(0), 0);
    ls->setMode(1);
    EXPECT_EQ(ls->getHighScore(0), 500);
}

TEST_F(ProgressTest, completion_only_rises_and_only_in_adventure) {
    adventure(1, 7);
    ls->saveLevelComplete(7);
    EXPECT_EQ(raw(std::string(kCompletePrefix) + "1"), 7);
    ls->saveLevelComplete(3);  // winning level 3 again
    EXPECT_EQ(ls->getLevelComplete(), 7);
    ls->saveLevelComplete(8);
    EXPECT_EQ(ls->getLevelComplete(), 8);
    ls->m_world = 3;
    EXPECT_EQ(ls->getLevelComplete(), 0);
    ls->setMode(2);
    ls->m_world = 1;
    ls->saveLevelComplete(15);
    EXPECT_EQ(ls->getLevelComplete(), 8);
}

TEST_F(ProgressTest, stars_keep_the_larger_count_and_only_in_adventure) {
    adventure(3, 12);
    ls->saveLevelStar(2);
    EXPECT_EQ(raw(std::string(kStarPrefix) + "312"), 2);
    ls->saveLevelStar(1);
    EXPECT_EQ(ls->getLevelStar(12), 2);
    ls->saveLevelStar(3);
    EXPECT_EQ(ls->getLevelStar(12), 3);
    ls->setMode(1);
    ls->m_world = 3;
    ls->m_level = 11;
    ls->saveLevelStar(3);
    EXPECT_EQ(ls->getLevelStar(11), 0);
}

TEST_F(ProgressTest, keys_of_different_worlds_and_levels_do_not_meet) {
    // World 1 level 12, world 1 level 2 and world 2 level 1 each keep their own score.
    adventure(1, 12);
    ls->saveHighScore(112, 0);
    adventure(1, 2);
    ls->saveHighScore(12, 0);
    adventure(2, 1);
    ls->saveHighScore(21, 0);
    EXPECT_EQ(raw(std::string(kScorePrefix) + "112"), 112);
    EXPECT_EQ(raw(std::string(kScorePrefix) + "12"), 12);
    EXPECT_EQ(raw(std::string(kScorePrefix) + "21"), 21);
    adventure(1, 12);
    EXPECT_EQ(ls->getLevelScore(12), 112);
    EXPECT_EQ(ls->getLevelScore(2), 12);
}

TEST_F(ProgressTest, total_score_reads_another_world_and_restores_the_current_one) {
    for (int l = 1; l <= 20; ++l) {
        adventure(2, l);
        ls->saveHighScore(l * 10, 0);
    }
    adventure(1, 4);
    ls->saveHighScore(55, 0);
    EXPECT_EQ(ls->getTotalScore(2), 2100);
    EXPECT_EQ(ls->m_world, 1);
    EXPECT_EQ(ls->getTotalScore(1), 55);
    EXPECT_EQ(ls->getTotalScore(3), 0);
    EXPECT_EQ(ls->m_world, 1);
}
