// The Debian package as a player's system takes it: the desktop entry and the AppStream entry
// pass their validators, the package built by cpack holds what `cmake --install` installs and
// names the libraries it needs, and the game unpacked from it runs headless on its own assets.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <sstream>

#include "desktop/Program.h"

namespace fs = std::filesystem;

namespace {

const fs::path kMetainfo = fs::path(QUORRIN_BINARY_DIR) / "com.brastovel.quorrin.metainfo.xml";

std::string outputOf(const ProgramResult& r) { return "status " + std::to_string(r.status) + "\n" + r.out + r.err; }

}  // namespace

TEST(PackageEntries, desktop_entry_is_valid) {
    WorkDir dir;
    ProgramResult r = runProgram({"desktop-file-validate", QUORRIN_SOURCE_DIR "/data/quorrin.desktop"}, {}, dir.path);
    EXPECT_EQ(r.status, 0) << outputOf(r);
    EXPECT_EQ(r.out + r.err, "") << "warnings count too";
}

TEST(PackageEntries, metainfo_is_valid) {
    WorkDir dir;
    ProgramResult r = runProgram({"appstreamcli", "validate", "--no-net", "--pedantic", kMetainfo.string()}, {}, dir.path);
    EXPECT_EQ(r.status, 0) << outputOf(r);
    EXPECT_EQ(r.out.find("W:"), std::string::npos) << r.out;
}

// The entry launches the installed menu entry and shows pictures the repository really has.
TEST(PackageEntries, metainfo_names_the_menu_entry_and_existing_screenshots) {
    const std::string xml = readWhole(kMetainfo);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">quorrin.desktop</launchable>"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(QUORRIN_SOURCE_DIR "/data/quorrin.desktop"));
    const std::regex image("<image[^>]*>[^<]*/(docs/shots/[^<]+)</image>");
    const std::string readme = readWhole(QUORRIN_SOURCE_DIR "/README.md");
    int shots = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator(); ++it, ++shots) {
        const fs::path shot = fs::path(QUORRIN_SOURCE_DIR) / (*it)[1].str();
        EXPECT_EQ(pngSize(shot), (std::pair<uint32_t, uint32_t>(720, 1280))) << shot;
        EXPECT_NE(readme.find("(" + (*it)[1].str() + ")"), std::string::npos) << "the README shows " << shot;
    }
    EXPECT_GT(shots, 0);
}

class PackageTest : public ::testing::Test {
protected:
    // One package, one unpacked tree and one `cmake --install` tree to compare it with.
    static void SetUpTestSuite() {
        s_dir = new WorkDir();
        s_root = s_dir->path / "root";
        s_installed = s_dir->path / "installed";
        const fs::path out = s_dir->path / "out";
        s_steps = new std::string();
        auto step = [](const std::vector<std::string>& args) {
            ProgramResult r = runProgram(args, {}, s_dir->path);
            if (r.status != 0) *s_steps += args[0] + ": " + outputOf(r);
            return r.status == 0;
        };
        if (!step({"cpack", "-G", "DEB", "--config", QUORRIN_BINARY_DIR "/CPackConfig.cmake", "-B", out.string()}))
            return;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().extension() == ".deb") s_package = entry.path();
        if (s_package.empty()) {
            *s_steps += "cpack wrote no .deb into " + out.string();
            return;
        }
        step({"dpkg-deb", "-x", s_package.string(), s_root.string()});
        step({"cmake", "--install", QUORRIN_BINARY_DIR, "--prefix", (s_installed / "usr").string()});
    }
    static void TearDownTestSuite() {
        delete s_steps;
        delete s_dir;
    }
    void SetUp() override { ASSERT_EQ(*s_steps, ""); }

    static std::string field(const std::string& name) {
        ProgramResult r = runProgram({"dpkg-deb", "-f", s_package.string(), name}, {}, s_dir->path);
        return r.status == 0 ? r.out : "";
    }

    static WorkDir* s_dir;
    static fs::path s_root, s_installed, s_package;
    static std::string* s_steps;                   // what went wrong while building the trees
};

WorkDir* PackageTest::s_dir = nullptr;
fs::path PackageTest::s_root, PackageTest::s_installed, PackageTest::s_package;
std::string* PackageTest::s_steps = nullptr;

