// The game's leaderboard client against a real server on 127.0.0.1: a finished game is sent
// after the game and ranked, one played while the server is down waits in the store and goes
// when it is back, a refused one keeps the server's reason, a name another player holds keeps
// the game waiting for another; the name rules are the server's; damaged rows of the queue's
// table are dropped one by one.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/socket.h>

#include "LeaderboardFixture.h"
#include "platform/StoreTable.h"
#include "platform/UserDefault.h"
#include "progress/GameOverLayer.h"
#include "server/Limits.h"

using lbtest::finishedGame;
using lbtest::LeaderboardTest;
using State = LeaderboardClient::State;

namespace {

// Follows finished games through the client's queue against a server process that the fixture
// starts and stops. gameFinished puts a game in the queue as Pending; frames then run until the
// server's answer turns it into Accepted or Refused, while a missing name, a taken name or a
// silent server leaves it waiting. A second player is played by posting straight to the server
// under this key. Later tests work on the stored rows directly, and the last one on the web
// request layer alone, with a bare socket for a server.
const std::string kOtherKey = "another-players-key-0123456789abcdefghij";

// The encoded game is copied into a string because that is the form in which the HTTP client takes
// a body.
std::string bytesOf(const replay::Replay& r) {
    auto v = replay::encode(r);
    return std::string(v.begin(), v.end());
}

// What the server answers a submission sent straight to it.
httplib::Result post(int port, const std::string& key, const std::string& name, const std::string& body) {
    // This goes round the game's client altogether. The result is empty when no answer came, so
    // callers assert on it before they read the status.
    httplib::Client c("127.0.0.1", port);
    return c.Post("/api/v1/submissions", {{"X-Player-Key", key}, {"X-Player-Name", name}}, body,
                  "application/octet-stream");
}

}  // namespace

TEST(LeaderboardNameTest, the_client_judges_names_as_the_server_does) {
    const char* names[] = {"Ann", "An", "", "Sixteen_letters_", "Seventeen_letters", "Ann Lee", " Ann", "Ann ",
                           "Ann  Lee", "a.b-c_d", "Ann!", "Zoë", "12345", "tab\there", "   "};
    for (const char* name : names) {
        const std::string ours = LeaderboardClient::checkName(name);
        const auto theirs = server::checkName(name);
        // An empty string from the client and an empty optional from the server both mean that the
        // name is good. The test writes down no verdicts of its own; it requires that the two
        // agree and, for a bad name, that they give the same reason word for word.
        EXPECT_EQ(ours.empty(), !theirs.has_value()) << "'" << name << "'";
        if (theirs) {
            EXPECT_EQ(ours, theirs->reason) << "'" << name << "'";
        }
    }
}

TEST(LeaderboardAddressTest, only_a_server_address_is_taken) {
    // An address is http or https with a host, and may have a port and one closing slash. A path,
    // a user name, another scheme or a missing host makes it refused.
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"http://127.0.0.1:8080", true},  {"https://scores.example", true}, {"http://host/", true},
                 {"http://host/api/v1", false},    {"ftp://host", false},            {"http://", false},
                 {"127.0.0.1:8080", false},        {"http://user@host", false},      {"", false}};
    for (const Case& c : cases) EXPECT_EQ(LeaderboardClient::isServerAddress(c.url), c.ok) << c.url;
}

