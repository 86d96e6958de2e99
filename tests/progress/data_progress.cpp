// Saved progress: store keys, defaults, the keep-the-best rules, stored values out of range and
// two games on one store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/UserDefault.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"

namespace {

// A level's key is the prefix, then the world digit, then the level number, so world 2 level 13
// ends in "213". Completion is kept per world, so its key takes the world alone.
const char* const kScorePrefix = "sd_vantreolite_data_gameplay_adventure_levelscore";
const char* const kStarPrefix = "sd_vantreolite_data_gameplay_adventure_levelstar";
const char* const kCompletePrefix = "sd_vantreolite_data_gameplay_adventure_levelcomplete";

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X characters, so this has to be a writable array
        // and not a pointer to a literal. setenv copies the string, so the array may go out of
        // scope afterwards.
        char pattern[] = "/tmp/quorrin-progress-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        setenv("QUORRIN_DATA_DIR", pattern, 1);
        // Dropping the instance after the folder is set makes the next getInstance start on this
        // test's empty folder instead of carrying over the previous test's values.
        stage::UserDefault::destroyInstance();
        ls = LevelSelect::getInstance();
        store = FileOperation::getInstance();
    }
    void TearDown() override { stage::UserDefault::destroyInstance(); }

    // SetUp does not reset the mode, world or level held by the shared LevelSelect, so a test has
    // to choose them itself before it saves or reads.
    void adventure(int world, int level) {
        ls->setMode(3);
        ls->m_world = world;
        ls->m_level = level;
    }
    // Asks for the instance on each call, so it still works after destroyInstance. It bypasses the
    // game's range rules, and the default of -1 tells a missing key from a stored 0.
    int raw(const std::string& key) {
        return stage::UserDefault::getInstance()->getIntegerForKey(key.c_str(), -1);
    }

    // Both point at shared instances that the fixture does not own. They stay in use after
    // UserDefault is destroyed, so neither may depend on one particular UserDefault instance.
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
    // Without this the loads below could be answered from memory. A new instance has to get the
    // values back from the folder.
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
    // World 2 and level 13 are still set here, yet mode 1 must ignore them. The three scores
    // differ, so reading the wrong mode's key would show.
    ls->setMode(1);
    EXPECT_EQ(ls->getHighScore(0), 700);
    ls->setMode(2);
    EXPECT_EQ(ls->getHighScore(0), 800);
}

TEST_F(ProgressTest, skip_flag_and_unknown_modes_read_zero_and_write_nothing) {
    ls->setMode(1);
    ls->saveHighScore(500, 0);
    // The second argument is the skip flag: with 1 the read gives 0 although 500 is stored.
    EXPECT_EQ(ls->getHighScore(1), 0);
    ls->saveHighScore(10, 1);
    EXPECT_EQ(ls->getHighScore(0), 500);
    // Mode 0 has no key, so 99 must land nowhere. Going back to mode 1 afterwards shows that the
    // 500 was not touched.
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
    // 15 is above the stored 8, so the keep-the-larger rule would let it through and only the mode
    // can stop it. The read below still gives 8 in mode 2, so reading completion does not need
    // adventure mode.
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
    // Level 11 has no stars yet, so a save that ignored the mode would show up as 3 rather than 0.
    ls->setMode(1);
    ls->m_world = 3;
    ls->m_level = 11;
    ls->saveLevelStar(3);
    EXPECT_EQ(ls->getLevelStar(11), 0);
}

TEST_F(ProgressTest, keys_of_different_worlds_and_levels_do_not_meet) {
    // World 1 level 12, world 1 level 2 and world 2 level 1 each keep their own score.
    adventure(1, 12);
    // World and level are joined with no separator, which stays unambiguous only while the world
    // is a single digit. World 12 level 1 and world 1 level 21 would both give "121". Each score
    // here equals the digits of its own key, so a mix-up names the key it came from.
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
    // The sum is 10 + 20 + ... + 200 = 10 * 210 = 2100, which comes out only if all twenty levels
    // are counted once.
    for (int l = 1; l <= 20; ++l) {
        adventure(2, l);
        ls->saveHighScore(l * 10, 0);
    }
    adventure(1, 4);
    ls->saveHighScore(55, 0);
    EXPECT_EQ(ls->getTotalScore(2), 2100);
    // The total of world 2 was taken while world 1 was current. Were m_world left at 2, the next
    // save would go to the wrong world's key.
    EXPECT_EQ(ls->m_world, 1);
    EXPECT_EQ(ls->getTotalScore(1), 55);
    EXPECT_EQ(ls->getTotalScore(3), 0);
    EXPECT_EQ(ls->m_world, 1);
}

