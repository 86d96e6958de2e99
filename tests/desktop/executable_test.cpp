// The built game on the command line: help, version, bad options, no display, headless scripts.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "host/Options.h"
#include "desktop/Program.h"
#include "platform/UserDefault.h"

namespace fs = std::filesystem;

namespace {

// Runs the built game as a child process for each check and judges it by what it leaves behind:
// exit status, captured output, pictures, sound logs and saved options. Every test gets its own
// temporary folder, which is the child's working directory as well as the home of its data, so
// scripts and logs can be named by bare file name. A test usually writes a script there, runs the
// game on it, then reads the results back before the fixture's end deletes the folder. Runs within
// one test share that folder, saved data included, unless the test clears it.
class ExecutableTest : public ::testing::Test {
protected:
    ProgramResult run(std::vector<std::string> args, std::vector<std::string> env = {}, double timeout = 0) {
        args.insert(args.begin(), QUORRIN_EXECUTABLE);
        // Added last, and the child applies the entries in order, so this folder wins over a
        // QUORRIN_DATA_DIR the caller passed.
        env.push_back("QUORRIN_DATA_DIR=" + (dir.path / "data").string());
        return runProgram(args, env, dir.path, timeout);
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir.path / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // child opens the file.
        std::ofstream(p) << text;
        return p;
    }
    WorkDir dir;
};

}  // namespace

TEST_F(ExecutableTest, help_and_version) {
    ProgramResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless --script FILE"), std::string::npos) << help.out;
    ProgramResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, host::versionText());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(version.out.rfind("quorrin 1.", 0), 0u) << version.out;
}

TEST_F(ExecutableTest, bad_options_exit_non_zero_naming_the_option) {
    struct Case { std::vector<std::string> args; const char* mentions; };
    // Each option is expected to be named in the error output; a lone --headless must name the
    // option it lacks, --script.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--size", "12x"}, "--size"},
        {{"--seed", "NaN"}, "--seed"},
        {{"--start", "nowhere"}, "--start"},
        {{"--headless"}, "--script"},
    };
    for (const Case& c : cases) {
        ProgramResult r = run(c.args);
        EXPECT_NE(r.status, 0) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

// A player's machine without a display: no DISPLAY, and no driver named, so that SDL falls back
// to a driver that shows nothing; or the X11 driver asked for by name. Either way the game says
// so in one line of its own and exits, instead of playing where nobody sees it.
TEST_F(ExecutableTest, a_window_without_a_display_explains_how_to_play) {
    // A name without '=' is removed from the child's environment, so the first case leaves SDL
    // with no driver chosen.
    const std::vector<std::string> environments[] = {
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"},
    };
    for (const auto& env : environments) {
        SCOPED_TRACE(env.back());
        ProgramResult r = run({}, env, 60);
        // A child killed at the time limit reports -1 and a normal end reports 0, so only a real
        // error exit passes.
        EXPECT_GT(r.status, 0) << "killed after a minute: it kept running";
        std::istringstream err(r.err);
        int ours = 0;
        for (std::string line; std::getline(err, line);) {
            if (line.rfind("quorrin:", 0) != 0) continue;  // the system's own libraries may add theirs
            ++ours;
            EXPECT_NE(line.find("no display"), std::string::npos) << line;
            EXPECT_NE(line.find("--headless --script"), std::string::npos) << line;
            EXPECT_NE(line.find("xvfb-run"), std::string::npos) << line;
        }
        EXPECT_EQ(ours, 1) << r.err;
    }
}

TEST_F(ExecutableTest, a_missing_script_or_a_bad_line_fails_with_the_place) {
    ProgramResult missing = run({"--headless", "--script", "nothing-here.txt"});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("nothing-here.txt"), std::string::npos) << missing.err;

    write("bad.txt", "frames 2\n# fine so far\njump 1 2\nshot never.png\n");
    ProgramResult bad = run({"--headless", "--script", "bad.txt"});
    EXPECT_NE(bad.status, 0);
    // Comment lines count too: jump stands third, after frames and the # line.
    EXPECT_NE(bad.err.find("bad.txt:3: unknown command 'jump'"), std::string::npos) << bad.err;
    // The shot comes after the bad line, so a picture here would mean the script had carried on
    // past the error.
    EXPECT_FALSE(fs::exists(dir.path / "never.png"));
}

