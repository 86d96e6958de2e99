// `cmake --install` into a temporary prefix: the game, its asset store, the menu entry, the
// icon and the manual page land where the freedesktop and FHS conventions say, and the
// installed game runs headless on the assets installed beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "desktop/InstalledAssets.h"
#include "host/Options.h"
#include "desktop/Program.h"

namespace fs = std::filesystem;

namespace {

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new WorkDir();
        s_prefix = s_dir->path / "prefix";
        s_result = new ProgramResult(runProgram(
            {"cmake", "--install", QUORRIN_BINARY_DIR, "--prefix", s_prefix.string()}, {}, s_dir->path));
    }
    static void TearDownTestSuite() {
        delete s_result;
        delete s_dir;
    }
    void SetUp() override { ASSERT_EQ(s_result->status, 0) << s_result->out << s_result->err; }

    static WorkDir* s_dir;
    static fs::path s_prefix;
    static ProgramResult* s_result;
};

WorkDir* InstallTest::s_dir = nullptr;
fs::path InstallTest::s_prefix;
ProgramResult* InstallTest::s_result = nullptr;

}  // namespace

TEST_F(InstallTest, puts_every_file_where_the_desktop_finds_it) {
    EXPECT_TRUE(fs::is_regular_file(s_prefix / "bin/quorrin"));
    EXPECT_EQ(filesUnder(s_prefix / "share/quorrin/assets"), filesUnder(QUORRIN_ASSET_DIR));

    const std::string entry = readWhole(s_prefix / "share/applications/quorrin.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line : {"\nType=Application\n", "\nName=Quorrin\n", "\nExec=quorrin\n", "\nIcon=quorrin\n",
                             "\nTerminal=false\n", "\nCategories=Game;"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;

    const fs::path icon = s_prefix / "share/icons/hicolor/256x256/apps/quorrin.png";
    EXPECT_EQ(pngSize(icon), (std::pair<uint32_t, uint32_t>(256, 256)));

    const std::string manual = readWhole(s_prefix / "share/man/man6/quorrin.6");
    EXPECT_EQ(manual.rfind(".TH QUORRIN 6", 0), 0u);
    EXPECT_NE(manual.find("\\-\\-version"), std::string::npos);
}

TEST_F(InstallTest, installed_game_tells_its_version) {
    ProgramResult r = runProgram({(s_prefix / "bin/quorrin").string(), "--version"}, {}, s_dir->path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, host::versionText());
}

// With no $QUORRIN_ASSETS it plays from the prefix's own store: a picture taken away there is
// missed, although the build tree still has it.
TEST_F(InstallTest, installed_game_runs_headless_on_its_own_assets) {
    const fs::path script = s_dir->path / "play.txt";
    {
        std::ofstream out(script);
        out << "wait 5\ntap 360 870\nwait 2\nshot " << (s_dir->path / "title.png").string() << "\n";
    }
    const std::vector<std::string> args = {(s_prefix / "bin/quorrin").string(), "--headless", "--script",
                                           script.string(), "--data-dir", (s_dir->path / "data").string()};
    const std::vector<std::string> env = {"QUORRIN_ASSETS", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    ProgramResult whole = runProgram(args, env, s_dir->path);
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_EQ(whole.err.find("cannot load picture"), std::string::npos) << whole.err;
    EXPECT_EQ(pngSize(s_dir->path / "title.png"), (std::pair<uint32_t, uint32_t>(720, 1280)));

    // The prefix is shared with the other tests of the suite: the picture is put back after.
    const fs::path title = s_prefix / "share/quorrin/assets/gfx/Title.png", aside = s_dir->path / "Title.png";
    fs::rename(title, aside);
    ProgramResult missing = runProgram(args, env, s_dir->path);
    fs::rename(aside, title);
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.err.find("gfx/Title.png"), std::string::npos) << missing.out << missing.err;
}

TEST(InstalledAssets, found_only_beside_a_bin_folder) {
    WorkDir dir;
    fs::create_directories(dir.path / "usr/bin");
    fs::create_directories(dir.path / "usr/share/quorrin/assets");
    fs::create_directories(dir.path / "build");
    EXPECT_EQ(desktop::installedAssetsBeside((dir.path / "usr/bin/quorrin").string()),
              (dir.path / "usr/share/quorrin/assets").string());
    EXPECT_EQ(desktop::installedAssetsBeside((dir.path / "build/quorrin").string()), "");
    EXPECT_EQ(desktop::installedAssetsBeside((dir.path / "opt/bin/quorrin").string()), "") << "no store there";
    EXPECT_EQ(desktop::installedAssetsBeside(""), "");
}