TEST_F(LeaderboardTest, a_finished_game_is_sent_and_ranked_and_its_board_reads_back) {
    // The game is played before the launch, as the autoplayer runs a game of its own. The
    // reference stays valid because the fixture keeps played games in a static map.
    const replay::Replay& game = finishedGame(3);
    ASSERT_TRUE(m_server->start());
    launchWith(m_server->url());
    // The launch itself asks the server whether it is there; the test sends nothing to bring this
    // about.
    ASSERT_TRUE(frameUntil([] { return client()->reachable(); }));
    EXPECT_TRUE(client()->needsName());
    client()->gameFinished(game);
    ASSERT_EQ(client()->submissions().size(), 1u);
    EXPECT_EQ(last().state, State::Pending);
    // No name yet: nothing is sent, and no key is made.
    frames(30);
    EXPECT_FALSE(client()->sending());
    EXPECT_FALSE(client()->hasKey());

    // Setting the name is enough to release the waiting game, without a second gameFinished.
    ASSERT_TRUE(client()->setName("Ann"));
    ASSERT_TRUE(frameUntil([] { return last().state != State::Pending; }));
    EXPECT_EQ(last().state, State::Accepted);
    EXPECT_EQ(last().score, game.score);
    EXPECT_EQ(last().rank, 1);
    // Once the server has taken the game, its bytes are dropped and just the outcome stays in the
    // list.
    EXPECT_TRUE(last().replay.empty());

    LeaderboardClient::Page top, around;
    bool haveTop = false, haveAround = false;
    // Both pages are requested before either is awaited, so they may arrive in any order, and each
    // callback raises its own flag. The callbacks write to locals by reference, so the wait has to
    // happen before those go out of scope.
    client()->loadTop("classic", 10, [&](const LeaderboardClient::Page& p) { top = p, haveTop = true; });
    client()->loadAround("classic", [&](const LeaderboardClient::Page& p) { around = p, haveAround = true; });
    ASSERT_TRUE(frameUntil([&] { return haveTop && haveAround; }));
    ASSERT_EQ(top.entries.size(), 1u);
    EXPECT_EQ(top.entries[0].name, "Ann");
    EXPECT_EQ(top.entries[0].score, game.score);
    ASSERT_EQ(around.entries.size(), 1u);
    EXPECT_TRUE(around.entries[0].you);

    bool watched = false;
    replay::Replay fetched;
    // The page entry supplies the handle by which its replay is fetched.
    client()->loadReplay(top.entries[0].replay, [&](bool ok, const replay::Replay& r, const std::string& why) {
        EXPECT_TRUE(ok) << why;
        fetched = r;
        watched = true;
    });
    ASSERT_TRUE(frameUntil([&] { return watched; }));
    // Comparing the encoded forms compares the whole game, so what comes back from the server must
    // be what was sent.
    EXPECT_EQ(replay::encode(fetched), replay::encode(game));
}

TEST_F(LeaderboardTest, a_game_played_while_the_server_is_down_waits_in_the_store_and_goes_when_it_is_back) {
    const replay::Replay& game = finishedGame(4);
    ASSERT_TRUE(m_server->start());
    // The server is started once just to get a free port. The client is then given an address
    // where nobody answers, and the server can come back on it later.
    const int port = m_server->port();
    m_server->stop();

    launchWith(m_server->url());
    ASSERT_TRUE(client()->setName("Bob"));
    client()->gameFinished(game);
    // Tried, not answered, still waiting.
    ASSERT_TRUE(frameUntil([] { return !client()->sending(); }));
    EXPECT_FALSE(client()->reachable());
    EXPECT_EQ(last().state, State::Pending);

    // The program ends; the game is still in the store when it starts again.
    appShutdown();
    // With the store object gone as well, the second launch has to find the queue in the file and
    // not in memory.
    stage::UserDefault::destroyInstance();
    ASSERT_TRUE(m_server->start(port));
    launchWith(m_server->url());
    ASSERT_EQ(client()->submissions().size(), 1u);
    // Sent after the launch's question found the server.
    ASSERT_TRUE(frameUntil([] { return last().state != State::Pending; }));
    EXPECT_EQ(last().state, State::Accepted);
    EXPECT_EQ(last().score, game.score);
    // The name was stored along with the queue, so the game could go without asking the player
    // again.
    EXPECT_EQ(client()->name(), "Bob");
}

TEST_F(LeaderboardTest, a_server_that_comes_back_gets_the_waiting_game_at_the_next_try) {
    const replay::Replay& game = finishedGame(4);
    ASSERT_TRUE(m_server->start());
    const int port = m_server->port();
    m_server->stop();
    launchWith(m_server->url());
    ASSERT_TRUE(client()->setName("Cleo"));
    client()->gameFinished(game);
    ASSERT_TRUE(frameUntil([] { return !client()->sending(); }));
    ASSERT_EQ(last().state, State::Pending);
    // It must be the old port, since the client is not told of a new address.
    ASSERT_TRUE(m_server->start(port));
    // No one asks: the client tries again by itself a few seconds of play later.
    ASSERT_TRUE(frameUntil([] { return last().state != State::Pending; }, 20));
    EXPECT_EQ(last().state, State::Accepted);
}

