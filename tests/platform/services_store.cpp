// The settings store: defaults, round trips, persistence, damaged files, unwritable folders,
// records that only grow, and other programs holding the file.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/UserDefault.h"
#include "support/StoreLock.h"

namespace fs = std::filesystem;
using stage::UserDefault;

namespace {

// Reads in binary so that damaged files can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The parent folder must exist, since a failed open is not reported.
// The stream closes on return, so the bytes are in place for the next reader.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Counts newline characters, so text after the last newline is not counted: "a\nb" gives 1.
int countLines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Gives each test its own data folder and no live store, so the first getInstance() in a test
// opens or creates settings.db there.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        setenv("QUORRIN_DATA_DIR", m_dir.c_str(), 1);
        // An explicit folder outranks the environment, so one left by an earlier test would hide
        // the variable set above. The old instance goes last, and the next one starts in the new
        // folder.
        UserDefault::setDataDir("");
        UserDefault::destroyInstance();
    }
    void TearDown() override {
        // The store is closed before its folder is deleted under it.
        UserDefault::destroyInstance();
        UserDefault::setDataDir("");
        std::error_code ec;
        // Some tests take write permission away from the folder; without it the files inside could
        // not be removed.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }
    fs::path file() const { return m_dir / "settings.db"; }
    // Simulates a restart. Pointers taken from getInstance() before this call must be replaced by
    // the returned one.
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
    // The same missing key is asked with two defaults. A default that was stored on the first read
    // would show up as 7 in the second, and hasKey below checks the same for the option.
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

// Works on paths alone and opens no store, so the folders named here need not exist.
TEST(StoreLocation, follows_the_environment_in_order) {
    struct Case { const char* dataDir; const char* xdg; const char* home; std::string expected; };
    // QUORRIN_DATA_DIR is used as it stands, while the other two get a suffix. An empty value
    // counts as unset, and a relative XDG_DATA_HOME is passed over in favour of HOME.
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
            // A null value has to go through unsetenv, because setenv needs a string.
            if (value) setenv(name, value, 1); else unsetenv(name);
        };
        set("QUORRIN_DATA_DIR", c.dataDir);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(UserDefault::dataDir(), c.expected) << (c.dataDir ? c.dataDir : "(unset)");
    }
    // A folder given in code wins over whatever the last case left in the environment; it is
    // cleared again so that later tests do not inherit it.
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
    // Round 0 reads from the instance that took the sets, round 1 from one that had to load them
    // from the file.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            int expected = std::string(c.key) == "highScore1" ? 99 : c.value;
            // The default of -1 is none of the stored values, so a lost key cannot pass as found.
            // The option checks below use the opposite of the stored value for the same reason.
            EXPECT_EQ(store->getIntegerForKey(c.key, -1), expected) << c.key << " round " << round;
            EXPECT_TRUE(store->hasKey(c.key));
        }
        EXPECT_FALSE(store->getBoolForKey("sfx", true));
        EXPECT_TRUE(store->getBoolForKey("gesture", false));
        store = reopen();
        ASSERT_TRUE(store->isPersistent());
    }
}

// The child writes, flushes and kills itself, then the parent opens the file. No instance exists
// at the fork, so each process opens its own SQLite connection; one must not be carried across a
// fork.
TEST_F(StoreTest, a_flushed_set_survives_sigkill) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefault* store = UserDefault::getInstance();
        store->setIntegerForKey("levelComplete", 17);
        store->setBoolForKey("music", false);
        // Exit codes 4 and 3 are normal exits, so a failed flush or a kill that did not work fails
        // the WIFSIGNALED check in the parent.
        if (!store->flush()) _exit(4);
        // SIGKILL runs no destructors or exit handlers, so nothing but the work done up to flush()
        // can have saved the values.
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
    // The explicit length of 16 keeps the terminating zero byte, which is part of SQLite's file
    // header. Without it the string would end after 15 characters.
    std::string header("SQLite format 3\0", 16);
    // The first content fails at the header already; the second has the right header string and
    // nonsense after it.
    const std::string contents[] = {
        "this is not a settings store\n",
        header + std::string(4000, '\x5a'),
    };
    for (const std::string& bytes : contents) {
        // Closes the store of the previous round before its file is removed. The set-aside file
        // goes too, because a second one would get another name and the checks below look for the
        // plain one.
        UserDefault::destroyInstance();
        fs::remove(file());
        fs::remove(m_dir / "settings.db.corrupt");
        writeFile(file(), bytes);
        ::testing::internal::CaptureStderr();
        UserDefault* store = UserDefault::getInstance();
        std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(out), 1) << out;
        EXPECT_NE(out.find("settings.db.corrupt"), std::string::npos) << out;
        // The damaged file must be kept byte for byte, so that its owner can still try to rescue
        // it.
        EXPECT_EQ(readFile(m_dir / "settings.db.corrupt"), bytes);
        ASSERT_TRUE(store->isPersistent());
        EXPECT_EQ(store->getIntegerForKey("highScore1", 5), 5);
        store->setIntegerForKey("highScore1", 50);
        EXPECT_EQ(reopen()->getIntegerForKey("highScore1", 5), 50);
    }
}

