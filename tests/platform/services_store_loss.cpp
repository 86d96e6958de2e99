// The settings store where values used to be lost without a word: two first starts at once, a
// store deleted or replaced while the game runs, a broken index at start, a full disk.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/UserDefault.h"

namespace fs = std::filesystem;
using stage::UserDefault;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

bool execute(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    if (ok) sqlite3_busy_timeout(db, 2000);
    if (ok) ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The first row of a pragma on its own connection ("ok" for a sound file).
std::string pragma(const fs::path& path, const char* sql) {
    std::string answer = "(no answer)";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
            sqlite3_column_text(s, 0))
            answer = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return answer;
}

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

int linesWith(const std::string& text, const std::string& part) {
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
    return n;
}

// Fills the file system holding dir until it takes no more.
void fillDisk(const fs::path& filler) {
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    for (int i = 0; i < 4096 && std::fwrite("x", 1, 1, f) == 1; ++i) {
    }
    std::fclose(f);
}

class StoreLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-store-loss-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        setenv("QUORRIN_DATA_DIR", m_dir.c_str(), 1);
        UserDefault::setDataDir("");
        UserDefault::destroyInstance();
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        UserDefault::setDataDir("");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path file() const { return m_dir / "settings.db"; }
    fs::path m_dir;
};

}  // namespace

// Two games started together on a folder that does not exist yet: both stores open on the file
// (none falls back to memory), and the file keeps the higher record and both options.
TEST_F(StoreLossTest, two_first_starts_at_once_both_keep_their_values_on_disk) {
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path dir = m_dir / ("round-" + std::to_string(round));
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t children[2];
        std::fflush(nullptr);
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                close(go[1]);
                char none;
                while (read(go[0], &none, 1) > 0) {
                }  // both start when the pipe closes
                UserDefault::setDataDir(dir.string());
                UserDefault* store = UserDefault::getInstance();
                if (!store->isPersistent()) _exit(1);
                store->setIntegerAtLeastForKey("best", 100 + i);
                store->setBoolForKey(("option" + std::to_string(i)).c_str(), false);
                _exit(store->flush() ? 0 : 2);
            }
        }
        close(go[0]);
        close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0)
                << "round " << round << ": 1 kept in memory only, 2 not flushed";
        }
        const auto values = fileValues(dir / "settings.db");
        ASSERT_EQ(values.count("best"), 1u) << "round " << round;
        EXPECT_EQ(values.at("best"), 101) << "round " << round;
        EXPECT_EQ(values.count("option0") + values.count("option1"), 2u) << "round " << round;
    }
}

// settings.db with its -wal and -shm removed mid-game: the store says so once and writes the file
// anew with every value, whether a set comes after the removal or only the end of the run.
TEST_F(StoreLossTest, a_store_deleted_while_the_game_runs_is_written_anew) {
    for (bool setAfter : {true, false}) {
        SCOPED_TRACE(setAfter ? "a set after the removal" : "only the end of the run");
        UserDefault::destroyInstance();
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(m_dir / ("settings.db" + std::string(suffix)));
        UserDefault* store = UserDefault::getInstance();
        store->setIntegerAtLeastForKey("best", 9770);
        store->setBoolForKey("music", false);
        ASSERT_TRUE(store->flush());
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(m_dir / ("settings.db" + std::string(suffix)));
        ::testing::internal::CaptureStderr();
        if (setAfter) {
            store->setIntegerForKey("level", 3);
            EXPECT_TRUE(store->flush());
            EXPECT_TRUE(store->keepsChanges());
            EXPECT_TRUE(fs::exists(file()));
        }
        EXPECT_EQ(UserDefault::destroyInstance(), 0u);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesWith(said, "moved or deleted"), 1) << said;
        const auto values = fileValues(file());
        EXPECT_EQ(values.count("best") ? values.at("best") : -1, 9770);
        EXPECT_EQ(values.count("music") ? values.at("music") : -1, 0);
        if (setAfter) {
            EXPECT_EQ(values.count("level") ? values.at("level") : -1, 3);
        }
        EXPECT_EQ(pragma(file(), "PRAGMA integrity_check"), "ok");
    }
}

