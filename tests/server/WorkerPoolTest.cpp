// The pool of verification workers: what happens when a worker hangs, dies or talks nonsense,
// when every worker is busy, and when replays come from many threads at once. The misbehaving
// workers are small scripts in the worker's place; the real one is quorrin-server itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "GenuineReplays.h"
#include "server/Verification.h"

namespace {

// Drives server::WorkerPool with real child processes. Each test has a folder of its own for its
// scripts and files, and most call verify, whose outcomes they tell apart: no value when the pool
// is full, a verdict marked unavailable when no worker can start, and otherwise a verdict on the
// replay. Of the two tests with genuine games, one leaves the pool out and talks to a worker
// through files in the pipe's format, and the other looks at the folders the workers keep while
// they run.
class WorkerPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-workers-XXXXXX";
        // mkdtemp writes the final name over the X's, so pattern has to be a writable array and is
        // copied only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        // With an error_code a failed removal is ignored, where the plain overload would throw out
        // of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string script(const std::string& name, const std::string& body) {
        std::string path = m_folder + "/" + name;
        // The stream is a temporary, closed at the end of this statement. Linux can refuse to run
        // a file that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    // The timeout is a parameter because the tests pull both ways: short where a worker hangs and
    // the test must wait it out, 20 s where real workers need time to finish.
    static server::WorkerPool::Settings settings(const std::string& exe, int workers, int queue, int timeoutMs) {
        server::WorkerPool::Settings s;
        s.executable = exe;
        s.workers = workers;
        s.queue = queue;
        s.timeout = std::chrono::milliseconds(timeoutMs);
        return s;
    }

    std::string m_folder;
};

TEST_F(WorkerPoolTest, AWorkerThatHangsDiesOrBabblesIsReplacedAndItsReplayRefused) {
    struct Case {
        const char* what;
        // An 8-byte replay reaches the worker as 12 bytes, a 4-byte length and the 8 themselves,
        // which is what head -c 12 takes in before the script answers. exec puts sleep in the
        // shell's own process, so ending the worker leaves no sleep behind.
        std::string body;
        // The babbled z's, read as a length, claim about two billion bytes; that must be refused
        // as nonsense, not waited for until the timeout. The last script frames its answer
        // properly, length 2 and then {}, but the JSON holds no verdict.
        std::string reason;
    } cases[] = {
        {"hangs", "exec sleep 30", "the replay took too long to verify"},
        {"dies", "exit 3", "the replay could not be verified"},
        {"babbles", "head -c 12 >/dev/null; printf 'zzzzzzzz'; exec sleep 30", "the replay could not be verified"},
        {"answers nonsense", "head -c 12 >/dev/null; printf '\\002\\000\\000\\000{}'; exec sleep 30",
         "the replay could not be verified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server::WorkerPool pool(settings(script(c.what, c.body), 1, 1, 300));
        for (int round = 0; round < 2; ++round) {  // the second goes to a worker started anew
            auto verdict = pool.verify("8 bytes.");
            ASSERT_TRUE(verdict);
            EXPECT_FALSE(verdict->ok);
            // The worker did start, so its failure counts against the replay; unavailable is kept
            // for workers that cannot be started.
            EXPECT_FALSE(verdict->unavailable);
            EXPECT_EQ(verdict->reason, c.reason);
        }
    }
}

TEST_F(WorkerPoolTest, WhenEveryWorkerIsBusyAndTheQueueFullTheAnswerIsBusy) {
    // The replays are one more than the places in each row: 1 + 0 + 1 = 2, 1 + 1 + 1 = 3, 2 + 1 +
    // 1 = 4.
    struct Case {
        int workers, queue, replays;
    } cases[] = {{1, 0, 2}, {1, 1, 3}, {2, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, queue " << c.queue);
        // The 1000 ms must be long enough for all the threads to call verify while the first
        // replays still hold the workers. A thread arriving after a timeout would find a free
        // place, and nobody would be told busy.
        server::WorkerPool pool(settings(script("hangs", "exec sleep 30"), c.workers, c.queue, 1000));
        std::vector<std::future<std::optional<server::Checked>>> answers;
        for (int i = 0; i < c.replays; ++i)
            answers.push_back(std::async(std::launch::async, [&] { return pool.verify("a replay"); }));
        int busy = 0, refused = 0;
        for (auto& a : answers) {
            auto v = a.get();
            // A verdict with any other reason moves neither counter, so it shows as refused coming
            // out too low.
            if (!v) ++busy;
            else if (v->reason == "the replay took too long to verify") ++refused;
        }
        EXPECT_EQ(busy, 1) << "one more than the workers and the queue hold";
        EXPECT_EQ(refused, c.replays - 1);
    }
}

TEST_F(WorkerPoolTest, AWorkerThatCannotStartLeavesTheServerUnavailableNotTheReplayRefused) {
    server::WorkerPool pool(settings(m_folder + "/no-such-worker", 1, 1, 1000));
    auto v = pool.verify("a replay");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->unavailable);
    EXPECT_FALSE(v->ok);
}

TEST_F(WorkerPoolTest, TheRealWorkersAnswerManyThreadsAtOnce) {
    // Three workers and a queue of 32 have room for 35, more than the 24 sent, so none may be
    // turned away.
    server::WorkerPool pool(settings(QUORRIN_SERVER_EXECUTABLE, 3, 32, 20000));
    std::vector<std::future<std::optional<server::Checked>>> answers;
    for (int i = 0; i < 24; ++i)
        answers.push_back(std::async(std::launch::async, [&, i] {
            // Odd numbers send only the four letters a replay begins with, even ones that many
            // 0xff bytes, which for 0 is an empty replay. i is captured by value because the loop
            // moves on while the threads run.
            return pool.verify(i % 2 ? std::string("QRPL") : std::string(i, '\xff'));
        }));
    for (auto& a : answers) {
        auto v = a.get();
        ASSERT_TRUE(v) << "the queue holds them all";
        EXPECT_FALSE(v->ok);
        EXPECT_FALSE(v->unavailable);
        EXPECT_FALSE(v->reason.empty()) << "the rules' reason";
    }
    // 1048577 bytes, the smallest size over the limit.
    EXPECT_EQ(pool.verify(std::string(1024 * 1024 + 1, 'x'))->reason, "the replay is larger than 1 MB");
}

// An environment variable set for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // Copied before setenv runs, since changing the variable can invalidate the text getenv
        // returned.
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again, because a program can tell an empty
        // value from none.
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }
    // A copy would put the old value back a second time, at the wrong moment.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// rfind from position 0 can match only at the very start, which makes it a test for the prefix.
