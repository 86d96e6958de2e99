// What the headless tools read and write: every failed write fails the run with one line
// naming the file, no output overwrites the settings store or the script, a script must be a
// regular file of sane size, and the autoplayer keeps out of the player's own progress.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "desktop/Program.h"
#include "platform/UserDefault.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Every file of a folder with a digest of its bytes.
std::map<std::string, size_t> contents(const fs::path& folder) {
    std::map<std::string, size_t> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files[entry.path().filename().string()] = std::hash<std::string>()(readWhole(entry.path()));
    return files;
}

class ToolFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = dir.path / "data";
        script = write("script.txt", "wait 1\nshot title.png\nwait 1\n");
        // A store that holds progress, closed cleanly.
        stage::UserDefault::setDataDir(data.string());
        stage::UserDefault::getInstance()->setIntegerForKey("sd_vantreolite_data_gameplay_classic", 4321);
        stage::UserDefault::destroyInstance();
        stage::UserDefault::setDataDir("");
        store = contents(data);
        ASSERT_TRUE(store.count("settings.db"));
    }
    ProgramResult run(std::vector<std::string> args, std::vector<std::string> env = {},
                      double timeout = 120) {
        args.insert(args.begin(), QUORRIN_EXECUTABLE);
        return runProgram(args, env, dir.path, timeout);
    }
    ProgramResult headless(std::vector<std::string> extra, const fs::path& scriptFile) {
        std::vector<std::string> args = {"--headless", "--script", scriptFile.string(), "--data-dir",
                                         data.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir.path / name;
        std::ofstream(p) << text;
        return p;
    }
    WorkDir dir;
    fs::path data, script;
    std::map<std::string, size_t> store;
};

}  // namespace

