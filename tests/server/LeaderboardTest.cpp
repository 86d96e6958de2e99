// The leaderboard's storage, on both databases: ranks and ties, one best per player and board,
// Adventure world totals, players and their keys, and the migrations.
#include <thread>

#include "StoreFixture.h"

using server::GameRecord;
using server::Recorded;
using server::Refusal;
using servertest::StoreTest;

namespace {

// The tests call the leaderboard directly, with no API or verifier in between. A name always gives
// the same key hash through keyOf, so a player can be found again, or given another's key on
// purpose. Records built by game go to record, which answers with a Recorded or a Refusal, and
// kept unwraps the first. What was stored is then read back through top, around and replay, and
// the row counts show that replaced games are gone.
std::string keyOf(const std::string& name) { return server::hashKey("key-of-" + name + "-0123456789abcdefghij"); }

// The replay text names the player and the score, so a test that reads it back can tell which game
// was kept.
GameRecord game(const std::string& name, const std::string& board, int64_t score, int world = 0) {
    GameRecord g;
    g.name = name;
    g.keyHash = keyOf(name);
    g.board = board;
    g.world = world;
    g.score = score;
    g.frames = 600;
    g.replay = "replay of " + name + " " + std::to_string(score);
    return g;
}

// A refusal is reported as a failure, but the test goes on with a default Recorded, since
// ADD_FAILURE does not stop it.
Recorded kept(std::variant<Recorded, Refusal> r) {
    if (auto refused = std::get_if<Refusal>(&r)) ADD_FAILURE() << "refused: " << refused->reason;
    return std::get_if<Recorded>(&r) ? std::get<Recorded>(r) : Recorded{};
}

std::vector<std::string> names(const std::vector<server::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

}  // namespace

class LeaderboardTest : public StoreTest {};
SERVER_BOTH_DATABASES(LeaderboardTest);

TEST_P(LeaderboardTest, RanksByScoreAndTiesGoToTheEarlierGame) {
    EXPECT_EQ(kept(board().record(game("Ann", "classic", 100))).rank, 1);
    EXPECT_EQ(kept(board().record(game("Bob", "classic", 200))).rank, 1);
    // Ann was pushed to rank 2 by Bob. Equal scores do not share a rank, so Cid comes after her
    // with 3.
    Recorded cid = kept(board().record(game("Cid", "classic", 100)));
    EXPECT_EQ(cid.rank, 3) << "the same score as Ann, later";
    auto top = board().top("classic", 100);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(names(top), (std::vector<std::string>{"Bob", "Ann", "Cid"}));
    EXPECT_EQ(top[0].rank, 1);
    EXPECT_EQ(top[2].rank, 3);
    EXPECT_EQ(top[1].score, 100);
    EXPECT_EQ(board().top("classic", 2).size(), 2u);
    EXPECT_TRUE(board().top("challenge", 100).empty()) << "each board ranks on its own";
}

TEST_P(LeaderboardTest, OneBestPerPlayerAndOnlyItsReplayKept) {
    Recorded first = kept(board().record(game("Ann", "classic", 300)));
    EXPECT_TRUE(first.improved);
    Recorded lower = kept(board().record(game("Ann", "classic", 200)));
    EXPECT_FALSE(lower.improved);
    EXPECT_EQ(lower.score, 200);
    EXPECT_EQ(lower.best, 300);
    // The rank belongs to the standing best of 300, not to the 200 just played.
    EXPECT_EQ(lower.rank, 1);
    EXPECT_EQ(count("games"), 1);
    Recorded equal = kept(board().record(game("Ann", "classic", 300)));
    EXPECT_FALSE(equal.improved) << "an equal score keeps the earlier game";

    Recorded higher = kept(board().record(game("Ann", "classic", 500)));
    EXPECT_TRUE(higher.improved);
    auto top = board().top("classic", 100);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 500);
    // An entry carries the number of its replay, and replay turns it into the bytes. The text ends
    // in 500, so the entry points to the new game.
    EXPECT_EQ(board().replay(top[0].replay), "replay of Ann 500");
    EXPECT_EQ(count("games"), 1) << "the replaced game's replay is let go";
}

