// The settings store: defaults, round trips, persistence, damaged files and unwritable folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

int countLines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        setenv("QUORRIN_DATA_DIR", m_dir.c_str(), 1);
        UserDefault::setDataDir("");
        UserDefault::destroyInstance();
    }
    void TearDown() override {
        UserDefault::setCommitListener({});
        UserDefault::destroyInstance();
        UserDefault::setDataDir("");
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }
    fs::path file() const { return m_dir / "settings.db"; }
    UserDefault* reopen() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    fs::path m_dir;
};

}  // namespace

TEST_F(StoreTest, fresh_store_gives_the_defaults_and_makes_the_file) {
    UserDefault* store = UserDefault::getInstance();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_EQ(store->getFilePath(), file().string());
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(store->getIntegerForKey("bestScore", 7), 7);
    EXPECT_EQ(store->getIntegerForKey("bestScore"), 0);
    EXPECT_TRUE(store->getBoolForKey("music", true));
    EXPECT_FALSE(store->getBoolForKey("music", false));
    EXPECT_FALSE(store->hasKey("music"));
}

TEST_F(StoreTest, data_folder_is_created_with_its_parents) {
    fs::path nested = m_dir / "a" / "b";
    UserDefault::setDataDir(nested.string());
    UserDefault* store = UserDefault::getInstance();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_TRUE(fs::exists(nested / "settings.db"));
}

TEST(StoreLocation, follows_the_environment_in_order) {
    struct Case { const char* dataDir; const char* xdg; const char* home; std::string expected; };
    const Case cases[] = {
        {"/d/x", "/xdg", "/home/u", "/d/x"},
        {nullptr, "/xdg", "/home/u", "/xdg/quorrin"},
        {"", "/xdg", "/home/u", "/xdg/quorrin"},
        {nullptr, "relative", "/home/u", "/home/u/.local/share/quorrin"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/quorrin"},
    };
    UserDefault::setDataDir("");
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value) setenv(name, value, 1); else unsetenv(name);
        };
        set("QUORRIN_DATA_DIR", c.dataDir);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(UserDefault::dataDir(), c.expected) << (c.dataDir ? c.dataDir : "(unset)");
    }
    UserDefault::setDataDir("/given");
    EXPECT_EQ(UserDefault::dataDir(), "/given");
    UserDefault::setDataDir("");
}

TEST_F(StoreTest, values_round_trip_and_survive_a_reopen) {
    struct Case { const char* key; int value; };
    // Keys that would break a statement built by splicing text.
    const Case cases[] = {
        {"highScore1", 1234}, {"min", INT_MIN}, {"max", INT_MAX}, {"zero", 0}, {"neg", -5},
        {"it's", 11}, {"x'); DROP TABLE settings; --", 12}, {"", 13}, {"Ünïcode ключ", 14},
    };
    UserDefault* store = UserDefault::getInstance();
    for (const Case& c : cases) store->setIntegerForKey(c.key, c.value);
    store->setBoolForKey("sfx", false);
    store->setBoolForKey("gesture", true);
    store->setIntegerForKey("highScore1", 99);   // overwrite
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            int expected = std::string(c.key) == "highScore1" ? 99 : c.value;
            EXPECT_EQ(store->getIntegerForKey(c.key, -1), expected) << c.key << " round " << round;
            EXPECT_TRUE(store->hasKey(c.key));
        }
        EXPECT_FALSE(store->getBoolForKey("sfx", true));
        EXPECT_TRUE(store->getBoolForKey("gesture", false));
        store = reopen();
        ASSERT_TRUE(store->isPersistent());
    }
}

TEST_F(StoreTest, a_returned_set_survives_sigkill) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefault* store = UserDefault::getInstance();
        store->setIntegerForKey("levelComplete", 17);
        store->setBoolForKey("music", false);
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("levelComplete", 0), 17);
    EXPECT_FALSE(store->getBoolForKey("music", true));
}

