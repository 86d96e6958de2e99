// Progress survives being killed: a child process saves scores, Adventure progress and options
// through the game's own store wrapper, tells the parent after every save, and after every
// eighth save waits for the store's file to catch up and tells the parent that too. The parent
// kills it with SIGKILL at a random moment, a hundred times over the same store. After every
// kill the store opens as a store and holds exactly the values of the first k saves, in order,
// for a k no smaller than the saves the child saw committed and no larger than the saves it
// made plus the one under way; and no value that was never written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/UserDefault.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "support/DataDirTest.h"

namespace {

using Store = std::map<std::string, long long>;

const char* const kOptionKeys[] = {"sd_vantreolite_data_option_music", "sd_vantreolite_data_option_sfx",
                                   "sd_vantreolite_data_option_gesture", "sd_vantreolite_data_option_rotate",
                                   "sd_vantreolite_data_option_forecast", "sd_vantreolite_data_help_firstshow"};

// One save of the sequence. Scores carry the round and step in their value, so a value that was
// never written cannot pass for one that was.
struct Save {
    enum Kind { ClassicBest, ChallengeBest, LevelScore, LevelStar, LevelComplete, Option } kind;
    int world = 0, level = 0;
    int value = 0;
    int option = 0;
};

std::vector<Save> sequenceFor(int round, int length) {
    std::mt19937 rng(1000u + unsigned(round));
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    std::vector<Save> saves;
    for (int i = 0; i < length; ++i) {
        Save s;
        s.kind = Save::Kind(pick(0, 5));
        s.world = pick(1, 3);
        s.level = pick(1, 20);
        s.option = pick(0, 5);
        switch (s.kind) {
        case Save::LevelStar: s.value = pick(0, 3); break;
        case Save::LevelComplete: s.value = pick(1, 20); break;
        case Save::Option: s.value = pick(0, 1); break;
        default: s.value = round * 100000 + i + 1; break;
        }
        saves.push_back(s);
    }
    return saves;
}

std::string adventureKey(const char* prefix, int world, int level = 0) {
    std::string key = std::string("sd_vantreolite_data_gameplay_adventure_") + prefix + std::to_string(world);
    if (level) key += std::to_string(level);
    return key;
}

// A record that only grows.
void raise(Store& store, const std::string& key, long long value) {
    auto found = store.find(key);
    if (found == store.end() || found->second < value) store[key] = value;
}

// What the save does to the store, as the game's rules say (records only rise).
void apply(const Save& s, Store& store) {
    switch (s.kind) {
    case Save::ClassicBest: raise(store, "sd_vantreolite_data_gameplay_classic", s.value); break;
    case Save::ChallengeBest: raise(store, "sd_vantreolite_data_gameplay_challenge", s.value); break;
    case Save::LevelScore: raise(store, adventureKey("levelscore", s.world, s.level), s.value); break;
    case Save::LevelStar: {
        std::string key = adventureKey("levelstar", s.world, s.level);
        long long old = store.count(key) ? store[key] : 0;
        if (s.value > old) store[key] = s.value;
        break;
    }
    case Save::LevelComplete: {
        std::string key = adventureKey("levelcomplete", s.world);
        long long old = store.count(key) ? store[key] : 0;
        if (s.value > old) store[key] = s.value;
        break;
    }
    case Save::Option: store[kOptionKeys[s.option]] = s.value; break;
    }
}

// The same save through the game's own code.
void perform(const Save& s) {
    LevelSelect* state = LevelSelect::getInstance();
    switch (s.kind) {
    case Save::ClassicBest: state->m_mode = 1; state->saveHighScore(s.value, 0); break;
    case Save::ChallengeBest: state->m_mode = 2; state->saveHighScore(s.value, 0); break;
    case Save::LevelScore:
    case Save::LevelStar:
    case Save::LevelComplete:
        state->m_mode = 3;
        state->m_world = s.world;
        state->m_level = s.level;
        if (s.kind == Save::LevelScore) state->saveHighScore(s.value, 0);
        else if (s.kind == Save::LevelStar) state->saveLevelStar(s.value);
        else state->saveLevelComplete(s.value);
        break;
    case Save::Option: FileOperation::getInstance()->saveBool(kOptionKeys[s.option], s.value != 0); break;
    }
}

// Every row of the file, read with SQLite itself rather than through the store under test.
bool readAll(const std::string& path, Store& out, std::string& error) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* all = nullptr;
    if (ok) ok = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &all, nullptr) == SQLITE_OK;
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(all)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(all, 0);
        if (!key || sqlite3_column_type(all, 1) != SQLITE_INTEGER) {
            error = "a row that is not a key and a whole number";
            ok = false;
            break;
        }
        out[reinterpret_cast<const char*>(key)] = sqlite3_column_int64(all, 1);
    }
    if (ok && rc != SQLITE_DONE) ok = false;
    if (!ok && error.empty()) error = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_finalize(all);
    sqlite3_close(db);
    return ok;
}