TEST_F(PackageTest, holds_what_the_install_holds) {
    const std::set<std::string> packaged = filesUnder(s_root);
    EXPECT_EQ(packaged, filesUnder(s_installed));
    for (const char* file : {"usr/bin/quorrin", "usr/share/applications/quorrin.desktop",
                             "usr/share/icons/hicolor/256x256/apps/quorrin.png", "usr/share/man/man6/quorrin.6",
                             "usr/share/metainfo/com.brastovel.quorrin.metainfo.xml",
                             "usr/share/quorrin/assets/gfx/Title.png", "usr/share/quorrin/assets/fonts/Myriad Apple.ttf"})
        EXPECT_EQ(packaged.count(file), 1u) << file;
}

// Whether a Depends field names a package: "name", "name (>= v)" or "name | other" among its entries.
static bool declares(const std::string& depends, const std::string& package) {
    for (size_t at = depends.find(package); at != std::string::npos; at = depends.find(package, at + 1)) {
        const size_t end = at + package.size();
        const bool starts = at == 0 || depends[at - 1] == ' ';
        const bool ends = end == depends.size() || std::string(" ,\n").find(depends[end]) != std::string::npos;
        if (starts && ends) return true;
    }
    return false;
}

// Every shared library the packaged game loads comes from a package its Depends names (which
// ones depends on how SDL2_mixer and SDL2_image were linked).
TEST_F(PackageTest, declares_the_libraries_it_needs) {
    EXPECT_EQ(field("Package"), "quorrin\n");
    EXPECT_EQ(field("Section"), "games\n");
    const std::string depends = field("Depends");
    for (const char* library : {"libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsqlite3-0", "libstdc++6", "libc6"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    ProgramResult needed = runProgram({"readelf", "-d", (s_root / "usr/bin/quorrin").string()}, {}, s_dir->path);
    ASSERT_EQ(needed.status, 0) << outputOf(needed);
    const std::regex soname("\\(NEEDED\\)[^\\[]*\\[([^\\]]+)\\]");
    int sonames = 0;
    for (auto it = std::sregex_iterator(needed.out.begin(), needed.out.end(), soname); it != std::sregex_iterator();
         ++it, ++sonames) {
        ProgramResult owner = runProgram({"dpkg-query", "-S", "*/" + (*it)[1].str()}, {}, s_dir->path);
        ASSERT_EQ(owner.status, 0) << (*it)[1].str() << ": " << outputOf(owner);
        // "pkg[:arch][, pkg...]: /path" a line; any of the owners will do (libc6 and libc6-i386 hold a libm.so.6).
        bool declared = false;
        const std::regex owners("^([^:]+(:[^ ,:]+)?(, [^:,]+(:[^ ,:]+)?)*): ");
        std::istringstream lines(owner.out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, owners)) continue;
            std::istringstream names(m[1].str());
            for (std::string name; std::getline(names >> std::ws, name, ',');)
                declared = declared || declares(depends, name.substr(0, name.find(':')));
        }
        EXPECT_TRUE(declared) << (*it)[1].str() << " (" << owner.out << ") in " << depends;
    }
    EXPECT_GT(sonames, 0);
}

// Unpacked anywhere, with no $QUORRIN_ASSETS, the game plays from the store beside its bin/: a
// picture taken away there is missed, although the build tree still has it.
TEST_F(PackageTest, unpacked_game_runs_headless_on_its_own_assets) {
    const fs::path root = s_dir->path / "copy";
    fs::copy(s_root, root, fs::copy_options::recursive);
    const fs::path script = s_dir->path / "play.txt";
    const fs::path shot = s_dir->path / "title.png";
    {
        std::ofstream out(script);
        out << "wait 5\nshot " << shot.string() << "\n";
    }
    const std::vector<std::string> args = {(root / "usr/bin/quorrin").string(), "--headless", "--script", script.string(),
                                           "--data-dir", (s_dir->path / "data").string()};
    const std::vector<std::string> env = {"QUORRIN_ASSETS", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    ProgramResult r = runProgram(args, env, s_dir->path);
    ASSERT_EQ(r.status, 0) << outputOf(r);
    EXPECT_EQ(r.err.find("cannot load picture"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Asset folder"), std::string::npos) << r.out;
    EXPECT_EQ(pngSize(shot), (std::pair<uint32_t, uint32_t>(720, 1280)));

    fs::remove(root / "usr/share/quorrin/assets/gfx/Title.png");
    ProgramResult missing = runProgram(args, env, s_dir->path);
    EXPECT_EQ(missing.status, 0) << outputOf(missing);
    EXPECT_NE(missing.err.find("gfx/Title.png"), std::string::npos) << outputOf(missing);
}