TEST_F(LeaderboardTest, a_server_down_at_the_launch_is_found_when_it_comes_up) {
    ASSERT_TRUE(m_server->start());
    const int port = m_server->port();
    m_server->stop();
    launchWith(m_server->url());
    // No request left pending means that the launch's question has ended, here without an answer.
    ASSERT_TRUE(frameUntil([] { return stage::WebRequest::pending() == 0; }));
    EXPECT_FALSE(client()->reachable());
    ASSERT_TRUE(m_server->start(port));
    // No game is queued and no name is set, so finding the server depends on the client repeating
    // its question. The wait is 20 seconds instead of the usual ten to leave room for that.
    ASSERT_TRUE(frameUntil([] { return client()->reachable(); }, 20));
}

TEST_F(LeaderboardTest, a_refused_game_keeps_the_servers_reason) {
    // This is a copy, because the cached game is shared with other tests and must keep its true
    // score.
    replay::Replay forged = finishedGame(3);
    // The replay still encodes and decodes, but it claims 1000 points more than its recorded play
    // earned.
    forged.score += 1000;
    ASSERT_TRUE(m_server->start());
    // What the server says of it, asked directly.
    auto direct = post(m_server->port(), kOtherKey, "Eve", bytesOf(forged));
    ASSERT_TRUE(direct);
    ASSERT_EQ(direct->status, 422);
    const std::string reason = nlohmann::json::parse(direct->body)["reason"];

    launchWith(m_server->url());
    ASSERT_TRUE(client()->setName("Dan"));
    client()->gameFinished(forged);
    ASSERT_TRUE(frameUntil([] { return last().state != State::Pending; }));
    EXPECT_EQ(last().state, State::Refused);
    // The text has to reach the player's list unchanged, so it is compared with the direct answer
    // and not with a wording fixed here.
    EXPECT_EQ(last().reason, reason);
    EXPECT_TRUE(last().replay.empty());
}

TEST_F(LeaderboardTest, a_name_another_player_holds_keeps_the_game_waiting_until_another_is_picked) {
    const replay::Replay& game = finishedGame(3);
    ASSERT_TRUE(m_server->start());
    // The other player gets hold of the name by having a game accepted under it, hence the check
    // for 201 before the client starts.
    auto taken = post(m_server->port(), kOtherKey, "Ann", bytesOf(finishedGame(4)));
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->status, 201) << taken->body;

    launchWith(m_server->url());
    ASSERT_TRUE(client()->setName("Ann"));
    client()->gameFinished(game);
    ASSERT_TRUE(frameUntil([] { return !client()->nameProblem().empty(); }));
    // A taken name is a problem with the name and not with the game. The submission therefore
    // stays Pending, and the client asks for a name again.
    EXPECT_EQ(last().state, State::Pending);
    EXPECT_TRUE(client()->needsName());
    // A new name is all it takes for the same queued game to be sent again.
    ASSERT_TRUE(client()->setName("Ann B"));
    ASSERT_TRUE(frameUntil([] { return last().state != State::Pending; }));
    EXPECT_EQ(last().state, State::Accepted);
    EXPECT_EQ(last().rank, 2);  // below the other player's 9960
}

TEST_F(LeaderboardTest, games_that_did_not_end_by_themselves_or_scored_nothing_are_not_sent) {
    // Either copy breaks just one condition: the first keeps its score but was left, the second
    // ended by itself but has no points.
    replay::Replay left = finishedGame(3);
    left.end = replay::End::Left;
    replay::Replay nothing = finishedGame(3);
    nothing.score = 0;
    ASSERT_TRUE(m_server->start());
    launchWith(m_server->url());
    client()->gameFinished(left);
    client()->gameFinished(nothing);
    // No frames run before this check, so the games must be turned away inside gameFinished.
    EXPECT_TRUE(client()->submissions().empty());
}

TEST_F(LeaderboardTest, an_adventure_level_is_sent_only_when_the_results_say_it_was_won) {
    // A Classic game is relabelled as level 1 of world 1. That will do here, because the test
    // looks only at whether the client queues it; no name is set, so it is not sent.
    replay::Replay level = finishedGame(3);
    level.mode = 3;
    level.world = 1;
    level.level = 1;
    ASSERT_TRUE(m_server->start());
    launchWith(m_server->url());
    // The client takes the outcome from the results screen and not from the replay: the same
    // replay is passed over after reset(0) and queued after reset(1).
    GameOverLayer::getInstance()->reset(0);
    client()->gameFinished(level);
    EXPECT_TRUE(client()->submissions().empty()) << "a lost level would only come back refused";
    GameOverLayer::getInstance()->reset(1);
    client()->gameFinished(level);
    EXPECT_EQ(client()->submissions().size(), 1u);
}

