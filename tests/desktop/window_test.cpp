// The game in a real window on a virtual display (Xvfb), driven with xdotool: it starts, plays
// the title, goes to the background when its window is hidden and comes back, takes a click
// as a touch, and ends cleanly on SIGTERM. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "desktop/Program.h"

namespace fs = std::filesystem;

namespace {

bool onPath(const char* program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Waits until the file holds the text; false after the deadline.
bool waitFor(const fs::path& file, const std::string& text, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (readWhole(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_game > 0) {
            kill(m_game, SIGKILL);
            waitpid(m_game, nullptr, 0);
        }
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            waitpid(m_xvfb, nullptr, 0);
        }
    }
    // Starts Xvfb on a free display; returns ":N" or "".
    std::string startDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return "";
        m_xvfb = fork();
        if (m_xvfb == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        char c;
        while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        return number.empty() ? "" : ":" + number;
    }
    pid_t m_xvfb = -1, m_game = -1;
    WorkDir dir;
};

}  // namespace

TEST_F(WindowTest, plays_in_a_window_hides_restores_clicks_and_quits) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";
    std::string display = startDisplay();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const fs::path log = dir.path / "audio.log";
    m_game = startProgram({QUORRIN_EXECUTABLE, "--size", "540x960", "--audio-log", log.string()},
                          // The X11 and desktop-bus libraries keep one-time allocations that the
                          // leak checker reports as ours; the headless runs check the game's own.
                          {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                           "ASAN_OPTIONS=detect_leaks=0",
                           "QUORRIN_DATA_DIR=" + (dir.path / "data").string()},
                          dir.path, dir.path / "game.out", dir.path / "game.err");
    ASSERT_GT(m_game, 0);
    // The title's music starts 3.5 s into its animation: frames are running.
    ASSERT_TRUE(waitFor(log, " music sfx/TitleTheme.mp3", 30)) << readWhole(dir.path / "game.err");

    const std::string xdo = "DISPLAY=" + display + " xdotool ";
    std::string window = capture(xdo + "search --name Quorrin | head -1");
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(capture(xdo + "getwindowgeometry " + window + " | grep -o Geometry.*"), "Geometry: 540x960");

    std::system((xdo + "windowunmap " + window).c_str());
    EXPECT_TRUE(waitFor(log, "music-pause sfx/TitleTheme.mp3", 20)) << readWhole(log) << window;
    std::system((xdo + "windowmap " + window).c_str());
    EXPECT_TRUE(waitFor(log, "music-resume sfx/TitleTheme.mp3", 20)) << readWhole(log);

    // The play button of the title, at design point (360, 870): window pixel (270, 307).
    std::system((xdo + "mousemove --window " + window + " 270 307 click 1").c_str());
    EXPECT_TRUE(waitFor(log, "effect sfx/SelectSound.ogg", 20));

    kill(m_game, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(m_game, &status, 0), m_game);
    m_game = -1;
    ASSERT_TRUE(WIFEXITED(status)) << readWhole(dir.path / "game.err");
    EXPECT_EQ(WEXITSTATUS(status), 0) << readWhole(dir.path / "game.err");
}

// A picture cut to half its bytes, on each drawing path of the window: one line naming it, and
// the title plays on (its music starts) and the window ends on SIGTERM as usual. SDL_image's
// PNG reader, which the accelerated path once used, spun for ever on such a file.
TEST_F(WindowTest, a_damaged_picture_is_one_line_on_every_drawing_path) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    std::string display = startDisplay();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const fs::path assets = dir.path / "assets";
    fs::copy(QUORRIN_ASSET_DIR, assets, fs::copy_options::recursive);
    const fs::path cut = assets / "gfx" / "DotImageColor.png";
    fs::resize_file(cut, fs::file_size(cut) / 2);
    for (const char* renderer : {"gpu", "software"}) {
        SCOPED_TRACE(renderer);
        const fs::path log = dir.path / (std::string(renderer) + "-audio.log");
        const fs::path err = dir.path / (std::string(renderer) + ".err");
        m_game = startProgram({QUORRIN_EXECUTABLE, "--size", "360x640", "--audio-log", log.string()},
                              {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                               "ASAN_OPTIONS=detect_leaks=0", std::string("QUORRIN_RENDERER=") + renderer,
                               "QUORRIN_ASSETS=" + assets.string(),
                               "QUORRIN_DATA_DIR=" + (dir.path / "data").string()},
                              dir.path, dir.path / "game.out", err);
        ASSERT_GT(m_game, 0);
        EXPECT_TRUE(waitFor(log, " music sfx/TitleTheme.mp3", 30)) << readWhole(err).substr(0, 2000);
        kill(m_game, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200 && waitpid(m_game, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool ended = waitpid(m_game, &status, WNOHANG) != 0 || WIFEXITED(status);
        EXPECT_TRUE(ended) << "still running 10 s after SIGTERM";
        if (!ended) kill(m_game, SIGKILL), waitpid(m_game, &status, 0);
        m_game = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string said = readWhole(err);
        size_t lines = 0;
        for (size_t at = said.find("DotImageColor"); at != std::string::npos; at = said.find("DotImageColor", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << said.substr(0, 2000);
    }
}
