// The limits' own arithmetic: the token buckets, their bounded table, and the values read from
// paths and the command line.
#include <gtest/gtest.h>

#include "server/BoardName.h"
#include "server/Limits.h"
#include "server/ServerOptions.h"

using namespace std::chrono_literals;
using server::RateLimiter;

// Pins the arithmetic behind the server's limits without a running server or a real clock. The
// limiter is handed its time points, so refills can be checked to the millisecond and no test
// sleeps. The parsers are checked from tables of text and expected value, where nullopt means
// refused. Board names depend on a day number passed in, with 20447 playing today. Refusals of the
// command line are compared word for word, so rewording a message in the parser means changing it
// here too.
TEST(RateLimiter, ABurstThenTheRate) {
    RateLimiter limiter(2, 3);  // two a second, three at once
    auto t = RateLimiter::Clock::time_point{} + 100s;
    // take answers 0 when the call may go ahead, otherwise the whole seconds to wait. All three
    // calls share one instant, so nothing refills between them.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.take("a", t), 0);
    EXPECT_EQ(limiter.take("a", t), 1) << "a token comes in half a second: wait 1 s";
    // At two a second, 400 ms brings 0.8 of a token, and the 0.1 s still missing is rounded up to
    // 1. A refused call must cost nothing, or the take at 500 ms would not find its whole token.
    EXPECT_EQ(limiter.take("a", t + 400ms), 1);
    EXPECT_EQ(limiter.take("a", t + 500ms), 0);
    EXPECT_EQ(limiter.take("b", t + 500ms), 0) << "callers apart";
    // The 99.5 s since the last take would bring 199 tokens; the cap leaves 3, so three calls pass
    // and the fourth is refused.
    EXPECT_EQ(limiter.take("a", t + 100s), 0);
    EXPECT_EQ(limiter.take("a", t + 100s), 0);
    EXPECT_EQ(limiter.take("a", t + 100s), 0);
    EXPECT_NE(limiter.take("a", t + 100s), 0) << "a long pause refills to the burst, no further";

    // With a rate below one a second the burst of 1 still lets the first call through; the next
    // token is 1 / 0.1 = 10 s away.
    RateLimiter slow(0.1, 1);
    EXPECT_EQ(slow.take("a", t), 0);
    EXPECT_EQ(slow.take("a", t), 10);
}

TEST(RateLimiter, TheTableStaysBoundedAndForgetsTheIdleFirst) {
    RateLimiter limiter(1, 1, 3);
    auto t = RateLimiter::Clock::time_point{} + 100s;
    EXPECT_EQ(limiter.take("busy", t + 5s), 0);  // empty after this, still waiting
    EXPECT_EQ(limiter.take("idle1", t), 0);
    EXPECT_EQ(limiter.take("idle2", t), 0);
    // The thousand names come 1 ms apart, so the loop spans 999 ms and the bucket emptied at t +
    // 5s is still short of a whole token when it ends. The idle ones, emptied at t, were full
    // again long before.
    for (int i = 0; i < 1000; ++i) limiter.take("caller" + std::to_string(i), t + 5s + std::chrono::milliseconds(i));
    // Forgotten to make room, the idle caller starts again with a full bucket.
    EXPECT_EQ(limiter.take("idle1", t + 10s), 0);
}

TEST(Limits, ValuesFromPaths) {
    // The range is 1 to 100, so 0 and 101 sit just outside it. The last text has the value 10 and
    // is refused all the same.
    struct TopCase {
        const char* text;
        std::optional<int> top;
    } tops[] = {{"1", 1}, {"100", 100}, {"0", std::nullopt}, {"101", std::nullopt}, {"-5", std::nullopt},
                {"10a", std::nullopt}, {"", std::nullopt}, {"0000000000010", std::nullopt}};
    for (const auto& c : tops) {
        std::string text = c.text;
        EXPECT_EQ(server::parseTop(&text), c.top) << c.text;
    }
    // A null pointer gives 100, unlike an empty text, which is refused above.
    EXPECT_EQ(server::parseTop(nullptr), 100);

    // Eighteen nines fit an int64_t; nineteen exceed its maximum of 9223372036854775807 and must
    // be refused, not wrapped.
    struct IdCase {
        const char* text;
        std::optional<int64_t> id;
    } ids[] = {{"1", 1}, {"999999999999999999", 999999999999999999}, {"0", std::nullopt},
               {"9999999999999999999", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : ids) EXPECT_EQ(server::parseReplayId(c.text), c.id) << c.text;
}

TEST(BoardName, DaysAndBoards) {
    EXPECT_EQ(server::dayText(0), "1970-01-01");
    EXPECT_EQ(server::dayText(20447), "2025-12-25");
    EXPECT_EQ(server::parseDay("2025-12-25"), 20447);
    // 2024 is a leap year, so this day exists; 29 February 2025 is refused below.
    EXPECT_EQ(server::parseDay("2024-02-29"), 19782);
    for (const char* bad : {"2025-02-29", "2025-13-01", "2025-1-01", "20251225", "2025-12-25x", "abcd-ef-gh"})
        EXPECT_EQ(server::parseDay(bad), std::nullopt) << bad;

    // Only the bare "today" takes its date from the day passed in. A name that carries a date
    // keeps it, whatever the day.
    struct Case {
        const char* api;
        std::optional<std::string> stored;
    } cases[] = {{"classic", "classic"},
                 {"challenge", "challenge"},
                 {"today", "today-2025-12-25"},
                 {"today-2024-01-31", "today-2024-01-31"},
                 {"adventure-3", "adventure-3"},
                 {"adventure-4", std::nullopt},
                 {"adventure-1-1", std::nullopt},
                 {"Classic", std::nullopt},
                 {"today-", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(server::resolveBoard(c.api, 20447), c.stored) << c.api;
}

TEST(ServerOptions, TheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        std::string why;  // empty: accepted
    } cases[] = {
        {{"--port", "9000", "--public", "--db", "postgresql://db.example/quorrin", "--site", "dist"}, ""},
        {{"--workers", "4", "--queue", "16", "--origin", "https://quorrin.example", "--rate-address", "500"}, ""},
        {{"--port"}, "--port needs a value"},
        {{"--port", "70000"}, "--port is a number from 0 to 65535, not 70000"},
        {{"--workers", "0"}, "--workers is a number from 1 to 4096, not 0"},
        {{"--origin", "quorrin.example"}, "--origin is scheme://host[:port], not quorrin.example"},
        {{"--rate-submit-key", "-1"}, "--rate-submit-key is a number of requests a second above 0, not -1"},
        {{"--db", ""}, "--db needs a file or a postgresql:// URI"},
        {{"--verbose"}, "unknown option --verbose"},
    };
    for (const auto& c : cases) {
        std::string why;
        auto o = server::parseServerOptions(c.args, why);
        // The first argument labels a failure, so a new row needs at least one.
        EXPECT_EQ(o.has_value(), c.why.empty()) << c.args[0];
        // Compared for accepted rows too: the reason must stay empty on success.
        EXPECT_EQ(why, c.why);
    }
    std::string why;
    auto o = server::parseServerOptions({"--port", "9000", "--public", "--workers", "4"}, why);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->port, 9000);
    EXPECT_TRUE(o->isPublic);
    EXPECT_EQ(o->workers, 4);
    EXPECT_FALSE(o->db.empty()) << "a SQLite file in the data folder by default";
}
