// The pool of verification workers: what happens when a worker hangs, dies or talks nonsense,
// when every worker is busy, and when replays come from many threads at once. The misbehaving
// workers are small scripts in the worker's place; the real one is quorrin-server itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "server/Verification.h"

namespace {

class WorkerPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-workers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string script(const std::string& name, const std::string& body) {
        std::string path = m_folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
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
        std::string body;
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
            EXPECT_FALSE(verdict->unavailable);
            EXPECT_EQ(verdict->reason, c.reason);
        }
    }
}

TEST_F(WorkerPoolTest, WhenEveryWorkerIsBusyAndTheQueueFullTheAnswerIsBusy) {
    struct Case {
        int workers, queue, replays;
    } cases[] = {{1, 0, 2}, {1, 1, 3}, {2, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, queue " << c.queue);
        server::WorkerPool pool(settings(script("hangs", "exec sleep 30"), c.workers, c.queue, 1000));
        std::vector<std::future<std::optional<server::Checked>>> answers;
        for (int i = 0; i < c.replays; ++i)
            answers.push_back(std::async(std::launch::async, [&] { return pool.verify("a replay"); }));
        int busy = 0, refused = 0;
        for (auto& a : answers) {
            auto v = a.get();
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
    server::WorkerPool pool(settings(QUORRIN_SERVER_EXECUTABLE, 3, 32, 20000));
    std::vector<std::future<std::optional<server::Checked>>> answers;
    for (int i = 0; i < 24; ++i)
        answers.push_back(std::async(std::launch::async, [&, i] {
            return pool.verify(i % 2 ? std::string("QRPL") : std::string(i, '\xff'));
        }));
    for (auto& a : answers) {
        auto v = a.get();
        ASSERT_TRUE(v) << "the queue holds them all";
        EXPECT_FALSE(v->ok);
        EXPECT_FALSE(v->unavailable);
        EXPECT_FALSE(v->reason.empty()) << "the rules' reason";
    }
    EXPECT_EQ(pool.verify(std::string(1024 * 1024 + 1, 'x'))->reason, "the replay is larger than 1 MB");
}

}  // namespace