std::string show(const Store& s) {
    std::string text;
    for (const auto& [k, v] : s) text += "  " + k + " = " + std::to_string(v) + "\n";
    return text;
}

class KillTest : public DataDirTest {};

constexpr int kRounds = 100;
constexpr int kSequenceLength = 4000;
constexpr int kFlushEvery = 8;

// What the child tells the parent: save i was made (i), or every save through i is committed
// (-1 - i).
int32_t made(int i) { return i; }
int32_t committedThrough(int i) { return -1 - i; }

TEST_F(KillTest, a_hundred_kills_while_saving_lose_nothing_that_was_saved_and_invent_nothing) {
    std::mt19937 rng(20240);
    Store model;                                   // what the store held before the round
    long totalMade = 0, totalCommitted = 0;
    int killedMidSequence = 0;
    for (int round = 1; round <= kRounds; ++round) {
        const std::vector<Save> saves = sequenceFor(round, kSequenceLength);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            auto tell = [&](int32_t word) {
                if (write(fds[1], &word, sizeof word) != sizeof word) _exit(3);
            };
            for (int i = 0; i < kSequenceLength; ++i) {
                perform(saves[size_t(i)]);
                tell(made(i));
                if (i % kFlushEvery == kFlushEvery - 1) {
                    if (!stage::UserDefault::getInstance()->flush()) _exit(4);
                    tell(committedThrough(i));
                }
            }
            _exit(0);
        }
        close(fds[1]);
        // Let the child get a random number of saves done, then wait a random moment more.
        const int wanted = std::uniform_int_distribution<int>(0, 300)(rng);
        int madeCount = 0, committedCount = 0;
        int32_t word;
        auto take = [&] {
            if (word >= 0) {
                EXPECT_EQ(word, madeCount);
                madeCount = word + 1;
            } else {
                EXPECT_EQ(-1 - word, madeCount - 1);
                committedCount = -word;
            }
        };
        while (madeCount < wanted && read(fds[0], &word, sizeof word) == sizeof word) take();
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 3000)(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        while (read(fds[0], &word, sizeof word) == sizeof word) take();
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "round " << round << ": the child failed by itself, status " << status;
        if (WIFSIGNALED(status)) ++killedMidSequence;
        totalMade += madeCount;
        totalCommitted += committedCount;

        // The store opens as a store: nothing moved aside, nothing kept only in memory.
        stage::UserDefault::setDataDir(m_dataDir);
        stage::UserDefault* store = stage::UserDefault::getInstance();
        EXPECT_TRUE(store->isPersistent()) << "round " << round;
        (void)store->getIntegerForKey("sd_vantreolite_data_gameplay_classic", 0);
        stage::UserDefault::destroyInstance();
        stage::UserDefault::setDataDir("");
        for (const auto& entry : std::filesystem::directory_iterator(m_dataDir))
            ASSERT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos)
                << "round " << round << ": the store was moved aside";

        Store actual;
        std::string error;
        if (!std::filesystem::exists(m_dataDir + "/settings.db")) {
            ASSERT_TRUE(model.empty() && committedCount == 0) << "round " << round << ": the store vanished";
        } else {
            ASSERT_TRUE(readAll(m_dataDir + "/settings.db", actual, error)) << "round " << round << ": " << error;
        }

        // The first k saves in order: every committed one, at most one more than were made.
        Store expected = model;
        for (int i = 0; i < committedCount; ++i) apply(saves[size_t(i)], expected);
        const int most = std::min(madeCount + 1, kSequenceLength);
        int k = committedCount;
        while (actual != expected && k < most) apply(saves[size_t(k++)], expected);
        ASSERT_TRUE(actual == expected)
            << "round " << round << ": " << committedCount << " saves committed, " << madeCount
            << " made\nstore holds:\n" << show(actual) << "after the committed saves it would hold:\n" << show(expected);
        model = actual;
    }
    std::printf("kill rounds: %d (%d killed mid-sequence), %ld saves made, %ld seen committed, %zu keys at the end\n",
                kRounds, killedMidSequence, totalMade, totalCommitted, model.size());
    EXPECT_EQ(killedMidSequence, kRounds);
}

}  // namespace