std::vector<std::string> workerFolders(const std::string& in) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(in))
        if (e.path().filename().string().rfind("quorrin-worker-", 0) == 0) found.push_back(e.path().string());
    return found;
}

// The game prints lines of its own ("isn't valid" at every landing); they must never reach
// the pipe the answers go down, even when the worker flushes them on its way out.
TEST_F(WorkerPoolTest, ARealWorkerSendsNothingButItsAnswers) {
    servertest::Played game = servertest::playGame("classic", 5, 60);
    ASSERT_FALSE(game.bytes.empty());
    const std::string in = m_folder + "/in", out = m_folder + "/out";
    {
        // The inner block closes the file, and so flushes it, before the worker reads it.
        std::ofstream file(in, std::ios::binary);
        // Two games in one run: any stray output between the answers would shift the second length
        // and break its parsing.
        for (int i = 0; i < 2; ++i) {
            const auto n = static_cast<uint32_t>(game.bytes.size());
            // The length goes lowest byte first: 1000, or 0x3e8, becomes e8 03 00 00.
            const char head[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff),
                                  char(n >> 24)};
            file.write(head, 4);
            file << game.bytes;
        }
    }
    const std::string worker = std::string("'") + QUORRIN_SERVER_EXECUTABLE + "'";
    const std::string command =
        worker + " --verify-worker --data-dir '" + m_folder + "' <'" + in + "' >'" + out + "'";
    // The worker meets the end of its input after the second game and must take that as the signal
    // to leave with status 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Both bounds are checked before the bytes are used, so a short or shifted output fails
        // the test instead of reading past the end.
        ASSERT_LE(at + 4, bytes.size());
        // The cast to uint8_t comes first because char may be signed: 0xe8 would otherwise widen
        // to a negative number and fill the upper bytes.
        const uint32_t n = uint8_t(bytes[at]) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
        ASSERT_LE(at + 4 + n, bytes.size());
        auto verdict = server::checkedFromJson(bytes.substr(at + 4, n));
        ASSERT_TRUE(verdict);
        EXPECT_TRUE(verdict->ok) << verdict->reason;
        EXPECT_EQ(verdict->score, game.replay.score);
        // Steps over length and answer. After the second one at should equal the size, where
        // substr still works and gives an empty text.
        at += 4 + n;
    }
    EXPECT_EQ(bytes.substr(at), "") << "nothing after the answers";
}

// Each worker keeps the game's settings store in a folder the pool made for it and removes
// with it; the server's user's own game store is not opened.
TEST_F(WorkerPoolTest, EachRealWorkerHasAStoreOfItsOwnThatGoesWithIt) {
    servertest::Played game = servertest::playGame("classic", 6, 20);
    ASSERT_FALSE(game.bytes.empty());
    const std::string tmp = m_folder + "/tmp", home = m_folder + "/home";
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(home);
    // Set before the pool exists, since child processes inherit the environment as it is when they
    // start. Declared outside the block below, the values also last until the pool is gone.
    ScopedEnv tmpDir("TMPDIR", tmp), dataHome("XDG_DATA_HOME", home), homeDir("HOME", home);
    {
        server::WorkerPool pool(settings(QUORRIN_SERVER_EXECUTABLE, 2, 4, 20000));
        std::vector<std::future<std::optional<server::Checked>>> answers;
        for (int i = 0; i < 4; ++i)
            answers.push_back(std::async(std::launch::async, [&] { return pool.verify(game.bytes); }));
        for (auto& a : answers) {
            auto v = a.get();
            ASSERT_TRUE(v);
            EXPECT_TRUE(v->ok) << v->reason;
            EXPECT_EQ(v->score, game.replay.score);
        }
        // Listed while the pool is alive, because its end removes the folders.
        const auto folders = workerFolders(tmp);
        // One worker may serve all four replays, so a single folder is enough.
        EXPECT_GE(folders.size(), 1u);
        EXPECT_LE(folders.size(), 2u) << "one folder a worker started";
        for (const auto& f : folders) EXPECT_TRUE(std::filesystem::exists(f + "/settings.db")) << f;
    }
    EXPECT_TRUE(workerFolders(tmp).empty()) << "removed with the workers";
    EXPECT_TRUE(std::filesystem::is_empty(home)) << "the user's own store is left alone";
}

}  // namespace