// Values another program or a damaged file left are read as the nearest the game can hold, and
// the store keeps them as they are until the player changes them.
TEST_F(ProgressTest, stored_values_out_of_range_read_as_the_nearest_valid_value) {
    // The getters are held as plain function pointers, so the lambdas below must capture nothing.
    // They ask for level 4, which has to match the "14" keys and the adventure(1, 4) call in the
    // loop.
    struct Case { std::string key; int stored; int read; int (*get)(LevelSelect*); };
    auto complete = [](LevelSelect* l) { return l->getLevelComplete(); };
    auto star = [](LevelSelect* l) { return l->getLevelStar(4); };
    auto score = [](LevelSelect* l) { return l->getLevelScore(4); };
    auto best = [](LevelSelect* l) { return l->getHighScore(0); };
    // The rows pin the ranges: completion 0 to 20, stars 0 to 3, and scores from 0 with no upper
    // limit below INT_MAX. Values already inside, such as 13 and 2, must come back unchanged.
    const Case cases[] = {
        {std::string(kCompletePrefix) + "1", -1, 0, complete},
        {std::string(kCompletePrefix) + "1", INT_MIN, 0, complete},
        {std::string(kCompletePrefix) + "1", 21, 20, complete},
        {std::string(kCompletePrefix) + "1", INT_MAX, 20, complete},
        {std::string(kCompletePrefix) + "1", 13, 13, complete},
        {std::string(kStarPrefix) + "14", 99, 3, star},
        {std::string(kStarPrefix) + "14", -5, 0, star},
        {std::string(kStarPrefix) + "14", 2, 2, star},
        {std::string(kScorePrefix) + "14", -2000000000, 0, score},
        {std::string(kScorePrefix) + "14", INT_MAX, INT_MAX, score},
        {std::string(kScorePrefix) + "14", -2000000000, 0, best},
    };
    for (const Case& c : cases) {
        // Writes straight to the store, because saving through LevelSelect would apply the
        // keep-the-best rule and refuse the low values.
        stage::UserDefault::getInstance()->setIntegerForKey(c.key.c_str(), c.stored);
        adventure(1, 4);
        EXPECT_EQ(c.get(ls), c.read) << c.key << " holding " << c.stored;
        EXPECT_EQ(raw(c.key), c.stored) << c.key << ": nothing is written back";
    }
    ls->setMode(1);
    stage::UserDefault::getInstance()->setIntegerForKey("sd_vantreolite_data_gameplay_classic", -2000000000);
    EXPECT_EQ(ls->getHighScore(0), 0);
}

// A completion of -1 no longer locks level 1: winning it raises the stored value.
TEST_F(ProgressTest, a_negative_completion_is_raised_by_the_first_win) {
    stage::UserDefault::getInstance()->setIntegerForKey((std::string(kCompletePrefix) + "2").c_str(), -1);
    adventure(2, 1);
    EXPECT_EQ(ls->getLevelComplete(), 0);
    ls->saveLevelComplete(1);
    stage::UserDefault::destroyInstance();
    EXPECT_EQ(raw(std::string(kCompletePrefix) + "2"), 1);
}

TEST_F(ProgressTest, world_total_holds_at_the_largest_int) {
    struct Case { int scores[3]; int total; };
    // The third row reaches the limit exactly, since -10 + 4 + 6 = 0, and the fourth stops one
    // below it, so holding too early would show. In the last row the negative score counts as 0,
    // giving 0 + 100 + 7 = 107.
    const Case cases[] = {
        {{INT_MAX, INT_MAX, 0}, INT_MAX},
        {{INT_MAX, 1, 0}, INT_MAX},
        {{INT_MAX - 10, 4, 6}, INT_MAX},
        {{INT_MAX - 10, 4, 5}, INT_MAX - 1},
        {{-2000000000, 100, 7}, 107},
    };
    for (const Case& c : cases) {
        for (int l = 1; l <= 3; ++l)
            stage::UserDefault::getInstance()->setIntegerForKey((std::string(kScorePrefix) + "3" + std::to_string(l)).c_str(),
                                                               c.scores[l - 1]);
        adventure(1, 1);
        EXPECT_EQ(ls->getTotalScore(3), c.total) << c.scores[0] << " " << c.scores[1] << " " << c.scores[2];
    }
}

// Two games on one folder: both read the best at their start; the one that ends last with a
// lower score does not lower the record the other set. Options stay with the last writer.
TEST_F(ProgressTest, two_games_on_one_folder_keep_the_higher_record) {
    // Destroyed before the forks, so that each child opens its own instance on the folder instead
    // of inheriting a copy of the parent's.
    stage::UserDefault::destroyInstance();
    // Each game sends a byte through started once it has read its best, and the first sends one
    // through firstDone when it has finished.
    int started[2], firstDone[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(firstDone), 0);
    // Output still buffered at the fork would be copied into both children.
    fflush(nullptr);
    // Runs only in a child and never returns: _exit keeps the child out of the rest of the test
    // and the exit handlers. Exit code 2 means a pipe call failed.
    auto game = [&](int finalScore, bool music, bool second) {
        LevelSelect* state = LevelSelect::getInstance();
        state->setMode(1);
        const int best = state->getHighScore(0);   // what the board reads at its start
        char byte = 's';
        if (write(started[1], &byte, 1) != 1) _exit(2);
        // The second game blocks here, after its own read of the best, so its saves come after the
        // first game's.
        if (second && read(firstDone[0], &byte, 1) != 1) _exit(2);
        // As the board does: every landing past the best read at the start saves the score.
        for (int score = 100; score <= finalScore; score += 100)
            if (score > best) state->saveHighScore(score, 0);
        // The loop saves in steps of 100, so 9845 gets as far as 9800 there and this line adds the
        // final score.
        if (finalScore > best) state->saveHighScore(finalScore, 0);
        FileOperation::getInstance()->saveBool("sd_vantreolite_data_option_music", music);
        // The instance has to be gone before the byte is sent, so that the second game goes on
        // only when the first has let go of the store.
        stage::UserDefault::destroyInstance();
        if (!second && write(firstDone[1], &byte, 1) != 1) _exit(2);
        _exit(0);
    };
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) game(9845, false, false);
    char byte;
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) game(9770, true, true);
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {started[0], started[1], firstDone[0], firstDone[1]}) close(fd);
    // The second game ended last with 9770, so 9845 shows the lower score did not replace the
    // higher one. Music is true because options follow the last writer.
    EXPECT_EQ(raw("sd_vantreolite_data_gameplay_classic"), 9845);
    EXPECT_TRUE(store->loadBool("sd_vantreolite_data_option_music"));
}
