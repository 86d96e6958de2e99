// The game's font against the game's texts: every character a text on screen can hold has a
// glyph in the font. The texts are the strings of the game's own code (screens, play, progress,
// services: labels, words, the pieces sentences are built from), the mission sentences of all
// sixty levels as the level grid builds them, and the digits and sign of every number shown.
// The font is the asset store's, or the one QUORRIN_TEXT_FONT names (the page's cut-down copy,
// checked by tools/web/check-pack.sh).
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/UserDefault.h"
#include "progress/LevelCatalogue.h"
#include "progress/LevelSelect.h"

namespace fs = std::filesystem;

namespace {

std::string fontPath() {
    if (const char* font = std::getenv("QUORRIN_TEXT_FONT"); font && *font) return font;
    const char* root = std::getenv("QUORRIN_ASSETS");
    return std::string(root && *root ? root : QUORRIN_ASSET_DIR) + "/fonts/Myriad Apple.ttf";
}

// Adds the code points of UTF-8 text; false on a broken sequence.
bool addCodePoints(const std::string& text, std::set<char32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0)) return false;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return false;
            c = (c << 6) | (next & 0x3F);
        }
        out.insert(c);
        i += size_t(extra) + 1;
    }
    return true;
}

// A code point as UTF-8.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The characters inside the string literals of a C++ file (escapes stand for no glyph but the
// escaped quote or backslash itself and a \uXXXX character, which is drawn as any other;
// comments are skipped).
std::string literalText(const std::string& code) {
    std::string text;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
            if (i == std::string::npos) break;
        } else if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (code[i] == '\'') {
            i = code.find('\'', i + (code[i + 1] == '\\' ? 3 : 2));   // a character constant
            if (i == std::string::npos) break;
        } else if (code[i] == '"') {
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] == '\\') {
                    ++i;
                    if (i < code.size() && (code[i] == '"' || code[i] == '\\')) text += code[i];
                    if (i + 4 < code.size() && code[i] == 'u') {
                        appendUtf8(char32_t(std::stoul(code.substr(i + 1, 4), nullptr, 16)), text);
                        i += 4;
                    }
                } else {
                    text += code[i];
                }
            }
        }
    }
    return text;
}

class GameTextFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        font = TTF_OpenFont(fontPath().c_str(), 40);
        ASSERT_NE(font, nullptr) << fontPath() << ": " << TTF_GetError();
    }
    void TearDown() override {
        if (font) TTF_CloseFont(font);
        TTF_Quit();
    }

    // Every character of chars the font cannot draw, as text for the failure message.
    std::string missing(const std::set<char32_t>& chars) const {
        std::string out;
        for (char32_t c : chars) {
            if (c == '\n' || c == '\t') continue;            // line breaks, not glyphs
            if (TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) continue;
            char name[16];
            std::snprintf(name, sizeof name, " U+%04X", unsigned(c));
            out += name;
        }
        return out;
    }

    TTF_Font* font = nullptr;
};

TEST_F(GameTextFontTest, every_string_of_the_game_code_has_its_glyphs) {
    std::set<char32_t> chars;
    int files = 0;
    for (const char* folder : {"play", "progress", "screens", "services"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(QUORRIN_SOURCE_DIR) / "src" / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(addCodePoints(literalText(code), chars)) << entry.path() << " holds a string that is not UTF-8";
            ++files;
        }
    }
    ASSERT_GT(files, 20) << "the game's sources were not found under " << QUORRIN_SOURCE_DIR;
    for (char32_t c : U"0123456789-+:/ ") chars.insert(c);   // every number and clock shown
    chars.erase(U'\0');
    EXPECT_EQ(missing(chars), "") << fontPath() << " has no glyph for these characters";
}

TEST_F(GameTextFontTest, every_mission_sentence_has_its_glyphs) {
    char pattern[] = "/tmp/quorrin-font-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("QUORRIN_DATA_DIR", pattern, 1);
    stage::UserDefault::destroyInstance();
    LevelSelect* select = LevelSelect::getInstance();
    std::set<char32_t> chars;
    std::set<std::string> sentences;
    for (int world = 1; world <= LevelCatalogue::kWorlds; ++world)
        for (int level = 1; level <= LevelCatalogue::kLevels; ++level) {
            select->setMode(3);
            select->m_world = world;
            select->setLevel(level);
            sentences.insert(select->m_missionText);
            EXPECT_TRUE(addCodePoints(select->m_missionText, chars));
        }
    stage::UserDefault::destroyInstance();
    fs::remove_all(pattern);
    EXPECT_GT(sentences.size(), 3u);
    EXPECT_EQ(missing(chars), "") << fontPath() << " cannot draw every mission sentence";
}

}  // namespace