TEST_F(LeaderboardTest, without_a_server_nothing_is_kept_or_asked) {
    const replay::Replay& game = finishedGame(3);
    // A plain launch, without the setServer call that launchWith makes first.
    launch();
    client()->gameFinished(game);
    EXPECT_TRUE(client()->submissions().empty());
    EXPECT_EQ(stage::WebRequest::pending(), 0u);
}

// ---- the queue's rows ----------------------------------------------------------------------------

TEST(LeaderboardRowTest, rows_read_back_and_damaged_ones_are_refused) {
    // The two rows show the two shapes a submission can have: a waiting one carries its encoded
    // game and no reason, a refused one carries a reason and no game.
    LeaderboardClient::Submission pending;
    pending.number = 7;
    pending.board = "classic";
    pending.score = 1234;
    replay::Replay r;
    r.score = 1234;
    pending.replay = replay::encode(r);
    LeaderboardClient::Submission refused;
    refused.number = 8;
    refused.state = State::Refused;
    refused.board = "adventure:2:5";
    refused.reason = "a level that was not won scores nothing";

    for (const auto* s : {&pending, &refused}) {
        LeaderboardClient::Submission back;
        std::string why;
        ASSERT_TRUE(LeaderboardClient::decodeSubmission(LeaderboardClient::encodeSubmission(*s), back, why)) << why;
        EXPECT_EQ(back.number, s->number);
        EXPECT_EQ(back.state, s->state);
        EXPECT_EQ(back.board, s->board);
        EXPECT_EQ(back.score, s->score);
        EXPECT_EQ(back.reason, s->reason);
        EXPECT_EQ(back.replay, s->replay);
    }

    // The damage below relies on the layout of this row: the magic starts at byte 0, the version
    // is at byte 4, the state at byte 5 and the board's length at byte 18, and the game comes
    // last. The game's first byte is therefore found by counting its size back from the end.
    const std::vector<uint8_t> good = LeaderboardClient::encodeSubmission(pending);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"another magic", [](auto& b) { b[0] = 'X'; }},
        {"another version", [](auto& b) { b[4] = 2; }},
        {"no such state", [](auto& b) { b[5] = 9; }},
        {"cut short", [](auto& b) { b.resize(b.size() - 1); }},
        {"a byte left over", [](auto& b) { b.push_back(0); }},
        {"a board length past the end", [](auto& b) { b[18] = 0xff; }},
        {"a game that does not read", [&](auto& b) { b[b.size() - pending.replay.size()] = 'X'; }},
    };
    for (const Case& c : cases) {
        // Every case spoils a fresh copy, so one damage cannot hide another.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        LeaderboardClient::Submission out;
        // The mark 99 is set beforehand to show that a failed decode leaves the caller's
        // submission alone.
        out.number = 99;
        std::string why;
        EXPECT_FALSE(LeaderboardClient::decodeSubmission(bytes, out, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(out.number, 99u) << c.what << ": untouched";
    }
    // A finished submission carries no game.
    LeaderboardClient::Submission withGame = refused;
    withGame.replay = pending.replay;
    LeaderboardClient::Submission out;
    std::string why;
    // Encoding accepts the contradiction; it is decoding that refuses a finished row with a game
    // in it.
    EXPECT_FALSE(LeaderboardClient::decodeSubmission(LeaderboardClient::encodeSubmission(withGame), out, why));
}

TEST_F(LeaderboardTest, a_damaged_row_in_the_store_is_dropped_with_one_line_and_the_rest_kept) {
    // A queue of two games, one of them then spoilt in the file by another program.
    replay::Replay a = finishedGame(3), b = finishedGame(4);
    // The test counts on nobody answering at this address, so both games stay in the queue as
    // Pending.
    launchWith("http://127.0.0.1:9");
    ASSERT_TRUE(client()->setName("Ann"));
    client()->gameFinished(a);
    client()->gameFinished(b);
    ASSERT_EQ(client()->submissions().size(), 2u);
    // The number identifies a game across launches, while its place in the list shifts once the
    // row before it is dropped.
    const uint32_t kept = client()->submissions()[1].number;
    appShutdown();
    // The path is asked for while the store object still exists; the object is then destroyed
    // before SQLite opens the same file and changes it.
    const std::string file = stage::UserDefault::getInstance()->getFilePath();
    stage::UserDefault::destroyInstance();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Row 1 has its data replaced by four bytes, and a row 77 of a single byte is added. A row's
    // name is "game:" and its number padded to ten digits, which is how the statement finds the
    // first game.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE leaderboard SET data = x'51535542' WHERE name = 'game:0000000001';"
                           "INSERT INTO leaderboard(name, data) VALUES('game:0000000077', x'00');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // The capture has to start before the launch, because that is when the rows are read and the
    // complaints printed.
    testing::internal::CaptureStdout();
    launchWith("http://127.0.0.1:9");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(client()->submissions().size(), 1u);
    EXPECT_EQ(client()->submissions()[0].number, kept);
    EXPECT_EQ(client()->submissions()[0].state, State::Pending);
    EXPECT_EQ(client()->name(), "Ann");
    size_t lines = 0;
    for (size_t at = out.find("Leaderboard: the queued game"); at != std::string::npos;
         at = out.find("Leaderboard: the queued game", at + 1))
        ++lines;
    // Two damaged rows, two lines: the spoilt first game and the added one are reported
    // separately.
    EXPECT_EQ(lines, 2u) << out;
    // Gone from the file, not only from memory.
    std::vector<uint8_t> row;
    // The table is asked for the row itself, and false means that there is none under that name.
    EXPECT_FALSE(stage::StoreTable::named(LeaderboardClient::kTable)->get("game:0000000001", row));
    EXPECT_FALSE(stage::StoreTable::named(LeaderboardClient::kTable)->get("game:0000000077", row));
}

// A server that hangs up while a request is still being written: the request fails and says
// why, and the game goes on. (Writing to a connection the peer has reset raises SIGPIPE, whose
// default is to end the process; it is put back to that default here, whatever ran before.)
TEST(WebRequestTest, a_server_that_hangs_up_while_a_request_is_written_costs_the_request_not_the_game) {
    // The earlier handling is saved here and put back near the end, so other tests in the process
    // are not affected.
    struct sigaction before {};
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // If the signal were already ignored when the test began, the test would pass whether or not
    // the request layer dealt with it.
    ASSERT_EQ(sigaction(SIGPIPE, &fallback, &before), 0);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The braces leave the port at 0, which lets the system choose a free one; getsockname reads
    // the chosen port back for the address of the request.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the thread does, so a connection made before accept runs is queued
    // and not refused.
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Reads the start of the request, answers it, closes its sending side and then the
    // connection while the body is still coming: the client's connection is half closed and then
    // reset, the case where a further write raises the signal.
    std::thread hangUp([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) return;
        char buffer[65536];
        size_t got = 0;
        // Reads until at least 4096 bytes have come or the connection ends. Most of the 16 MiB
        // body is then still unread, and closing a socket with unread data is what makes TCP send
        // a reset.
        while (got < 4096) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got += size_t(n);
        }
        // The size less one leaves out the string's closing zero byte, which is not part of the
        // answer.
        const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!::send(connection, busy, sizeof busy - 1, MSG_NOSIGNAL);
        ::shutdown(connection, SHUT_WR);
        // The pause keeps the connection half closed for a while before it is closed fully, with
        // the client still writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(connection);
    });

    stage::WebRequestParams request;
    request.method = "POST";
    request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api/v1/submissions";
    request.body.assign(size_t(16) << 20, 'q');    // far more than the socket's buffers take
    request.contentType = "application/octet-stream";
    bool answered = false;
    stage::WebAnswer answer;
    // The callback writes to locals of this test, so the request layer is shut down below before
    // they go out of scope.
    stage::WebRequest::send(request, [&](const stage::WebAnswer& a) {
        answered = true;
        answer = a;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered && std::chrono::steady_clock::now() < until) {
        // No game frames run in this test, so the answers have to be handed out here by hand.
        stage::WebRequest::deliverAnswers();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread is joined before any further assertion: a failed ASSERT returns at once, and
    // destroying a thread that was not joined ends the process.
    hangUp.join();
    ::close(listener);
    stage::WebRequest::shutdown();
    sigaction(SIGPIPE, &before, nullptr);
    ASSERT_TRUE(answered);
    // The status is 0 although the server did send a 503, because the request failed as a whole;
    // the reason is in the error text.
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.error.empty());
}