TEST_F(StoreTest, a_store_of_another_shape_is_moved_aside) {
    // Builds a sound SQLite file whose settings table lacks the key and value columns. Opening it
    // succeeds, so the store has to notice the wrong columns.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(name TEXT, amount REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ::testing::internal::CaptureStderr();
    UserDefault* store = UserDefault::getInstance();
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(out), 1) << out;
    EXPECT_TRUE(fs::exists(m_dir / "settings.db.corrupt"));
    store->setIntegerForKey("a", 1);
    EXPECT_EQ(reopen()->getIntegerForKey("a", 0), 1);
}

// The name settings.db.corrupt is taken already, so the new file gets the suffix .1 and the older
// one is left as it was.
TEST_F(StoreTest, a_second_damaged_file_keeps_the_first_one_set_aside) {
    writeFile(m_dir / "settings.db.corrupt", "first");
    writeFile(file(), "second, also broken");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(UserDefault::getInstance()->isPersistent());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(m_dir / "settings.db.corrupt"), "first");
    EXPECT_EQ(readFile(m_dir / "settings.db.corrupt.1"), "second, also broken");
}

TEST_F(StoreTest, a_folder_that_cannot_be_made_keeps_values_in_memory) {
    writeFile(m_dir / "plain-file", "x");
    // A regular file stands where a parent folder is needed, so creating the folder fails for the
    // super-user as well, which a permission bit would not achieve.
    UserDefault::setDataDir((m_dir / "plain-file" / "quorrin").string());
    ::testing::internal::CaptureStderr();
    UserDefault* store = UserDefault::getInstance();
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(out), 1) << out;
    EXPECT_FALSE(store->isPersistent());
    EXPECT_EQ(store->getIntegerForKey("k", 3), 3);
    store->setIntegerForKey("k", 30);
    store->setBoolForKey("b", true);
    EXPECT_EQ(store->getIntegerForKey("k", 3), 30);
    EXPECT_TRUE(store->getBoolForKey("b", false));
    // Kept for this run only.
    ::testing::internal::CaptureStderr();
    // The folder still cannot be made, so this start complains again; the capture keeps that line
    // out of the test output. The value 30 is gone and the default returns.
    EXPECT_EQ(reopen()->getIntegerForKey("k", 3), 3);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(StoreTest, a_write_protected_folder_reads_what_is_there_and_keeps_new_values_in_memory) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    UserDefault::getInstance()->setIntegerForKey("highScore1", 77);
    UserDefault::destroyInstance();
    // Leave a plain rollback-journal file behind so that reading needs no new files.
    sqlite3* db = nullptr;
    // The change of journal mode is recorded in the file itself, so it still holds when the store
    // opens the file later.
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    fs::permissions(file(), fs::perms::owner_read, fs::perm_options::replace);
    // Execute permission is needed to reach the file by name; without write permission no journal
    // can be created beside it.
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    ::testing::internal::CaptureStderr();
    UserDefault* store = UserDefault::getInstance();
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(out), 1) << out;
    EXPECT_FALSE(store->isPersistent());
    EXPECT_EQ(store->getIntegerForKey("highScore1", 0), 77);
    // The new value must hide the 77 from the file for the rest of this run.
    store->setIntegerForKey("highScore1", 78);
    EXPECT_EQ(store->getIntegerForKey("highScore1", 0), 78);
}