TEST_F(ExecutableTest, a_headless_script_plays_shoots_and_logs_the_sound) {
    write("play.txt",
          "# the title screen, a touch, a picture\n"
          "wait 1\n"
          "tap 360 640\n"
          "frames 5\n"
          "shot title.png\n"
          "wait 3\n");
    ProgramResult r = run({"--headless", "--script", "play.txt", "--audio-log", "audio.log", "--seed", "7"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string png = readWhole(dir.path / "title.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    std::istringstream log(readWhole(dir.path / "audio.log"));
    // The two raw strings join into one pattern, the trailing | carrying the list of events on.
    // Group 1 is the time, group 3 an optional name with its leading space, group 4 an optional
    // volume.
    const std::regex shape(R"((\d+\.\d{3}) (preload-effect|preload-music|effect|music|music-stop|music-pause|)"
                           R"(music-resume|effects-stop|music-volume|effects-volume)( [A-Za-z][^ ]*)?( \d\.\d)?)");
    std::string line;
    int lines = 0;
    double last = 0;
    while (std::getline(log, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        double t = std::stod(m[1]);
        EXPECT_GE(t, last) << line;
        // The script waits 1 + 3 = 4 seconds; the remaining 0.2 leaves room for the five frames.
        EXPECT_LE(t, 4.2) << line;
        last = t;
        if (m[3].matched) {
            // Group 3 starts with a space, so a slash at index 4 means a three-letter top folder.
            EXPECT_EQ(m[3].str().find('/'), 4u) << "file relative to the asset root: " << line;
        }
        ++lines;
    }
    // An empty log would skip the loop and pass every check in it.
    EXPECT_GT(lines, 0);
}

TEST_F(ExecutableTest, the_same_seed_and_script_give_the_same_sound_log) {
    write("game.txt", "wait 0.5\ntap 360 640\nwait 2\ntap 360 500\nwait 6\n");
    std::string logs[2];
    for (int i = 0; i < 2; ++i) {
        // Data saved by the first run could change the second, so both start from an empty store.
        fs::remove_all(dir.path / "data");
        ProgramResult r = run({"--headless", "--script", "game.txt", "--audio-log", "a.log", "--seed", "11",
                               "--start", "classic"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        logs[i] = readWhole(dir.path / "a.log");
    }
    // Two empty logs would also compare equal.
    EXPECT_FALSE(logs[0].empty());
    EXPECT_EQ(logs[0], logs[1]);
}

// The exit popup's yes ends the game: the script stops there with success, nothing after it
// runs, and the options changed on the way are in the store for the next launch.
TEST_F(ExecutableTest, exit_popup_yes_ends_the_game_with_the_store_kept) {
    const fs::path after = dir.path / "after.png";
    const fs::path script = write("exit.txt",
                                  "wait 2.5\n"
                                  "tap 360 525\n"          // options
                                  "wait 0.5\n"
                                  "tap 327 654\n"          // the gestures row off
                                  "back\n"                 // closes the options
                                  "wait 0.5\n"
                                  "back\n"                 // the exit popup
                                  "wait 1.5\n"
                                  "tap 500 540\n"          // yes
                                  "wait 1\n"
                                  "shot " + after.string() + "\n");
    ProgramResult r = run({"--headless", "--script", script.string()}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(after)) << "the game ended before the shot";
    // Points this process's own store at the child's folder, and must come before getInstance
    // reads from it.
    stage::UserDefault::setDataDir((dir.path / "data").string());
    // The default is true, so false can come only from a value the child saved.
    EXPECT_FALSE(stage::UserDefault::getInstance()->getBoolForKey("sd_vantreolite_data_option_gesture", true));
    stage::UserDefault::destroyInstance();
}
