// Kept games: the last game and each board's best in the settings file's replay table, an
// older store that gains the table, and a damaged kept game dropped with one line.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/ReplayTable.h"
#include "platform/UserDefault.h"
#include "replay/ReplayFixture.h"
#include "replay/ReplayKeeper.h"

using replay::Replay;

namespace {

// Builds a kept game with a header and one tap, enough for storing and naming. A nonzero day makes
// it a daily game, so game(1, 500, 20000) is filed as today's best and not classic's.
Replay game(uint8_t mode, int32_t score, uint32_t day = 0) {
    Replay r;
    r.mode = mode;
    // The comma puts both assignments under the if: only mode 3 gets a world and level, which is
    // where best:adventure:2:7 comes from.
    if (mode == 3) r.world = 2, r.level = 7;
    r.day = day;
    r.seed = day ? replay::dailySeed(day) : 42;
    r.score = score;
    r.frames = 600;
    r.inputs.push_back({10, replay::InputKind::TouchBegan, 0, 440, 90});
    r.inputs.push_back({12, replay::InputKind::TouchEnded, 0, 440, 90});
    return r;
}

// The CREATE statement SQLite stores for the settings table, read over a connection of its own;
// empty when there is no such table.
std::string settingsSchema(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'settings'", -1, &st, nullptr);
    // The column text belongs to the statement, so it is copied into the string before the
    // finalize.
    std::string sql = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sql;
}

// Drops both singletons, so whatever is loaded next has to come from the file and not from memory.
void reopen() {
    stage::ReplayTable::destroyInstance();
    stage::UserDefault::destroyInstance();
}

class ReplayKeeper : public support::ReplayTest {
protected:
    // The table's instance would outlive the test, so it goes before the fixture takes down the
    // rest.
    void TearDown() override {
        stage::ReplayTable::destroyInstance();
        support::ReplayTest::TearDown();
    }
};

}  // namespace

TEST_F(ReplayKeeper, the_last_game_and_each_boards_best_survive_a_restart) {
    replay::keep(game(1, 300));
    // Scores less than the 300 before it, so it becomes the last game but must leave classic's
    // best alone.
    replay::keep(game(1, 200));
    replay::keep(game(3, 90));
    reopen();
    Replay r;
    ASSERT_TRUE(replay::loadKept("last", r));
    EXPECT_EQ(r.mode, 3);
    ASSERT_TRUE(replay::loadKept("best:classic", r));
    EXPECT_EQ(r.score, 300);
    ASSERT_TRUE(replay::loadKept("best:adventure:2:7", r));
    EXPECT_EQ(r.score, 90);
    // No challenge game was kept, and an empty board must not answer with another board's game.
    EXPECT_FALSE(replay::loadKept("best:challenge", r));
}

// Today's best is the best of today: a game of another day replaces it whatever it scored.
TEST_F(ReplayKeeper, todays_best_is_of_today) {
    replay::keep(game(1, 500, 20000));
    replay::keep(game(1, 100, 20000));
    Replay r;
    ASSERT_TRUE(replay::loadKept("best:today", r));
    EXPECT_EQ(r.score, 500);
    replay::keep(game(1, 100, 20001));
    ASSERT_TRUE(replay::loadKept("best:today", r));
    EXPECT_EQ(r.day, 20001u);
    EXPECT_EQ(r.score, 100);
    // Classic's own best is not today's game.
    EXPECT_FALSE(replay::loadKept("best:classic", r));
}

TEST_F(ReplayKeeper, an_older_store_gains_the_table_and_keeps_its_settings) {
    const std::string path = m_dataDir + "/settings.db";
    {
        // The file is made by hand before either store is first used, so they meet settings
        // without a replay table.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER);"
                               "INSERT INTO settings VALUES('sd_vantreolite_data_gameplay_classic', 4321);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string before = settingsSchema(path);
    replay::keep(game(1, 50));
    // Waits for the kept game to be written, and shows that writing into the older file succeeds.
    ASSERT_TRUE(stage::ReplayTable::getInstance()->flush());
    EXPECT_EQ(stage::UserDefault::getInstance()->getIntegerForKey("sd_vantreolite_data_gameplay_classic", 0), 4321);
    reopen();
    // Compared as text, so any change to the settings table's definition shows, not just a lost
    // value.
    EXPECT_EQ(settingsSchema(path), before);
    Replay r;
    EXPECT_TRUE(replay::loadKept("last", r));
    EXPECT_EQ(stage::UserDefault::getInstance()->getIntegerForKey("sd_vantreolite_data_gameplay_classic", 0), 4321);
}

TEST_F(ReplayKeeper, a_damaged_kept_game_is_dropped_with_one_line) {
    // Mode 2 is filed twice, as last and as best:challenge; only the first copy is damaged below.
    replay::keep(game(2, 70));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(stage::ReplayTable::getInstance()->get("last", bytes));
    bytes.resize(bytes.size() / 2);
    stage::ReplayTable::getInstance()->put("last", bytes);
    reopen();
    Replay r;
    // Capturing starts after the reopen, so the single newline counted below belongs to the load
    // alone.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(replay::loadKept("last", r));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\"last\" cannot be read (replay cut short"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    // Opened once more to show that the damaged entry is gone from the file too, not just skipped
    // in memory.
    reopen();
    EXPECT_FALSE(stage::ReplayTable::getInstance()->get("last", bytes));
    // The board's best is untouched.
    EXPECT_TRUE(replay::loadKept("best:challenge", r));
}

// An empty name means no such board. World 3 and level 20 are accepted while 4 and 21 are not, 01
// is normalised to 1, and a name already starting with best: is refused.
TEST(ReplayKeptNames, board_names_of_the_command_line) {
    struct Case {
        const char* board;
        const char* name;
    } cases[] = {
        {"classic", "best:classic"}, {"challenge", "best:challenge"}, {"today", "best:today"},
        {"last", "last"}, {"adventure:3:20", "best:adventure:3:20"}, {"adventure:01:2", "best:adventure:1:2"},
        {"adventure:4:1", ""}, {"adventure:1:21", ""}, {"adventure:1", ""}, {"best:classic", ""}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(replay::keptNameOf(c.board), c.name) << c.board;
}
