// A hostile machine: a settings file that is not a store or not a regular file, a data folder
// that cannot be written, a missing asset folder or one without assets, no audio device. Each
// time the game keeps running through the title into a game, says so in one clear console
// line, and loses nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "screens/AppEntry.h"

namespace fs = std::filesystem;

namespace {

std::string readWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeWhole(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Lines of the output that contain a word.
std::vector<std::string> linesWith(const std::string& text, const std::string& word) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(word) != std::string::npos) found.push_back(line);
    return found;
}

// From the title: Play, Classic, a few moves and a hard drop, the pause menu, continue.
const char* const kTitleToGame =
    "wait 1\n"
    "tap 360 870\n"      // play
    "wait 2\n"
    "tap 220 765\n"      // Classic
    "wait 6\n"
    "tap 610 250\n"      // drop
    "wait 2\n"
    "back\n"             // pause menu
    "wait 1\n"
    "back\n"
    "wait 1\n";

struct GameRun {
    int status = -1;          // exit status; -1 when killed; 77 when the set-up could not be made
    std::string out, err, audio;
};

enum class Folder { Writable, ReadOnly };

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-fault-XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        m_root = dir;
        m_data = m_root / "data";
        fs::create_directories(m_data);
        writeWhole(m_root / "script.txt", kTitleToGame);
    }
    void TearDown() override {
        chmod(m_data.c_str(), 0755);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Runs the built game headless on the script. A read-only folder is made read-only by its
    // permissions, or for root (whom permissions do not stop) by a read-only bind mount in a
    // mount namespace of the child's own.
    GameRun game(const std::vector<std::string>& extraArgs, const std::vector<std::string>& env, Folder folder) {
        GameRun run;
        const fs::path out = m_root / "out.txt", err = m_root / "err.txt", audio = m_root / "audio.log";
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            if (folder == Folder::ReadOnly) {
                if (geteuid() == 0) {
                    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        mount(m_data.c_str(), m_data.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                        mount(nullptr, m_data.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                        _exit(77);
                } else if (chmod(m_data.c_str(), 0555) != 0) {
                    _exit(77);
                }
            }
            for (const std::string& v : env) putenv(const_cast<char*>(v.c_str()));
            alarm(120);  // a game that hangs is killed (the alarm outlives exec)
            std::vector<std::string> args = {QUORRIN_EXECUTABLE, "--headless", "--script", (m_root / "script.txt").string(),
                                             "--data-dir", m_data.string(), "--seed", "7", "--audio-log", audio.string()};
            args.insert(args.end(), extraArgs.begin(), extraArgs.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        run.out = readWhole(out);
        run.err = readWhole(err);
        run.audio = readWhole(audio);
        return run;
    }

    // A store the game wrote: a best Classic score and the help already seen.
    void seedStore() {
        stage::UserDefault::setDataDir(m_data.string());
        stage::UserDefault* store = stage::UserDefault::getInstance();
        store->setIntegerForKey("sd_vantreolite_data_gameplay_classic", 4321);
        store->setBoolForKey("sd_vantreolite_data_help_firstshow", false);
        stage::UserDefault::destroyInstance();
        stage::UserDefault::setDataDir("");
    }

    static bool reachedAGame(const GameRun& run) { return run.audio.find("effect sfx/Ready.ogg") != std::string::npos; }

    fs::path m_root, m_data;
};

TEST_F(FaultTest, a_settings_file_that_is_not_a_store_is_kept_aside_and_play_goes_on) {
    std::mt19937 rng(5);
    std::string garbage(4096, '\0');
    for (char& c : garbage) c = char(rng());
    writeWhole(m_data / "settings.db", garbage);

    GameRun run = game({}, {}, Folder::Writable);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(reachedAGame(run)) << run.audio;
    EXPECT_EQ(linesWith(run.out + run.err, "settings.db").size(), 1u) << run.out << run.err;
    // Nothing lost: the old file is kept byte for byte, and the new store took the game's saves.
    EXPECT_EQ(readWhole(m_data / "settings.db.corrupt"), garbage);
    stage::UserDefault::setDataDir(m_data.string());
    stage::UserDefault* store = stage::UserDefault::getInstance();
    EXPECT_TRUE(store->isPersistent());
    EXPECT_FALSE(store->getBoolForKey("sd_vantreolite_data_help_firstshow", true));
    stage::UserDefault::destroyInstance();
    stage::UserDefault::setDataDir("");
}

// A pipe or a folder where a store file should be would hang the open (a pipe waits for a
// writer) or make no sense: one line, and play goes on with the defaults in memory.
TEST_F(FaultTest, a_settings_file_that_is_not_a_regular_file_is_refused_and_play_goes_on) {
    struct Case { const char* file; bool pipe; };
    const Case cases[] = {{"settings.db", true}, {"settings.db-wal", true}, {"settings.db", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(m_data);
        fs::create_directories(m_data);
        if (c.pipe) ASSERT_EQ(mkfifo((m_data / c.file).c_str(), 0644), 0);
        else fs::create_directories(m_data / c.file);
        GameRun run = game({}, {}, Folder::Writable);
        // The first game's help flag cannot be saved: the run says so at its end and fails.
        ASSERT_EQ(run.status, 1) << "(-1: it hung and was killed) " << run.out << run.err;
        EXPECT_TRUE(reachedAGame(run)) << run.audio;
        const std::vector<std::string> said = linesWith(run.out + run.err, "settings.db");
        ASSERT_EQ(said.size(), 2u) << run.out << run.err;
        EXPECT_NE(said[0].find("not a regular file"), std::string::npos) << said[0];
        EXPECT_NE(said[1].find("could not be saved"), std::string::npos) << said[1];
        struct stat st;
        ASSERT_EQ(stat((m_data / c.file).c_str(), &st), 0);
        EXPECT_EQ(c.pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true) << "left as it was";
    }
}

TEST_F(FaultTest, a_data_folder_that_cannot_be_written_keeps_its_values_and_play_goes_on) {
    seedStore();
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& entry : fs::directory_iterator(m_data))
        before.emplace_back(entry.path().filename().string(), readWhole(entry.path()));

    GameRun run = game({}, {}, Folder::ReadOnly);
    if (run.status == 77) GTEST_SKIP() << "cannot make a read-only folder here";
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(reachedAGame(run)) << run.audio;
    EXPECT_EQ(linesWith(run.out + run.err, "cannot be written").size(), 1u) << run.out << run.err;
    // The stored values were read: the help was not shown again (a help popup pauses the game,
    // and its close sound would be asked for); and the files are as they were.
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& entry : fs::directory_iterator(m_data))
        after.emplace_back(entry.path().filename().string(), readWhole(entry.path()));
    EXPECT_EQ(after, before);
    stage::UserDefault::setDataDir(m_data.string());
    stage::UserDefault* store = stage::UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("sd_vantreolite_data_gameplay_classic", 0), 4321);
    EXPECT_FALSE(store->getBoolForKey("sd_vantreolite_data_help_firstshow", true));
    stage::UserDefault::destroyInstance();
    stage::UserDefault::setDataDir("");
}

// Without pictures the buttons have no size, so the game is opened with --start; it must still
// run, and say once what is wrong instead of once per picture.
TEST_F(FaultTest, a_missing_asset_folder_is_reported_once_and_play_goes_on) {
    for (const char* assets : {"missing", "empty", "unrelated"}) {
        SCOPED_TRACE(assets);
        const fs::path dir = m_root / assets;
        if (std::string(assets) != "missing") fs::create_directories(dir);
        if (std::string(assets) == "unrelated") {
            // A folder of something else: notes and a folder of its own, no picture or sound.
            writeWhole(dir / "notes.txt", "shopping\n");
            fs::create_directories(dir / "docs");
        }
        std::string variable = "QUORRIN_ASSETS=" + dir.string();
        GameRun run = game({"--start", "classic"}, {variable}, Folder::Writable);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(reachedAGame(run)) << run.audio;
        std::vector<std::string> lines = linesWith(run.out + run.err, dir.string());
        EXPECT_EQ(lines.size(), 1u) << "console lines naming the asset folder:\n" << run.out << run.err;
    }
}

// In-process: the device cannot be opened; the audio log still records every request and the
// game plays from the title into a game.
TEST(NoAudioDevice, the_game_plays_without_sound_after_one_line) {
    char pattern[] = "/tmp/quorrin-noaudio-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    setenv("QUORRIN_DATA_DIR", dir, 1);
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(stage::AudioEngine::getInstance()->openDevice());
    appInit(720, 1280);
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) stage::Director::getInstance()->mainLoop(1.0f / 60);
    };
    auto tap = [&](stage::Vec2 p) {
        stage::GLView* view = stage::GLView::getInstance();
        stage::Vec2 px = view->designToFrame(p);
        intptr_t id = 1;
        float x = px.x, y = px.y;
        view->handleTouchesBegin(1, &id, &x, &y);
        frames(1);
        view->handleTouchesEnd(1, &id, &x, &y);
        frames(1);
    };
    frames(60);
    tap({360, 870});
    frames(120);
    tap({220, 765});
    frames(600);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(GamePlayLayer::gamePlayLayer, nullptr);
    EXPECT_EQ(linesWith(out, "audio device").size(), 1u) << out;
    int ready = 0;
    for (const auto& e : stage::AudioEngine::getInstance()->getLog())
        if (e.what == "effect" && e.file == "sfx/Ready.ogg") ++ready;
    EXPECT_EQ(ready, 1);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