// ---- records, the writer and other programs ------------------------------------------------

namespace {

// Every integer row of the file, read with SQLite itself.
std::map<std::string, long long> fileValues(const fs::path& path) {
    std::map<std::string, long long> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings WHERE typeof(value) = 'integer'", -1, &all,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(all) == SQLITE_ROW)
                values[reinterpret_cast<const char*>(sqlite3_column_text(all, 0))] = sqlite3_column_int64(all, 1);
        sqlite3_finalize(all);
    }
    // SQLite wants the handle closed even when opening failed, and finalizing a null statement is
    // harmless.
    sqlite3_close(db);
    return values;
}

// Runs one or more statements as another program would. It waits up to two seconds for a lock, as
// the store may be writing at that moment, and returns false on the first statement that fails.
bool execute(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    if (ok) sqlite3_busy_timeout(db, 2000);
    if (ok) ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

// The game's store is open when another connection writes; what the store then does to the file.
TEST_F(StoreTest, records_set_at_least_never_lower_the_file_and_plain_sets_replace_it) {
    // The field theirs is an SQL literal put into the statement as it stands, hence the inner
    // quotes around text; null means that no row is written beforehand.
    struct Case { const char* name; const char* theirs; bool atLeast; int ours; long long expected; };
    // With 9845 in the file, a record of 9770 leaves 9845 and one of 9900 replaces it. SQLite
    // orders text above numbers, so a bare maximum would keep 'lots' where 5 is expected. Plain
    // sets win in both directions.
    const Case cases[] = {
        {"lower record", "9845", true, 9770, 9845},
        {"higher record", "9845", true, 9900, 9900},
        {"record not in the file", nullptr, true, 12, 12},
        {"record held as text", "'lots'", true, 5, 5},
        {"negative record", "-2000000000", true, 0, 0},
        {"option", "0", false, 1, 1},
        {"option lowered", "1", false, 0, 0},
    };
    // The store is opened first because it creates the table that the inserts below write to.
    // Those inserts then change the file behind its back, so the comparison cannot rest on values
    // loaded at the start.
    UserDefault* store = UserDefault::getInstance();
    for (const Case& c : cases) {
        if (c.theirs) {
            ASSERT_TRUE(execute(file(), std::string("INSERT OR REPLACE INTO settings VALUES('") + c.name + "', " +
                                            c.theirs + ")"));
        }
        if (c.atLeast) store->setIntegerAtLeastForKey(c.name, c.ours);
        else store->setIntegerForKey(c.name, c.ours);
    }
    ASSERT_TRUE(store->flush());
    const auto values = fileValues(file());
    for (const Case& c : cases) {
        ASSERT_TRUE(values.count(c.name)) << c.name;
        EXPECT_EQ(values.at(c.name), c.expected) << c.name;
    }
}

// Another program holds the write lock: sets return, read back at once, wait in order, and reach
// the file once the lock is gone; one console line says why they wait.
TEST_F(StoreTest, a_store_locked_by_another_program_takes_the_sets_once_it_is_free) {
    // Atomic, so the count stays right if the listener runs on another thread than the test.
    std::atomic<int> commits{0};
    UserDefault::setCommitListener([&] { ++commits; });
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("before", 1);
    ASSERT_TRUE(store->flush());
    // Forgets the commit of "before", so that the ten sets made under the lock are counted alone.
    commits = 0;

    ::testing::internal::CaptureStderr();
    {
        // BEGIN IMMEDIATE takes the write lock but still lets others read, which fileValues()
        // relies on below. The insert is not committed and must be gone once the lock is released
        // at the end of the block.
        StoreLock other(file().string(), "BEGIN IMMEDIATE; INSERT INTO settings VALUES('theirs', 1)");
        ASSERT_TRUE(other.held());
        for (int i = 1; i <= 5; ++i) {
            store->setIntegerAtLeastForKey("best", i * 100);
            store->setBoolForKey("music", i % 2 == 0);
            EXPECT_EQ(store->getIntegerForKey("best", 0), i * 100);
        }
        // The last round has i = 5, and 5 % 2 == 0 is false.
        EXPECT_FALSE(store->getBoolForKey("music", true));
        EXPECT_FALSE(store->flush()) << "a flush gives up while the file stays locked";
        EXPECT_EQ(commits, 0);
        EXPECT_EQ(fileValues(file()).count("best"), 0u);
    }
    EXPECT_TRUE(store->flush());
    std::string out = ::testing::internal::GetCapturedStderr();
    UserDefault::setCommitListener(nullptr);
    // Five rounds with two sets each: every set is reported, including those later replaced by a
    // newer value for the same key.
    EXPECT_EQ(commits, 10);
    EXPECT_EQ(countLines(out), 1) << out;
    EXPECT_NE(out.find("in use by another program"), std::string::npos) << out;
    const auto values = fileValues(file());
    EXPECT_EQ(values.at("best"), 500);
    // False is stored as the integer 0. The rounds alternate between false and true, so a wrong
    // order could leave 1 here.
    EXPECT_EQ(values.at("music"), 0);
    EXPECT_EQ(values.count("theirs"), 0u);
}

// A file that refuses writes for another reason than a lock: one line, the sets kept in order
// and tried again until the file takes them.
TEST_F(StoreTest, a_failing_file_is_reported_once_and_tried_again_until_it_takes_the_sets) {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("before", 1);
    ASSERT_TRUE(store->flush());
    // The trigger makes each insert fail with an error of its own, while the file stays readable
    // and unlocked. It sits in the file, so it also binds the store's open connection.
    ASSERT_TRUE(execute(file(), "CREATE TRIGGER refuse BEFORE INSERT ON settings BEGIN "
                                "SELECT RAISE(ABORT, 'refused'); END"));
    ::testing::internal::CaptureStderr();
    for (int i = 1; i <= 3; ++i) store->setIntegerForKey(("k" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(store->getIntegerForKey("k3", 0), 3);
    EXPECT_FALSE(store->flush());
    // Separates a store whose sets are still waiting from one that has caught up; it turns true
    // again after the flush below.
    EXPECT_FALSE(store->keepsChanges());
    ASSERT_TRUE(execute(file(), "DROP TRIGGER refuse"));
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(store->keepsChanges());
    std::string out = ::testing::internal::GetCapturedStderr();
    // Three refused sets and their retries give one line for the failure and one for the recovery.
    EXPECT_EQ(countLines(out), 2) << out;
    EXPECT_NE(out.find("could not be written"), std::string::npos) << out;
    EXPECT_NE(out.find("takes changes again"), std::string::npos) << out;
    const auto values = fileValues(file());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(values.at("k" + std::to_string(i)), i);
}

// Each call of the listener comes after its set is in the file.
TEST_F(StoreTest, the_commit_listener_hears_each_set_once_it_is_in_the_file) {
    // Holds the number of rows seen in the file at each call. Four sets written together would
    // give 4 at the first call, so 1, 2, 3, 4 shows one commit per set, with the listener called
    // before the next.
    std::vector<size_t> rows;
    const fs::path path = file();
    UserDefault::setCommitListener([&] { rows.push_back(fileValues(path).size()); });
    UserDefault* store = UserDefault::getInstance();
    for (int n = 1; n <= 4; ++n) store->setIntegerForKey(("k" + std::to_string(n)).c_str(), n);
    EXPECT_TRUE(store->flush());
    // The listener refers to local variables, so it has to be removed before they go out of scope.
    // The flush before it makes sure that the four calls are done.
    UserDefault::setCommitListener(nullptr);
    EXPECT_EQ(rows, (std::vector<size_t>{1, 2, 3, 4}));
}

// The whole file locked by another program at start-up is said to be in use, not unwritable.
TEST_F(StoreTest, a_store_held_exclusively_by_another_program_is_reported_in_use) {
    struct Case { const char* how; const char* sql; };
    // In exclusive locking mode SQLite takes its locks on first use and then keeps them, so the
    // insert is what locks the file. With a rollback journal, BEGIN EXCLUSIVE shuts out readers as
    // well.
    const Case cases[] = {
        {"exclusive locking in WAL mode",
         "PRAGMA journal_mode=WAL; PRAGMA locking_mode=EXCLUSIVE; INSERT INTO settings VALUES('x', 1)"},
        {"exclusive transaction with a rollback journal", "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE"},
    };
    for (const Case& c : cases) {
        UserDefault::destroyInstance();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Opening the store once creates a valid file with its table. It is closed again so that
        // the other connection can change the journal mode and take its lock.
        ASSERT_TRUE(UserDefault::getInstance()->isPersistent());
        UserDefault::destroyInstance();
        StoreLock other(file().string(), c.sql);
        ASSERT_TRUE(other.held()) << c.how;
        ::testing::internal::CaptureStderr();
        UserDefault* store = UserDefault::getInstance();
        std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(out), 1) << c.how << ": " << out;
        EXPECT_NE(out.find("in use by another program"), std::string::npos) << c.how << ": " << out;
        // The two messages must not be mixed up: a busy file may be free at the next start, an
        // unwritable one needs its permissions changed.
        EXPECT_EQ(out.find("cannot be written"), std::string::npos) << c.how << ": " << out;
        EXPECT_FALSE(store->isPersistent());
        store->setIntegerForKey("k", 4);
        EXPECT_EQ(store->getIntegerForKey("k", 0), 4);
    }
}

// A store the game left (WAL mode, only settings.db) in a folder that cannot be written, or on a
// read-only file system: what it holds is read, and the line says changes will not be kept.
TEST_F(StoreTest, a_store_in_a_read_only_place_is_read) {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("highScore1", 77);
    store->setBoolForKey("music", false);
    UserDefault::destroyInstance();
    ASSERT_TRUE(fs::exists(file()));
    // Closing the last connection folds the log into settings.db and removes both side files. The
    // test checks this because the single file must hold both values.
    ASSERT_FALSE(fs::exists(m_dir / "settings.db-wal"));
    ASSERT_FALSE(fs::exists(m_dir / "settings.db-shm"));
    // Lies beside the data folder, because the child cannot create files inside it.
    const fs::path out = fs::path(m_dir.string() + "-out.txt");

    // Empties the output buffers before the fork, or text waiting in them could be printed by both
    // processes.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // For the super-user, whom permissions do not stop, a read-only bind mount in a mount
        // namespace of the child's own; for anyone else, a folder without write permission.
        if (geteuid() == 0) {
            // The private flag keeps the child's mounts from spreading to the rest of the system.
            // The folder is bound first and then remounted, since the read-only flag has no effect
            // on the first bind call.
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(m_dir.c_str(), m_dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, m_dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                _exit(77);
        } else if (chmod(m_dir.c_str(), 0555) != 0) {
            _exit(77);
        }
        // Redirected before the store opens, because its message is written during getInstance().
        if (!freopen(out.c_str(), "w", stderr)) _exit(78);
        UserDefault* readOnly = UserDefault::getInstance();
        // Each failed check sets its own bit, so 5 means that 1 and 4 both failed. The sum stays
        // at 15 or below and cannot be mistaken for the setup codes 77 and 78.
        int code = 0;
        if (readOnly->isPersistent()) code |= 1;
        if (readOnly->getIntegerForKey("highScore1", 0) != 77) code |= 2;
        if (readOnly->getBoolForKey("music", true)) code |= 4;
        readOnly->setIntegerForKey("highScore1", 78);
        if (readOnly->getIntegerForKey("highScore1", 0) != 78) code |= 8;
        // _exit does not flush stdio buffers, and the parent reads this text from the file.
        fflush(stderr);
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child's chmod changed the real folder, so write permission is given back before the
    // parent opens the store file and TearDown deletes it.
    chmod(m_dir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot make a read-only folder here";
    const std::string said = readFile(out);
    fs::remove(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 kept as if writable, 2 score not read, 4 option not read, "
                                         "8 a set not seen: " << said;
    EXPECT_EQ(countLines(said), 1) << said;
    EXPECT_NE(said.find("changes will not be kept"), std::string::npos) << said;
    // The child's 78 lived in its memory alone; the file must still hold the old score.
    EXPECT_EQ(fileValues(file()).at("highScore1"), 77);
}
