// The headless game and what it saved: SIGTERM and SIGINT end a run cleanly with its saves in
// the file, and a run whose changes could not be saved (a full disk) fails, saying so on
// standard error.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <fstream>
#include <map>
#include <thread>

#include "desktop/Program.h"
#include "platform/UserDefault.h"
#include "support/StoreLock.h"

namespace fs = std::filesystem;

namespace {

const char* const kHelpKey = "sd_vantreolite_data_help_firstshow";
const char* const kClassicKey = "sd_vantreolite_data_gameplay_classic";

std::map<std::string, long long> fileValues(const fs::path& path) {
    std::map<std::string, long long> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &all, nullptr) == SQLITE_OK)
            while (sqlite3_step(all) == SQLITE_ROW)
                values[reinterpret_cast<const char*>(sqlite3_column_text(all, 0))] =
                    sqlite3_column_int64(all, 1);
        sqlite3_finalize(all);
    }
    sqlite3_close(db);
    return values;
}

size_t linesWith(const std::string& text, const std::string& part) {
    size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

class HeadlessStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = dir.path / "data";
        script = dir.path / "script.txt";
        // Long enough to be stopped by a signal (a paused game runs its frames in microseconds).
        std::ofstream lines(script);
        lines << "wait 8\n";
        for (int i = 0; i < 400; ++i) lines << "wait 3600\n";
    }
    WorkDir dir;
    fs::path data, script;
};

}  // namespace

// The help flag of the first game is saved while another program holds the file; the signal
// comes before the file is free. The run stops at once, waits for the file as any end does, and
// says why it stopped.
TEST_F(HeadlessStoreTest, sigterm_and_sigint_end_the_run_cleanly_with_its_saves_in_the_file) {
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case& c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        stage::UserDefault::setDataDir(data.string());
        stage::UserDefault::getInstance()->setIntegerForKey(kClassicKey, 10);
        stage::UserDefault::destroyInstance();
        stage::UserDefault::setDataDir("");
        StoreLock lock((data / "settings.db").string(), "BEGIN IMMEDIATE; UPDATE settings SET value = 11");
        ASSERT_TRUE(lock.held());
        pid_t game = startProgram({QUORRIN_EXECUTABLE, "--headless", "--script", script.string(),
                                   "--data-dir", data.string(), "--start", "classic", "--seed", "5"},
                                  {}, dir.path, dir.path / "out.txt", dir.path / "err.txt");
        ASSERT_GT(game, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        kill(game, c.signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.release();
        int status = 0;
        for (int i = 0; i < 300 && waitpid(game, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(game, &status, WNOHANG) == 0) {
            kill(game, SIGKILL);
            waitpid(game, &status, 0);
            FAIL() << "still running 15 s after the signal";
        }
        const std::string err = readWhole(dir.path / "err.txt");
        ASSERT_TRUE(WIFEXITED(status))
            << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
            << err;
        EXPECT_EQ(WEXITSTATUS(status), 1) << err;
        EXPECT_EQ(linesWith(err, std::string("stopped by ") + c.name), 1u) << err;
        const auto values = fileValues(data / "settings.db");
        EXPECT_EQ(values.count(kHelpKey) ? values.at(kHelpKey) : -1, 0) << "the first game's help flag\n"
                                                                        << err;
    }
}

// A data folder on a small file system that is full: the script run and the autoplayer fail with
// the store's lines on standard error (none on standard output, none after the result line).
TEST_F(HeadlessStoreTest, a_run_whose_changes_cannot_be_saved_fails_and_says_so) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"script", {"--headless", "--script", script.string(), "--start", "classic", "--seed", "5"}},
        {"autoplay", {"--headless", "--autoplay", "adventure:1:1", "--seed", "3"}},
    };
    fs::create_directories(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name == std::string("script")) std::ofstream(script) << "wait 8\n";
        const fs::path out = dir.path / "out.txt", err = dir.path / "err.txt";
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", data.c_str(), "tmpfs", 0, "size=256k") != 0)
                _exit(77);
            // A store with a record, its log and shared memory left in place, then the disk full.
            sqlite3* db = nullptr;
            const std::string sql =
                std::string(
                    "PRAGMA journal_mode=WAL; CREATE TABLE settings(key TEXT PRIMARY KEY, "
                    "value INTEGER); INSERT INTO settings VALUES('") +
                kClassicKey + "', 30);";
            if (sqlite3_open((data / "settings.db").c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                _exit(78);
            if (std::FILE* filler = std::fopen((data / "filler").c_str(), "wb")) {
                std::setvbuf(filler, nullptr, _IONBF, 0);
                const std::string block(4096, 'x');
                while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
                }
                while (std::fwrite("x", 1, 1, filler) == 1) {
                }
                std::fclose(filler);
            }
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<std::string> args = {QUORRIN_EXECUTABLE, "--data-dir", data.string()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            alarm(120);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small disk here";
        const std::string said = readWhole(err), printed = readWhole(out);
        EXPECT_EQ(WEXITSTATUS(status), 1) << printed << said;
        EXPECT_EQ(linesWith(printed, "Settings"), 0u) << printed;
        EXPECT_EQ(linesWith(said, "could not be saved"), 1u) << said;
        if (c.name == std::string("autoplay")) {
            EXPECT_EQ(linesWith(printed, "score"), 1u) << "the result line: " << printed;
        }
    }
}
