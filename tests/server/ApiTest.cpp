// The API's routes and boards, its refusals, and its limits: on both databases, with games
// whose verdict the test sets.
#include "ApiFixture.h"

using server::Checked;
using servertest::ApiTest;
using servertest::classicGame;
using servertest::kAnnKey;
using servertest::kBobKey;
using servertest::kToday;

namespace {

// A test puts the verdict it wants into m_verifier.answer, sends a request through submit, get or
// api().handle, then checks the status, the reason or JSON, and the rows left in the database.
// m_verifier.calls shows whether a refusal came before or after the replaying. The game helper
// builds such verdicts for any mode, day or level. Limits go into m_rates before the first request
// of a fresh API. The cases of a table share one database, so a later case sees what the earlier
// ones kept.
Checked game(int mode, int64_t score, int64_t day = 0, bool dailySeed = false, int world = 0, int level = 0,
             bool won = false) {
    // classicGame supplies whatever is not set below; the six fields that follow are overwritten
    // in every case, so a verdict never inherits a day or a level from it.
    Checked c = classicGame(score);
    c.mode = mode;
    c.day = day;
    c.dailySeed = dailySeed;
    c.world = world;
    c.level = level;
    c.won = won;
    return c;
}

}  // namespace

class SubmissionApiTest : public ApiTest {};
// A TEST_P runs only for a suite that has been instantiated, so a new suite class needs this line
// too.
SERVER_BOTH_DATABASES(SubmissionApiTest);

// Ann plays all four cases against one database, so each must land on a board of its own: a second
// game on the same board would be answered 201 only if it beat the first.
TEST_P(SubmissionApiTest, AVerifiedGameCountsOnItsBoard) {
    // The Adventure row is level 5 of world 2, yet its board is adventure-2, because the public
    // board is the world's. With one level won the total is that level's 880, so the score checks
    // below hold for it as well.
    struct Case {
        const char* what;
        Checked verdict;
        std::string board;  // as the answer and the board's page name it
    } cases[] = {
        {"Classic", game(1, 9770), "classic"},
        {"Challenge", game(2, 4200), "challenge"},
        {"today's game", game(1, 3100, kToday, true), "today-" + server::dayText(kToday)},
        {"a won Adventure level", game(3, 880, 0, false, 2, 5, true), "adventure-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_verifier.answer = c.verdict;
        // The body differs from case to case, so the download at the end proves that the entry
        // links to this very game.
        auto r = submit("Ann", kAnnKey, std::string("replay of ") + c.what);
        ASSERT_EQ(r.status, 201) << r.body;
        auto j = json(r);
        EXPECT_EQ(j["board"], c.board);
        EXPECT_EQ(j["score"], c.verdict.score) << "the score the server found";
        EXPECT_EQ(j["rank"], 1);

        // The path is built from the expected name, which shows that the name in the answer can be
        // used to fetch the page.
        auto page = get("/api/v1/boards/" + c.board);
        ASSERT_EQ(page.status, 200);
        auto entries = json(page)["entries"];
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]["name"], "Ann");
        EXPECT_EQ(entries[0]["score"], c.verdict.score);
        // The entry holds the replay's number, not its bytes; the number becomes the last part of
        // the download path.
        auto replay = get("/api/v1/replays/" + std::to_string(entries[0]["replay"].get<int64_t>()));
        EXPECT_EQ(replay.status, 200);
        EXPECT_EQ(replay.contentType, "application/octet-stream");
        EXPECT_EQ(replay.body, std::string("replay of ") + c.what);
    }
    // "today" is the board of the server's day.
    EXPECT_EQ(json(get("/api/v1/boards/today"))["board"], "today-" + server::dayText(kToday));
}

