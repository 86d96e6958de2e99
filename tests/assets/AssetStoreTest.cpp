// The asset store against the game: every picture, sound and font the game's code names must be in
// the built store, in the format its extension says; every file of the generator's list must have been
// written; and the sheets must be large enough for the rectangles the game cuts from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- the generator's list ----

#define QUORRIN_PICTURE(name, ...) name,
#define QUORRIN_SOUND(name, ...) name,
#define QUORRIN_FILE(name, ...) name,
const char* const kStoreNames[] = {
#include "../../tools/assetgen/AssetList.h"
};
#undef QUORRIN_PICTURE
#undef QUORRIN_SOUND
#undef QUORRIN_FILE

const char* const kExtensions[] = {".png", ".jpg", ".ogg", ".wav", ".mp3", ".ttf"};

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool startsWith(const std::vector<uint8_t>& b, size_t at, const std::string& magic) {
    if (b.size() < at + magic.size()) return false;
    for (size_t i = 0; i < magic.size(); ++i)
        if (b[at + i] != (uint8_t)magic[i]) return false;
    return true;
}

// Empty when the bytes are in the format the name's extension says, else what is wrong.
std::string formatProblem(const std::string& name, const std::vector<uint8_t>& b) {
    if (b.empty()) return "empty or missing";
    if (endsWith(name, ".png")) return startsWith(b, 0, "\x89PNG\r\n\x1a\n") ? "" : "not a PNG";
    if (endsWith(name, ".jpg")) return b.size() > 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff ? "" : "not a JPEG";
    if (endsWith(name, ".ogg"))
        return startsWith(b, 0, "OggS") && startsWith(b, 28, "\x01vorbis") ? "" : "not Ogg Vorbis";
    if (endsWith(name, ".wav")) return startsWith(b, 0, "RIFF") && startsWith(b, 8, "WAVE") ? "" : "not a WAV";
    if (endsWith(name, ".mp3")) {
        bool id3 = startsWith(b, 0, "ID3");
        bool sync = b.size() > 2 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0;
        return id3 || sync ? "" : "not an MP3";
    }
    if (endsWith(name, ".ttf")) return startsWith(b, 0, std::string("\x00\x01\x00\x00", 4)) ? "" : "not TrueType";
    return "unknown extension";
}

// ---- the names the game's code loads ----

// The string literals of a C++ source, comments and character literals skipped.
std::vector<std::string> stringLiterals(const std::string& src) {
    std::vector<std::string> out;
    size_t i = 0, n = src.size();
    while (i < n) {
        char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' && (i == 0 || !isalnum((unsigned char)src[i - 1]))) {
            size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t end = src.find(close, open + 1);
            if (end == std::string::npos) break;
            out.push_back(src.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (c == '"' || c == '\'') {
            std::string text;
            ++i;
            while (i < n && src[i] != c && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < n) {
                    text += src[i + 1];
                    i += 2;
                } else {
                    text += src[i++];
                }
            }
            ++i;
            if (c == '"') out.push_back(text);
        } else {
            ++i;
        }
    }
    return out;
}

// A literal that names a store file: a top-level file, or one under gfx/, sfx/ or fonts/.
bool looksLikeAssetName(const std::string& s) {
    bool hasExtension = false;
    for (const char* e : kExtensions) hasExtension = hasExtension || endsWith(s, e);
    if (!hasExtension || s.find('%') != std::string::npos) return false;
    if (s.rfind("gfx/", 0) == 0 || s.rfind("sfx/", 0) == 0 || s.rfind("fonts/", 0) == 0)
        return s.find('/', s.find('/') + 1) == std::string::npos;
    return s.find('/') == std::string::npos && s.find(' ') == std::string::npos;
}

std::set<std::string> namesLoadedByTheGame() {
    std::set<std::string> names;
    fs::path src = fs::path(QUORRIN_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        auto bytes = readAll(entry.path());
        for (const auto& lit : stringLiterals(std::string(bytes.begin(), bytes.end())))
            if (looksLikeAssetName(lit)) names.insert(lit);
    }
    return names;
}

// Width and height from a PNG header.
bool pngSize(const std::vector<uint8_t>& b, int& w, int& h) {
    if (b.size() < 24 || !startsWith(b, 12, "IHDR")) return false;
    w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return true;
}

fs::path store(const std::string& name) { return fs::path(QUORRIN_ASSET_DIR) / name; }

}  // namespace

TEST(AssetScanner, finds_literals_outside_comments) {
    const std::string src =
        "auto a = \"gfx/Board.png\"; // \"gfx/Commented.png\"\n"
        "/* \"sfx/Old.ogg\" */ play(\"sfx/Go.ogg\"); char q = '\"';\n"
        "font(\"fonts/Myriad Apple.ttf\"); log(\"2.517 effect sfx/Ready.ogg\"); fmt(\"sfx/%s.ogg\");\n"
        "auto r = R\"x(Ready.png)x\"; auto e = \"say \\\"hi\\\" BrickI.png\";\n";
    std::set<std::string> found;
    for (const auto& lit : stringLiterals(src))
        if (looksLikeAssetName(lit)) found.insert(lit);
    EXPECT_EQ(found, (std::set<std::string>{"gfx/Board.png", "sfx/Go.ogg", "fonts/Myriad Apple.ttf", "Ready.png"}));
}