TEST_F(StoreTest, unreadable_files_are_moved_aside_and_play_goes_on) {
    std::string header("SQLite format 3\0", 16);
    const std::string contents[] = {
        "this is not a settings store\n",
        header + std::string(4000, '\x5a'),
    };
    for (const std::string& bytes : contents) {
        UserDefault::destroyInstance();
        fs::remove(file());
        fs::remove(m_dir / "settings.db.corrupt");
        writeFile(file(), bytes);
        ::testing::internal::CaptureStdout();
        UserDefault* store = UserDefault::getInstance();
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(countLines(out), 1) << out;
        EXPECT_NE(out.find("settings.db.corrupt"), std::string::npos) << out;
        EXPECT_EQ(readFile(m_dir / "settings.db.corrupt"), bytes);
        ASSERT_TRUE(store->isPersistent());
        EXPECT_EQ(store->getIntegerForKey("highScore1", 5), 5);
        store->setIntegerForKey("highScore1", 50);
        EXPECT_EQ(reopen()->getIntegerForKey("highScore1", 5), 50);
    }
}

TEST_F(StoreTest, a_store_of_another_shape_is_moved_aside) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(name TEXT, amount REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ::testing::internal::CaptureStdout();
    UserDefault* store = UserDefault::getInstance();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countLines(out), 1) << out;
    EXPECT_TRUE(fs::exists(m_dir / "settings.db.corrupt"));
    store->setIntegerForKey("a", 1);
    EXPECT_EQ(reopen()->getIntegerForKey("a", 0), 1);
}

TEST_F(StoreTest, a_second_damaged_file_keeps_the_first_one_set_aside) {
    writeFile(m_dir / "settings.db.corrupt", "first");
    writeFile(file(), "second, also broken");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(UserDefault::getInstance()->isPersistent());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(m_dir / "settings.db.corrupt"), "first");
    EXPECT_EQ(readFile(m_dir / "settings.db.corrupt.1"), "second, also broken");
}

TEST_F(StoreTest, a_folder_that_cannot_be_made_keeps_values_in_memory) {
    writeFile(m_dir / "plain-file", "x");
    UserDefault::setDataDir((m_dir / "plain-file" / "quorrin").string());
    ::testing::internal::CaptureStdout();
    UserDefault* store = UserDefault::getInstance();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countLines(out), 1) << out;
    EXPECT_FALSE(store->isPersistent());
    EXPECT_EQ(store->getIntegerForKey("k", 3), 3);
    store->setIntegerForKey("k", 30);
    store->setBoolForKey("b", true);
    EXPECT_EQ(store->getIntegerForKey("k", 3), 30);
    EXPECT_TRUE(store->getBoolForKey("b", false));
    // Kept for this run only.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(reopen()->getIntegerForKey("k", 3), 3);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(StoreTest, a_write_protected_folder_reads_what_is_there_and_keeps_new_values_in_memory) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    UserDefault::getInstance()->setIntegerForKey("highScore1", 77);
    UserDefault::destroyInstance();
    // Leave a plain rollback-journal file behind so that reading needs no new files.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    fs::permissions(file(), fs::perms::owner_read, fs::perm_options::replace);
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    ::testing::internal::CaptureStdout();
    UserDefault* store = UserDefault::getInstance();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countLines(out), 1) << out;
    EXPECT_FALSE(store->isPersistent());
    EXPECT_EQ(store->getIntegerForKey("highScore1", 0), 77);
    store->setIntegerForKey("highScore1", 78);
    EXPECT_EQ(store->getIntegerForKey("highScore1", 0), 78);
}

// The browser host copies the file to the page's storage when told: by then the change must be
// in the file for any other reader, and only changes that reached the file are told.
TEST_F(StoreTest, the_commit_listener_hears_each_write_once_it_is_in_the_file) {
    UserDefault* store = UserDefault::getInstance();
    std::vector<long long> seen;                   // the file's value of "k" at each call
    UserDefault::setCommitListener([&] {
        sqlite3* db = nullptr;
        long long value = -1;
        if (sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'k'", -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                value = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        seen.push_back(value);
    });
    store->setIntegerForKey("k", 5);
    store->setBoolForKey("b", true);
    store->setIntegerForKey("k", 6);
    EXPECT_EQ(seen, (std::vector<long long>{5, 5, 6}));
}

TEST_F(StoreTest, the_commit_listener_is_silent_while_values_live_in_memory) {
    writeFile(m_dir / "plain-file", "x");
    UserDefault::setDataDir((m_dir / "plain-file" / "quorrin").string());
    ::testing::internal::CaptureStdout();
    UserDefault* store = UserDefault::getInstance();
    ::testing::internal::GetCapturedStdout();
    int calls = 0;
    UserDefault::setCommitListener([&] { ++calls; });
    store->setIntegerForKey("k", 1);
    EXPECT_EQ(calls, 0);
}