// The store moved away (its -wal left behind) and an older copy put back in its place, then the
// game is killed: the copy stays sound, keeps its larger record and takes this run's values.
TEST_F(StoreLossTest, a_store_replaced_while_the_game_runs_keeps_the_copy_sound) {
    const fs::path copy = m_dir / "copy.db";
    ASSERT_TRUE(execute(copy,
                        "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER);"
                        "INSERT INTO settings VALUES('best', 12000), ('music', 1), ('theirs', 7);"));
    {
        UserDefault* store = UserDefault::getInstance();
        store->setIntegerForKey("seed", 1);
        ASSERT_TRUE(store->flush());
        UserDefault::destroyInstance();
    }
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefault* store = UserDefault::getInstance();
        // Enough sets that the log holds pages of the table and of its index.
        for (int i = 0; i < 200; ++i) store->setIntegerForKey(("key" + std::to_string(i)).c_str(), i);
        store->setIntegerAtLeastForKey("best", 9770);
        if (!store->flush()) _exit(2);
        std::error_code ec;
        fs::rename(m_dir / "settings.db", m_dir / "moved-away.db", ec);
        if (ec) _exit(3);
        fs::copy_file(copy, m_dir / "settings.db", ec);
        if (ec) _exit(4);
        store->setBoolForKey("music", false);
        store->setIntegerAtLeastForKey("best", 9800);
        if (!store->flush()) _exit(5);
        kill(getpid(), SIGKILL);
        _exit(6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(pragma(file(), "PRAGMA integrity_check"), "ok");
    const auto values = fileValues(file());
    EXPECT_EQ(values.count("best") ? values.at("best") : -1, 12000) << "the copy's larger record";
    EXPECT_EQ(values.count("music") ? values.at("music") : -1, 0) << "this run's option";
    EXPECT_EQ(values.count("theirs") ? values.at("theirs") : -1, 7);
    EXPECT_EQ(values.count("key199") ? values.at("key199") : -1, 199);
    // The file moved away holds everything it was given before the move.
    EXPECT_EQ(pragma(m_dir / "moved-away.db", "SELECT value FROM settings WHERE key = 'key199'"), "199");
}

// A table and its index that disagree pass SQLite's quick check; the store's check at start finds
// them and keeps the file aside, as it does for any damaged store.
TEST_F(StoreLossTest, a_store_whose_index_disagrees_with_its_table_is_kept_aside) {
    ASSERT_TRUE(execute(file(),
                        "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER);"
                        "INSERT INTO settings VALUES('best_marker_key', 500), ('music', 0);"));
    // Changes the key in the table's page only: the index still names the old key.
    std::string bytes = readFile(file());
    const size_t pageSize = (size_t(uint8_t(bytes[16])) << 8) | uint8_t(bytes[17]);
    const std::string root = pragma(file(), "SELECT rootpage FROM sqlite_schema WHERE name = 'settings'");
    const size_t tablePage = std::stoul(root);
    size_t at = bytes.find("best_marker_key", (tablePage - 1) * pageSize);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, tablePage * pageSize);
    bytes[at] = 'B';
    writeFile(file(), bytes);
    ASSERT_EQ(pragma(file(), "PRAGMA quick_check"), "ok") << "the damage a quick check misses";
    ASSERT_NE(pragma(file(), "PRAGMA integrity_check"), "ok");

    ::testing::internal::CaptureStderr();
    UserDefault* store = UserDefault::getInstance();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(said, "moved aside"), 1) << said;
    EXPECT_TRUE(readFile(m_dir / "settings.db.corrupt") == bytes) << "kept aside as it was";
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->getIntegerForKey("best_marker_key", -1), -1);
}

// A small file system that fills up during play: the store says it cannot keep changes, keeps
// trying, takes them once there is room, says so, and counts what is lost when the run ends full.
TEST_F(StoreLossTest, a_full_disk_is_told_and_the_sets_reach_the_file_once_there_is_room) {
    const fs::path disk = m_dir / "disk";
    fs::create_directories(disk);
    const fs::path said = m_dir / "said.txt";
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            _exit(77);
        if (!freopen(said.c_str(), "w", stderr)) _exit(78);
        UserDefault::setDataDir(disk.string());
        UserDefault* store = UserDefault::getInstance();
        if (!store->isPersistent() || !store->keepsChanges()) _exit(70);
        store->setIntegerForKey("first", 1);
        if (!store->flush()) _exit(71);
        int code = 0;
        fillDisk(disk / "filler");
        store->setIntegerAtLeastForKey("best", 9770);
        if (store->flush()) code |= 1;
        if (store->keepsChanges()) code |= 2;
        fs::remove(disk / "filler");
        if (!store->flush()) code |= 4;
        if (!store->keepsChanges()) code |= 8;
        fillDisk(disk / "filler");
        store->setIntegerAtLeastForKey("best", 9800);
        if (UserDefault::destroyInstance() != 1) code |= 16;
        fs::remove(disk / "filler");
        if (UserDefault::getInstance()->getIntegerForKey("best", 0) != 9770) code |= 32;
        UserDefault::destroyInstance();
        std::fflush(stderr);
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small disk here";
    const std::string lines = readFile(said);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1 a full disk flushed, 2 said to keep changes, 4/8 not taken once there "
           "was room, 16 the lost change not counted, 32 the saved record lost:\n"
        << lines;
    EXPECT_GE(linesWith(lines, "could not be written"), 1) << lines;
    EXPECT_EQ(linesWith(lines, "takes changes again"), 1) << lines;
    EXPECT_EQ(linesWith(lines, "could not be saved"), 1) << lines;
}