TEST(AssetStore, every_file_the_game_names_is_in_the_store_in_its_format) {
    auto names = namesLoadedByTheGame();
    ASSERT_FALSE(names.empty()) << "no asset names found under " << QUORRIN_SOURCE_DIR << "/src";
    for (const auto& name : names) {
        std::string problem = formatProblem(name, readAll(store(name)));
        EXPECT_EQ(problem, "") << name << " (named in the game's code)";
    }
}

TEST(AssetStore, every_file_of_the_generator_list_was_written) {
    std::set<std::string> seen;
    for (const char* name : kStoreNames) {
        EXPECT_TRUE(seen.insert(name).second) << name << " is listed twice";
        if (!endsWith(name, ".txt")) {
            EXPECT_EQ(formatProblem(name, readAll(store(name))), "") << name;
        }
    }
    EXPECT_TRUE(fs::file_size(store("fonts/LICENSE-DejaVu.txt")) > 0);
}

TEST(AssetStore, the_store_holds_nothing_but_the_list) {
    std::set<std::string> listed(std::begin(kStoreNames), std::end(kStoreNames));
    for (const auto& entry : fs::recursive_directory_iterator(QUORRIN_ASSET_DIR)) {
        if (!entry.is_regular_file()) continue;
        std::string rel = fs::relative(entry.path(), QUORRIN_ASSET_DIR).generic_string();
        EXPECT_TRUE(listed.count(rel)) << rel << " is in the store but not in the generator's list";
    }
}

// Sizes the game's layout depends on: exact where a formula uses the size, at least the extent of
// every rectangle the game cuts from a sheet.
TEST(AssetStore, pictures_fit_the_rectangles_and_layouts_of_the_game) {
    struct Case {
        const char* name;
        int width, height;
        bool exact;
    };
    const Case cases[] = {
        {"gfx/Board.png", 468, 910, true},           // the well's cells fall exactly in its hole
        {"gfx/Square1.png", 241, 382, true},         // score panel, stars and turned panels
        {"gfx/DotImageColor.png", 1, 1, true},       // scaled in points
        {"gfx/Score_Column.png", 24, 1, true},       // stretched 227 up
        {"gfx/TimeBarIn.png", 1, 14, true},          // stretched 137 across
        {"gfx/BrickMoveUp_Line.png", 1, 6, true},    // stretched 435 across
        {"gfx/GameOverBoard.png", 1, 560, true},     // stretched 970 across
        {"gfx/ExitBoard.png", 1, 340, true},
        {"gfx/RateBoard.png", 1, 420, true},
        {"gfx/MissionBoardOut.png", 1, 190, true},
        {"BrickI.png", 44, 44, true},
        {"gfx/Buttons.png", 700, 140, false},
        {"gfx/Menu_Button.png", 393, 1000, false},
        {"gfx/SelectMode.png", 1200, 1200, false},
        {"gfx/WorldButton.png", 393, 300, false},
        {"gfx/GameOverStar.png", 300, 150, false},
        {"gfx/ScoreNumber.png", 160, 100, false},
        {"gfx/BonusNumber.png", 260, 320, false},
        {"gfx/Adventure_LevelButton.png", 230, 115, false},
        {"gfx/Adventure_LevelImage.png", 60, 90, false},
        {"gfx/Adventure_LeveNumbers.png", 500, 50, false},
        {"gfx/OptionCheckBox.png", 300, 100, false},
        {"gfx/OptionCloseButton.png", 66, 64, false},
        {"gfx/OptionRestore.png", 363, 97, false},
        {"gfx/GameOverButtons.png", 520, 200, false},
        {"gfx/ExitButtons.png", 520, 100, false},
        {"gfx/RateButtons.png", 520, 100, false},
        {"gfx/MenuButton.png", 170, 75, false},
        {"gfx/HelpButton.png", 170, 75, false},
        {"gfx/MenuButton2.png", 84, 84, false},
        {"gfx/MoreGame.png", 263, 84, false},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        ASSERT_TRUE(pngSize(readAll(store(c.name)), w, h)) << c.name;
        if (c.exact) {
            EXPECT_EQ(w, c.width) << c.name;
            EXPECT_EQ(h, c.height) << c.name;
        } else {
            EXPECT_GE(w, c.width) << c.name;
            EXPECT_GE(h, c.height) << c.name;
        }
    }
}

TEST(AssetStore, the_title_stays_above_the_play_button) {
    // The title hangs from the top edge, 140 points lower on 3:4 screens (top at 1140), and the play
    // button reaches up to 920: a taller picture hides its foot behind the button.
    int w = 0, h = 0;
    ASSERT_TRUE(pngSize(readAll(store("gfx/Title.png")), w, h));
    EXPECT_EQ(w, 720);
    EXPECT_LE(h, 210);
    EXPECT_GT(1140 - h, 920);
}

TEST(AssetStore, every_preview_has_the_same_size) {
    // the preview sprite only swaps its texture, so a different size would crop or stretch
    int w0 = 0, h0 = 0;
    ASSERT_TRUE(pngSize(readAll(store("NextI.png")), w0, h0));
    for (const char* name : kStoreNames) {
        std::string n = name;
        if (n.rfind("Next", 0) != 0) continue;
        int w = 0, h = 0;
        ASSERT_TRUE(pngSize(readAll(store(n)), w, h)) << n;
        EXPECT_EQ(w, w0) << n;
        EXPECT_EQ(h, h0) << n;
    }
}