TEST_P(LeaderboardTest, AWorldsTotalAddsItsLevelsBests) {
    kept(board().record(game("Ann", "adventure-1-1", 300, 1)));
    Recorded second = kept(board().record(game("Ann", "adventure-1-2", 200, 1)));
    // The record names the level's board, but the answer speaks of the world's: 300 + 200 = 500.
    EXPECT_EQ(second.board, "adventure-1");
    EXPECT_EQ(second.best, 500);
    // Bob leads Ann on this level, 450 to 300, yet stays behind her total of 500.
    kept(board().record(game("Bob", "adventure-1-1", 450, 1)));
    Recorded lower = kept(board().record(game("Ann", "adventure-1-1", 100, 1)));
    EXPECT_EQ(lower.best, 500) << "a level's best never goes down";
    Recorded better = kept(board().record(game("Ann", "adventure-1-1", 400, 1)));
    // Only the first level changes, from 300 to 400, so the total is 400 + 200.
    EXPECT_EQ(better.best, 600);
    EXPECT_EQ(better.rank, 1);

    auto world = board().top("adventure-1", 100);
    ASSERT_EQ(world.size(), 2u);
    EXPECT_EQ(names(world), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(world[0].score, 600);
    EXPECT_EQ(board().replay(world[0].replay), "replay of Ann 400") << "the game that last raised the total";
    EXPECT_TRUE(board().top("adventure-2", 100).empty());
    EXPECT_EQ(count("games"), 3) << "each level's best, nothing more";
}

TEST_P(LeaderboardTest, AKeyKeepsItsPlayerAndANameItsKey) {
    kept(board().record(game("Ann", "classic", 100)));
    kept(board().record(game("Bob", "classic", 50)));

    GameRecord impostor = game("Eve", "classic", 900);
    impostor.name = "ann";  // Ann's name, in other letters, with Eve's key
    GameRecord grab = game("Ann", "classic", 10);
    grab.name = "Bob";  // Ann's key, asking for Bob's name
    struct Case {
        const char* what;
        GameRecord g;
        int status;
    } cases[] = {
        {"another key under a known name", impostor, 403},
        {"a known key taking another's name", grab, 409},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty result means no objection. It becomes status 0 here, so a missing refusal fails
        // the comparison. checkPlayer can be asked before a replay is played, and record must
        // reach the same verdict when it writes.
        EXPECT_EQ(board().checkPlayer(c.g.name, c.g.keyHash).value_or(Refusal{0, ""}).status, c.status);
        auto r = board().record(c.g);
        ASSERT_TRUE(std::holds_alternative<Refusal>(r));
        EXPECT_EQ(std::get<Refusal>(r).status, c.status);
    }
    EXPECT_EQ(count("games"), 2) << "nothing kept for a refused player";
    EXPECT_EQ(count("players"), 2);

    // Ann's key may take a free name: her entry follows.
    GameRecord renamed = game("Ann", "classic", 20);
    renamed.name = "Annie";
    EXPECT_FALSE(board().checkPlayer(renamed.name, renamed.keyHash));
    kept(board().record(renamed));
    EXPECT_EQ(names(board().top("classic", 100)), (std::vector<std::string>{"Annie", "Bob"}));
    // The player was renamed, not added, so the old row carries the new name.
    EXPECT_EQ(count("players"), 2);
}

TEST_P(LeaderboardTest, AroundGivesThePlayersRankAndTheTenAroundIt) {
    // Scores fall from 999 to 970, so P1 has rank 1 and P30 rank 30, and a name can be checked
    // against its rank.
    for (int i = 1; i <= 30; ++i) kept(board().record(game("P" + std::to_string(i), "classic", 1000 - i)));
    // The list begins five ranks above the player, but not before rank 1, and holds up to eleven
    // entries: 15 gives 10 to 20, 2 gives 1 to 11, and 30 gives 25 to 30 as the board ends there.
    struct Case {
        int player;
        int64_t first, last;
    } cases[] = {{15, 10, 20}, {2, 1, 11}, {30, 25, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        auto around = board().around("classic", keyOf("P" + std::to_string(c.player)));
        ASSERT_FALSE(around.empty());
        EXPECT_EQ(around.front().rank, c.first);
        EXPECT_EQ(around.back().rank, c.last);
        int yours = 0;
        for (const auto& e : around) {
            EXPECT_EQ(e.name, "P" + std::to_string(e.rank)) << "ranks follow the board";
            if (e.you) {
                ++yours;
                EXPECT_EQ(e.rank, c.player);
            }
        }
        EXPECT_EQ(yours, 1);
    }
    // An unknown key and a known player without a game on the board both give an empty list.
    EXPECT_TRUE(board().around("classic", keyOf("Nobody")).empty());
    EXPECT_TRUE(board().around("challenge", keyOf("P3")).empty());
}

TEST_P(LeaderboardTest, ReplaysComeBackByteForByte) {
    GameRecord g = game("Ann", "classic", 10);
    g.replay.clear();
    // All 256 byte values occur three times, zero bytes included, so a replay handled as text
    // anywhere on the way would come back changed.
    for (int i = 0; i < 3 * 256; ++i) g.replay += static_cast<char>(i & 0xff);
    kept(board().record(g));
    auto top = board().top("classic", 1);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(board().replay(top[0].replay), g.replay);
    EXPECT_EQ(board().replay(top[0].replay + 1000), std::nullopt);
}

TEST_P(LeaderboardTest, WritersAtTheSameTimeLoseNothing) {
    server::Leaderboard& shared = board();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                // Each thread its own player, and every thread the shared one.
                kept(shared.record(game("T" + std::to_string(t), "classic", i * 10 + t)));
                // The threads compete for one row, but the outcome does not depend on their order,
                // since the highest score wins: 5 * 100 + 14 = 514. On classic the best is 14 * 10
                // + 5 = 145.
                kept(shared.record(game("Shared", "challenge", t * 100 + i)));
            }
        });
    }
    for (auto& t : threads) t.join();
    auto classic = board().top("classic", 100);
    ASSERT_EQ(classic.size(), 6u);
    EXPECT_EQ(classic[0].score, 145);
    auto challenge = board().top("challenge", 100);
    ASSERT_EQ(challenge.size(), 1u);
    EXPECT_EQ(challenge[0].score, 514);
    // Six players have one game each on classic, and the shared player has one on challenge.
    EXPECT_EQ(count("games"), 7) << "every replaced game let go";
}

TEST_P(LeaderboardTest, MigrationsRunOnceAndANewerSchemaIsRefused) {
    kept(board().record(game("Ann", "classic", 100)));
    // The first leaderboard is let go, so the next one opens a database that already has its
    // tables and a game.
    m_board.reset();
    server::Leaderboard again(backend());  // migrates nothing: the data is still there
    EXPECT_EQ(again.top("classic", 10).size(), 1u);
    {
        auto b = backend(1);
        auto tx = b->begin(true);
        tx->exec("UPDATE schema_version SET version = 99");
        // The version must be committed, and the block left, before another leaderboard opens the
        // database and reads it.
        tx->commit();
    }
    EXPECT_THROW(server::Leaderboard{backend()}, server::SqlError);
}