// Each of these ends the run with a non-zero status and one line that names the file, and
// leaves the store and the script as they were.
TEST_F(ToolFilesTest, refused_inputs_and_outputs_fail_with_one_line_naming_the_file) {
    fs::create_directories(dir.path / "folder");
    mkfifo((dir.path / "pipe").c_str(), 0644);
    { std::ofstream big(dir.path / "big.txt"); }
    fs::resize_file(dir.path / "big.txt", (65ull << 20));  // sparse: no disk needed
    fs::create_symlink(data / "settings.db", dir.path / "link.db");
    const std::string storeFile = (data / "settings.db").string();
    const fs::path shotStore = write("shot-store.txt", "wait 0.5\nshot " + storeFile + "\n");
    const fs::path shotLink = write("shot-link.txt", "wait 0.5\nshot link.db\n");
    const fs::path shotWal = write("shot-wal.txt", "wait 0.5\nshot " + storeFile + "-wal\n");
    const fs::path shotSelf = write("shot-self.txt", "shot shot-self.txt\n");
    const std::string shotSelfText = readWhole(shotSelf);

    struct Case {
        const char* what;
        std::vector<std::string> extra;
        fs::path script;
        std::string names;  // the file the line names
        const char* says;
        bool plays = false;  // the game starts (and may save) before the failure: the last case
    };
    const Case cases[] = {
        {"audio log over the store", {"--audio-log", storeFile}, script, storeFile, "settings store"},
        {"audio log over the store, another spelling",
         {"--audio-log", (data / ".." / "data" / "settings.db").string()},
         script,
         "settings.db",
         "settings store"},
        {"audio log over the store's journal",
         {"--audio-log", storeFile + "-shm"},
         script,
         "settings.db-shm",
         "settings store"},
        {"audio log over the store moved aside",
         {"--audio-log", storeFile + ".corrupt"},
         script,
         "settings.db.corrupt",
         "settings store"},
        {"audio log over the script", {"--audio-log", "script.txt"}, script, "script.txt", "the script"},
        {"shot over the store", {}, shotStore, storeFile, "settings store"},
        {"shot through a link to the store", {}, shotLink, "link.db", "settings store"},
        {"shot over the store's log", {}, shotWal, "settings.db-wal", "settings store"},
        {"shot over the script", {}, shotSelf, "shot-self.txt", "the script"},
        {"script that is a folder", {}, dir.path / "folder", "folder", "folder"},
        {"script that is a pipe", {}, dir.path / "pipe", "pipe", "not a regular file"},
        {"script that is a device", {}, "/dev/zero", "/dev/zero", "not a regular file"},
        {"script over 64 MB", {}, dir.path / "big.txt", "big.txt", "64 MB"},
        {"audio log on a full device",
         {"--audio-log", "/dev/full"},
         script,
         "/dev/full",
         "No space left",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.path / "title.png");
        ProgramResult r = headless(c.extra, c.script);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::vector<std::string> said = lines(r.err);
        ASSERT_EQ(said.size(), 1u) << r.err;
        EXPECT_NE(said[0].find(c.names), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
        if (!c.plays) {
            EXPECT_EQ(contents(data), store);
        }
        EXPECT_EQ(readWhole(shotSelf), shotSelfText);
        EXPECT_FALSE(fs::exists(dir.path / "title.png"));
    }
    EXPECT_EQ(readWhole(script), "wait 1\nshot title.png\nwait 1\n");
}

// The same outputs elsewhere are fine, and a shot replaces a file of that name as a whole.
TEST_F(ToolFilesTest, outputs_beside_the_store_are_written) {
    write("title.png", "an older picture");
    ProgramResult r = headless({"--audio-log", (data / "audio.log").string()}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = readWhole(dir.path / "title.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_NE(readWhole(data / "audio.log").find(" preload-effect sfx/"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".title.png."), std::string::npos)
            << "a temporary file stayed";
}

// A disk that fills up during a shot: the run fails naming the shot, and the file of that
// name is left as it was, with no part of the new picture beside it. The disk is a tmpfs of
// 64 KB in a mount namespace of the child's own (root only; skipped elsewhere).
TEST_F(ToolFilesTest, a_shot_that_does_not_fit_on_the_disk_fails_and_leaves_the_old_file) {
    const fs::path full = dir.path / "full", report = dir.path / "report.txt";
    fs::create_directories(full);
    write("full-shot.txt", "wait 0.5\nshot full/old.png\n");
    const std::string old(1000, 'o');
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        std::ofstream(full / "old.png") << old;
        ProgramResult r = runProgram(
            {QUORRIN_EXECUTABLE, "--headless", "--script", "full-shot.txt", "--data-dir", data.string()}, {},
            dir.path, 120);
        // What the full disk holds, written where the parent can read it.
        std::ofstream out(report);
        out << "status " << r.status << "\n";
        for (const auto& entry : fs::directory_iterator(full))
            out << "file " << entry.path().filename().string() << " "
                << (readWhole(entry.path()) == old ? "unchanged" : "changed") << "\n";
        out << r.err;
        out.close();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small disk here";
    const std::vector<std::string> said = lines(readWhole(report));
    ASSERT_EQ(said.size(), 3u) << readWhole(report);
    EXPECT_EQ(said[0], "status 1");
    EXPECT_EQ(said[1], "file old.png unchanged");
    EXPECT_NE(said[2].find("full/old.png"), std::string::npos) << said[2];
    EXPECT_NE(said[2].find("No space left"), std::string::npos) << said[2];
}

// The bot plays in a data folder of its own unless it is given one: the player's progress
// (here a home folder of the test's) stays untouched and the scratch folder goes afterwards.
TEST_F(ToolFilesTest, the_autoplayer_keeps_out_of_the_players_progress) {
    const fs::path home = dir.path / "home", tmp = dir.path / "tmp";
    fs::create_directories(home);
    fs::create_directories(tmp);
    ProgramResult r =
        run({"--headless", "--autoplay", "adventure:1:1", "--seed", "3", "--audio-log", "bot.log"},
            {"HOME=" + home.string(), "XDG_DATA_HOME", "QUORRIN_DATA_DIR", "TMPDIR=" + tmp.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> said = lines(r.out);
    ASSERT_EQ(said.size(), 1u) << r.out;
    EXPECT_EQ(said[0].rfind("won score ", 0), 0u) << said[0];
    EXPECT_TRUE(fs::is_empty(home)) << "the player's folder was written";
    EXPECT_TRUE(fs::is_empty(tmp)) << "the scratch data folder stayed";
    EXPECT_NE(readWhole(dir.path / "bot.log").find("effect sfx/Ready.ogg"), std::string::npos);
}

// With a data folder given, what the store says reaches standard error; the result line stays
// the only line on standard output.
TEST_F(ToolFilesTest, the_autoplayer_reports_store_problems_on_standard_error) {
    write("data/settings.db", std::string(4096, 'x'));
    ProgramResult r =
        run({"--headless", "--autoplay", "adventure:1:1", "--seed", "3", "--data-dir", data.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
    const std::vector<std::string> said = lines(r.err);
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& l) { return l.find("settings.db") != std::string::npos; }),
              1)
        << r.err;
    EXPECT_TRUE(fs::exists(data / "settings.db.corrupt"));
}