TEST_P(SubmissionApiTest, AGameThatCountsNowhereIsRefusedWithItsReasonAndNothingKept) {
    // The verifier itself rejects this one, and its reason must reach the player word for word.
    // The other rows carry no reason here: the API has to find the fault in the day, the seed, the
    // level or the win.
    Checked altered;
    altered.reason = "the replay ends at score 9770, not 99770";
    // Each row breaks one rule. Yesterday's game does use its own day's seed and fails only on the
    // date, while the next row has the right day, 500 points and the wrong seed.
    struct Case {
        const char* what;
        Checked verdict;
        std::string reason;
    } cases[] = {
        {"does not replay to its claim", altered, "the replay ends at score 9770, not 99770"},
        {"another day's game on today's board", game(1, 500, kToday - 1, true),
         "this is the game of " + server::dayText(kToday - 1) + "; today's board takes only today's game"},
        {"a day whose seed it does not use", game(1, 500, kToday, false), "the game's seed is not the seed of its day"},
        {"a lost level", game(3, 500, 0, false, 1, 3, false), "a level that was not won scores nothing"},
        {"a level that does not exist", game(3, 500, 0, false, 4, 1, true), "no such level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_verifier.answer = c.verdict;
        auto r = submit("Ann", kAnnKey);
        EXPECT_EQ(r.status, 422);
        EXPECT_EQ(reason(r), c.reason);
    }
    EXPECT_EQ(count("games"), 0);
    // The player's row is missing too, so a refused game does not claim the name Ann.
    EXPECT_EQ(count("players"), 0);
    EXPECT_EQ(count("bests"), 0);
}

TEST_P(SubmissionApiTest, BadRequestsAreRefusedBeforeAnyReplaying) {
    // The verdict would be accepted, so a request that slipped past the checks would show up as a
    // 201 and as a call.
    m_verifier.answer = classicGame(100);
    // Each bad name breaks a single rule, so the reason tells which check refused it: "<b>Ann</b>"
    // has an allowed length of 10, and " Ann" has 4 characters that are all permitted. The
    // accented letter is two bytes in UTF-8, which still leaves that name at 5 bytes, within the
    // limit.
    struct Case {
        const char* what;
        std::string name, key, body;
        int status;
        std::string reason;
    } cases[] = {
        {"no key", "Ann", "", "r", 401, "a player key is needed"},
        {"a short key", "Ann", "abc", "r", 400, "the player key is not well formed"},
        {"a key with other characters", "Ann", std::string(40, 'a') + "!", "r", 400, "the player key is not well formed"},
        {"no name", "", kAnnKey, "r", 400, "a player name is needed"},
        {"a name too short", "Al", kAnnKey, "r", 400, "a name has 3 to 16 letters, digits, spaces or . _ -"},
        {"a name too long", std::string(17, 'n'), kAnnKey, "r", 400, "a name has 3 to 16 letters, digits, spaces or . _ -"},
        {"a name with markup", "<b>Ann</b>", kAnnKey, "r", 400, "a name has only letters, digits, spaces and . _ -"},
        {"a name with a letter outside ASCII", "Ann\xc3\xa9", kAnnKey, "r", 400,
         "a name has only letters, digits, spaces and . _ -"},
        {"a name with an edge space", " Ann", kAnnKey, "r", 400,
         "a name does not start or end with a space, nor hold two in a row"},
        {"no replay", "Ann", kAnnKey, "", 400, "the body is the replay file, and it is empty"},
        {"a replay over 1 MB", "Ann", kAnnKey, std::string(1024 * 1024 + 1, 'r'), 413, "the replay is larger than 1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = submit(c.name, c.key, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(reason(r), c.reason);
    }
    EXPECT_EQ(m_verifier.calls, 0);
    EXPECT_EQ(count("players"), 0);

    // At the limits, a name and a replay pass.
    EXPECT_EQ(submit("A.b", kAnnKey, std::string(1024 * 1024, 'r')).status, 201);
    // "Bo b_-." is 7 characters, so ten digits make 17 and nine make 16, the longest name allowed.
    // It also uses each permitted sign once.
    EXPECT_EQ(submit("Bo b_-.0123456789", kBobKey).status, 400) << "17 characters";
    EXPECT_EQ(submit("Bo b_-.012345678", kBobKey).status, 201);
}

TEST_P(SubmissionApiTest, AWrongKeyIsRefusedBeforeItsReplayIsPlayed) {
    m_verifier.answer = classicGame(100);
    ASSERT_EQ(submit("Ann", kAnnKey).status, 201);
    // ANN meets the existing Ann because names are compared without regard to case. Otherwise
    // Bob's key would simply have made a second player and got a 201.
    auto r = submit("ANN", kBobKey);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(reason(r), "that name belongs to another player");
    EXPECT_EQ(m_verifier.calls, 1);
    EXPECT_EQ(count("players"), 1);
    EXPECT_EQ(count("games"), 1);
}

TEST_P(SubmissionApiTest, ABusyVerifierAnswers503AndKeepsNothing) {
    // An empty optional means that there is no verdict at all, unlike a Checked with a reason,
    // which is a verdict against the game and gives 422.
    m_verifier.answer = std::nullopt;
    auto r = submit("Ann", kAnnKey);
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(reason(r), "busy, try later");
    EXPECT_EQ(header(r, "Retry-After"), "1");
    // The name stays free, so the same submission can be sent again later.
    EXPECT_EQ(count("players"), 0);
}

TEST_P(SubmissionApiTest, ALowerGameIsVerifiedButNotKept) {
    m_verifier.answer = classicGame(500);
    ASSERT_EQ(submit("Ann", kAnnKey).status, 201);
    m_verifier.answer = classicGame(300);
    auto r = submit("Ann", kAnnKey);
    // 201 is kept for a game that enters the board; this one was accepted but created nothing.
    EXPECT_EQ(r.status, 200);
    // The score is this game's, while best is the one that stands: 300 against 500.
    EXPECT_EQ(json(r)["score"], 300);
    EXPECT_EQ(json(r)["best"], 500);
    EXPECT_EQ(json(r)["kept"], false);
    EXPECT_EQ(count("games"), 1);
}

class RateLimitApiTest : public ApiTest {};
SERVER_BOTH_DATABASES(RateLimitApiTest);

TEST_P(RateLimitApiTest, TooManyRequestsAreAnswered429WithRetryAfter) {
    m_rates = {1000, 1000, 1000, 1000, 0.5, 2};  // a player: two at once, then one every two seconds
    m_verifier.answer = classicGame(100);
    // Both of these spend a token, though only the first is kept; the second has the same score
    // and is therefore no improvement.
    EXPECT_EQ(submit("Ann", kAnnKey).status, 201);
    EXPECT_EQ(submit("Ann", kAnnKey).status, 200);
    auto r = submit("Ann", kAnnKey);
    EXPECT_EQ(r.status, 429);
    // The bucket is empty after two requests, and at 0.5 tokens a second the next one takes 2 s.
    EXPECT_EQ(header(r, "Retry-After"), "2");
    EXPECT_EQ(reason(r), "too many requests, try again in 2 s");
    EXPECT_EQ(m_verifier.calls, 2) << "a refused request costs no replaying";
    EXPECT_EQ(submit("Bob", kBobKey).status, 201) << "another player has a bucket of their own";
}

TEST_P(RateLimitApiTest, AnAddressIsLimitedAcrossKeysAndReads) {
    m_rates = {1000, 1000, 0.1, 2, 1000, 1000};  // an address: two submissions, whatever the keys
    m_verifier.answer = classicGame(100);
    EXPECT_EQ(submit("Ann", kAnnKey).status, 201);
    EXPECT_EQ(submit("Bob", kBobKey).status, 201);
    // This key has not been used before, so only the limit of the address can refuse it. The next
    // line sends the same name and key from another address and passes.
    EXPECT_EQ(submit("Cid", "cid-0123456789abcdefghijklmnopqrstuvwxyz").status, 429);
    EXPECT_EQ(submit("Cid", "cid-0123456789abcdefghijklmnopqrstuvwxyz", "r", "192.0.2.9").status, 201);
    EXPECT_EQ(count("players"), 3);

    // The API is dropped before the rates change, so that the next request meets one with the new
    // numbers and full buckets.
    m_api.reset();
    m_rates = {1, 3, 1000, 1000, 1000, 1000};  // every request of an address: three at once
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/api/v1/boards/classic").status, 200);
    auto r = get("/api/v1/boards/classic");
    EXPECT_EQ(r.status, 429);
    // One token a second refills the empty bucket, hence 1 s; the fourth read is the first to find
    // it empty.
    EXPECT_EQ(header(r, "Retry-After"), "1");
}

class BoardApiTest : public ApiTest {};
SERVER_BOTH_DATABASES(BoardApiTest);

TEST_P(BoardApiTest, ReadsAreCheckedBeforeTheStoreIsAsked) {
    // Some rows look almost right: 2025-02-30 has the form of a date but is no day, and
    // adventure-1-1 is a name the store uses for a level while the API serves only whole worlds.
    // The overlong path must give 414, not the 404 of an unknown board.
    struct Case {
        const char* what;
        std::string method, path;
        std::map<std::string, std::string> query;
        int status;
        std::string reason;
    } cases[] = {
        {"no such board", "GET", "/api/v1/boards/marathon", {}, 404, "no such board"},
        {"no such day", "GET", "/api/v1/boards/today-2025-02-30", {}, 404, "no such board"},
        {"a level's own board", "GET", "/api/v1/boards/adventure-1-1", {}, 404, "no such board"},
        {"top 0", "GET", "/api/v1/boards/classic", {{"top", "0"}}, 400, "top is a number from 1 to 100"},
        {"top 101", "GET", "/api/v1/boards/classic", {{"top", "101"}}, 400, "top is a number from 1 to 100"},
        {"top not a number", "GET", "/api/v1/boards/classic", {{"top", "1; DROP TABLE bests"}}, 400,
         "top is a number from 1 to 100"},
        {"around without a key", "GET", "/api/v1/boards/classic/around", {}, 401, "a player key is needed"},
        {"a replay id that is no number", "GET", "/api/v1/replays/1%20OR%201=1", {}, 404, "no such replay"},
        {"a replay that is not there", "GET", "/api/v1/replays/99", {}, 404, "no such replay"},
        {"no such resource", "GET", "/api/v1/players", {}, 404, "no such resource"},
        {"a board written to", "POST", "/api/v1/boards/classic", {}, 405, "this resource is read with GET"},
        {"submissions read", "GET", "/api/v1/submissions", {}, 405, "submissions are sent with POST"},
        {"a path too long", "GET", "/api/v1/boards/" + std::string(300, 'a'), {}, 414, "the path is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The request is built by hand because the rows vary the method as well as the path.
        server::ApiRequest r;
        r.method = c.method;
        r.path = c.path;
        r.query = c.query;
        r.address = "192.0.2.3";
        auto answer = api().handle(r);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(reason(answer), c.reason);
    }
    // Counting the rows would fail if the table were gone, so a 0 here also shows that the query
    // text was not run as SQL.
    EXPECT_EQ(count("bests"), 0) << "and the tables are all there";
}

TEST_P(BoardApiTest, AroundMarksThePlayerAndTopCounts) {
    // Player i scores 1000 - i, from 999 down to 988, so the player's number is also the rank.
    // Each sends from an address of its own, which keeps the limit per address out of this test.
    for (int i = 1; i <= 12; ++i) {
        m_verifier.answer = classicGame(1000 - i);
        std::string key = "player-" + std::to_string(i) + "-0123456789abcdefghijklmnopqrstuvwxyz";
        ASSERT_EQ(submit("Pl" + std::to_string(i), key, "r", "192.0.2." + std::to_string(i)).status, 201);
    }
    EXPECT_EQ(json(get("/api/v1/boards/classic", {{"top", "5"}}))["entries"].size(), 5u);
    EXPECT_EQ(json(get("/api/v1/boards/classic"))["entries"].size(), 12u);
    auto around = json(get("/api/v1/boards/classic/around", {},
                           {{"x-player-key", "player-9-0123456789abcdefghijklmnopqrstuvwxyz"}}));
    auto entries = around["entries"];
    // The list starts five ranks above the player, 9 - 5 = 4, and would run to 14, but the board
    // ends at 12. Rank 9 is therefore at index 5.
    ASSERT_EQ(entries.size(), 9u);  // ranks 4 to 12
    EXPECT_EQ(entries[0]["rank"], 4);
    EXPECT_EQ(entries[5]["name"], "Pl9");
    EXPECT_EQ(entries[5]["you"], true);
    EXPECT_EQ(entries[4]["you"], false);
    // Ann has no game at all here. Being absent from a board is no error, so the answer is 200
    // with an empty list.
    auto none = get("/api/v1/boards/challenge/around", {}, {{"x-player-key", kAnnKey}});
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(json(none)["entries"].empty());
}

TEST_P(BoardApiTest, OnlyTheServersOwnOriginIsAnsweredAcrossOrigins) {
    // An origin is scheme, host and port together, so port 9999 on the same host counts as another
    // site. Browsers send the text "null" for an opaque origin. An empty allowed means that the
    // header must not name anyone.
    struct Case {
        const char* what;
        std::string method, origin;
        int status;
        std::string allowed;
    } cases[] = {
        {"no origin (not a browser, or a plain read)", "GET", "", 200, ""},
        {"the server's own page", "GET", "http://127.0.0.1:8080", 200, "http://127.0.0.1:8080"},
        {"another site", "GET", "http://evil.example", 403, ""},
        {"another port of the same host", "GET", "http://127.0.0.1:9999", 403, ""},
        {"an opaque origin", "GET", "null", 403, ""},
        {"a preflight from the own page", "OPTIONS", "http://127.0.0.1:8080", 204, "http://127.0.0.1:8080"},
        {"a preflight from another site", "OPTIONS", "http://evil.example", 403, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server::ApiRequest r;
        r.method = c.method;
        r.path = "/api/v1/boards/classic";
        // The Host is the same in all the cases, so only the Origin and the method can change the
        // outcome.
        r.headers["host"] = "127.0.0.1:8080";
        // The header is left out altogether, since an empty Origin would be a different request
        // from one without any.
        if (!c.origin.empty()) r.headers["origin"] = c.origin;
        r.address = "192.0.2.4";
        auto answer = api().handle(r);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), c.allowed);
    }
    // Nor may another site's page submit for a player.
    server::ApiRequest post;
    post.method = "POST";
    post.path = "/api/v1/submissions";
    post.headers = {{"host", "127.0.0.1:8080"}, {"origin", "http://evil.example"}, {"x-player-key", kAnnKey},
                    {"x-player-name", "Ann"}};
    post.body = "r";
    // Key, name, body and verdict would all pass, so the 403 can only come from the origin.
    m_verifier.answer = classicGame(1);
    EXPECT_EQ(api().handle(post).status, 403);
    EXPECT_EQ(m_verifier.calls, 0);
}
