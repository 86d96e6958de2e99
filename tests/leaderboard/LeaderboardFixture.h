// A real leaderboard server on 127.0.0.1 for the game's client: `quorrin-server` started as its
// own process on a database in the test's folder, stopped (and started again on the same port)
// at will; frames of the game run in real time until a condition holds, so that answers can
// come in between them; genuine finished games played by the autoplayer.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "../server/GenuineReplays.h"
#include "platform/WebRequest.h"
#include "services/LeaderboardClient.h"
#include "support/ScreensFixture.h"

extern char** environ;

namespace lbtest {

class LocalServer {
public:
    explicit LocalServer(std::string folder) : m_folder(std::move(folder)) {}
    ~LocalServer() { stop(); }

    // Starts it on port (0: any free one); false when it does not come up.
    bool start(int port = 0) {
        stop();
        const std::string log = m_folder + "/server.log";
        std::remove(log.c_str());
        const std::string portText = std::to_string(port), db = m_folder + "/leaderboard.db";
        std::vector<std::string> args = {QUORRIN_SERVER_EXECUTABLE, "--port", portText, "--db", db,
                                         "--workers", "1", "--quiet", "--rate-address", "1000",
                                         "--rate-submit-address", "1000", "--rate-submit-key", "1000"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&m_pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (rc != 0) return false;
        // Its first lines name the port it listens on.
        const std::regex listening("http://127\\.0\\.0\\.1:([0-9]+)/");
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(log);
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (std::regex_search(line, m, listening)) {
                    m_port = std::stoi(m[1]);
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_folder;
    pid_t m_pid = 0;
    int m_port = 0;
};

// A genuine Classic game of that seed that ended by itself, played once per process (before
// the test launches its own game: the autoplayer launches one of its own).
inline const replay::Replay& finishedGame(long seed) {
    static std::map<long, replay::Replay> played;
    auto found = played.find(seed);
    if (found != played.end()) return found->second;
    const char* dataDir = std::getenv("QUORRIN_DATA_DIR");
    const std::string keep = dataDir ? dataDir : "";
    servertest::Played p = servertest::playGame("classic", seed, 700);
    EXPECT_EQ(p.replay.end, replay::End::Over);
    // playGame points the store elsewhere; the test's own folder comes back.
    if (!keep.empty()) stage::UserDefault::setDataDir(keep);
    return played.emplace(seed, p.replay).first->second;
}

class LeaderboardTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        m_server = std::make_unique<LocalServer>(m_dataDir);
    }
    void TearDown() override {
        appShutdown();
        m_server.reset();
        ScreensTest::TearDown();
    }
    static LeaderboardClient* client() { return LeaderboardClient::getInstance(); }

    // Frames of 1/60 s with a little real time between them, until done() or about ten seconds.
    static bool frameUntil(const std::function<bool()>& done, double seconds = 10) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The game launched with the client pointed at url.
    static void launchWith(const std::string& url) {
        ASSERT_TRUE(client()->setServer(url));
        launch();
    }
    static const LeaderboardClient::Submission& last() { return client()->submissions().back(); }

    std::unique_ptr<LocalServer> m_server;
};

}  // namespace lbtest
