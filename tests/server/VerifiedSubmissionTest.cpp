// Submissions of real games, replayed by the server's own verification workers (processes of
// quorrin-server) with the game's rules: on both databases.
#include <thread>

#include "ApiFixture.h"
#include "GenuineReplays.h"
#include "replay/Verifier.h"

using servertest::kAnnKey;
using servertest::kToday;
using servertest::Played;
using servertest::playGame;

namespace {

// Sends replays along the whole submission path: a game is played here, its bytes are posted to
// the API, worker processes replay them, and the outcome is read back from both the response and
// the leaderboard. Each test runs once per database through StoreTest and starts with an empty
// board. The worker pool is made at the first submission and kept for the rest of the test, while
// the Api is new for each call, so that the day can differ between two submissions.
server::WorkerPool::Settings workers() {
    server::WorkerPool::Settings s;
    s.executable = QUORRIN_SERVER_EXECUTABLE;
    s.workers = 2;
    s.queue = 4;
    return s;
}

}  // namespace

class VerifiedSubmissionTest : public servertest::StoreTest {
protected:
    server::ApiResponse submit(const std::string& body, int64_t today = kToday) {
        if (!m_pool) m_pool = std::make_unique<server::WorkerPool>(workers());
        server::ApiSettings s;
        // Captured by value, so the clock does not depend on the lifetime of the parameter.
        s.today = [today] { return today; };
        server::Api api(board(), *m_pool, s);
        server::ApiRequest r;
        r.method = "POST";
        r.path = "/api/v1/submissions";
        r.address = "192.0.2.1";
        r.headers = {{"x-player-key", kAnnKey}, {"x-player-name", "Ann"}};
        r.body = body;
        return api.handle(r);
    }
    static nlohmann::json json(const server::ApiResponse& r) { return nlohmann::json::parse(r.body); }

    // Null until the first submit, so a skipped PostgreSQL test starts no workers. It is destroyed
    // with the fixture, after TearDown has dropped the board; the Api that joined the two lives
    // only inside submit.
    std::unique_ptr<server::WorkerPool> m_pool;
};
SERVER_BOTH_DATABASES(VerifiedSubmissionTest);

TEST_P(VerifiedSubmissionTest, AGenuineGameRanksWithTheScoreTheServerFound) {
    Played game = playGame("classic", 7, 90);
    ASSERT_GT(game.replay.score, 0) << "a game with something to rank";
    auto r = submit(game.bytes);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(json(r)["board"], "classic");
    EXPECT_EQ(json(r)["score"], game.replay.score);
    EXPECT_EQ(json(r)["rank"], 1);
    auto top = board().top("classic", 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, game.replay.score);
    EXPECT_EQ(board().replay(top[0].replay), game.bytes) << "kept as sent, for anyone to watch";
}

TEST_P(VerifiedSubmissionTest, AForgedOrForeignReplayIsRefusedWithItsReasonAndNothingKept) {
    Played game = playGame("classic", 11, 60);
    ASSERT_FALSE(game.replay.inputs.empty());

    replay::Replay claimed = game.replay;
    claimed.score += 1000;  // the claim altered, the inputs as played

    // An input near the end moved to another point of the screen, the claims left as they were:
    // the first such change (from the last input back) that changes the game.
    std::optional<replay::Replay> changed;
    // The condition tests i and then lowers it, so the body sees size - 1 down to 0 and never an
    // index below zero, which an unsigned type cannot hold.
    for (size_t i = game.replay.inputs.size(); i-- > 0 && !changed;) {
        replay::Replay c = game.replay;
        // A reference into the copy, so the move below leaves the played game whole.
        auto& in = c.inputs[i];
        if (in.kind != replay::InputKind::TouchBegan && in.kind != replay::InputKind::TouchEnded) continue;
        // Shifts by 300 in the direction that keeps x from going negative: 400 becomes 100, 200
        // becomes 500.
        in.x = in.x > 360 ? in.x - 300 : in.x + 300;
        // A change that validate already refuses is passed over: the case wanted is one that looks
        // well formed and fails only when played.
        if (!replay::validate(c).empty()) continue;
        // Some moves make no difference to the game; verify still accepts those, and the search
        // goes on.
        if (!replay::verify(c).ok) changed = c;
    }
    ASSERT_TRUE(changed) << "some input changes the game";

    replay::Replay version = game.replay;
    std::string otherVersion = servertest::bytesOf(version);
    otherVersion[4] = static_cast<char>(otherVersion[4] + 1);  // the rules' version follows "QRPL"
    std::string otherWhy;
    replay::Replay ignored;
    // Called for its reason: otherWhy becomes the exact text expected from the server for this
    // body.
    ASSERT_FALSE(replay::decode(reinterpret_cast<const uint8_t*>(otherVersion.data()), otherVersion.size(), ignored,
                                otherWhy));

    // A score mismatch names the replayed score first and the claim second: a game of 500 claimed
    // as 1500 gives "score 500, recorded 1500".
    struct Case {
        const char* what;
        std::string body;
        int status;
        std::string reason;  // empty: whatever the rules say, as long as there is one
    } cases[] = {
        {"the claimed score altered", servertest::bytesOf(claimed), 422,
         "score " + std::to_string(game.replay.score) + ", recorded " + std::to_string(claimed.score)},
        {"an input changed", servertest::bytesOf(*changed), 422, ""},
        {"another rules' version", otherVersion, 422, otherWhy},
        {"cut short", game.bytes.substr(0, game.bytes.size() / 2), 422, ""},
        {"not a replay", "GIF89a this is not a game", 422, ""},
        {"over 1 MB", game.bytes + std::string(1024 * 1024, '\0'), 413, "the replay is larger than 1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = submit(c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        // The default turns a missing reason into an empty one, so either fails the checks below.
        std::string reason = json(r).value("reason", "");
        if (!c.reason.empty()) EXPECT_EQ(reason, c.reason);
        else EXPECT_FALSE(reason.empty());
    }
    // Counted after all the refusals: a refused submission may not even leave a row for its
    // player.
    EXPECT_EQ(count("games"), 0);
    EXPECT_EQ(count("players"), 0);
    EXPECT_EQ(submit(game.bytes).status, 201) << "the game as played still counts";
}

TEST_P(VerifiedSubmissionTest, TodaysGameCountsOnlyOnItsDay) {
    // The game is played as "classic" but with a day, and that day decides the board: it must land
    // on the dated one and leave classic empty.
    Played game = playGame("classic", 3, 45, kToday);
    ASSERT_EQ(game.replay.day, static_cast<uint32_t>(kToday));
    // Sent one day late first. The same bytes are accepted further down, so this refusal must
    // leave nothing behind that would block them.
    auto later = submit(game.bytes, kToday + 1);
    EXPECT_EQ(later.status, 422);
    EXPECT_EQ(json(later)["reason"],
              "this is the game of " + server::dayText(kToday) + "; today's board takes only today's game");
    EXPECT_EQ(count("games"), 0);

    auto r = submit(game.bytes, kToday);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(json(r)["board"], "today-" + server::dayText(kToday));
    EXPECT_EQ(board().top("today-" + server::dayText(kToday), 10).size(), 1u);
    EXPECT_TRUE(board().top("classic", 10).empty());
}
