// The game's replay options, run as a player runs them: --record with the bot, --verify of the
// file (and of damaged ones), and --export-replay of the kept games.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/Program.h"

namespace {

// googletest builds a new fixture object for each test, so the two tests have a WorkDir each and
// neither sees the other's replays or saved progress.
class ReplayFilesTest : public ::testing::Test {
protected:
    // The list is taken by value so the program's path can go in front without touching the
    // caller's copy. The asset setting is joined at compile time, so QUORRIN_ASSET_DIR must be a
    // string literal.
    ProgramResult run(std::vector<std::string> args) {
        args.insert(args.begin(), QUORRIN_EXECUTABLE);
        return runProgram(args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "QUORRIN_ASSETS=" QUORRIN_ASSET_DIR},
                          dir.path, 120);
    }
    std::string path(const char* name) const { return (dir.path / name).string(); }
    // Binary mode and the string's own length keep zero bytes intact. The unnamed stream closes at
    // the end of the statement, so the file is complete before a program reads it.
    void write(const char* name, const std::string& bytes) {
        std::ofstream(dir.path / name, std::ios::binary) << bytes;
    }
    WorkDir dir;
};

}  // namespace

TEST_F(ReplayFilesTest, a_recorded_game_verifies_and_a_damaged_one_says_why) {
    const std::string data = path("data");
    ProgramResult played = run({"--headless", "--autoplay", "adventure:1:1", "--seed", "1", "--data-dir", data,
                                "--record", path("game.qrp")});
    ASSERT_EQ(played.status, 0) << played.err;
    const std::string score = played.out.substr(played.out.find("score ") + 6);
    ProgramResult verified = run({"--headless", "--verify", path("game.qrp")});
    EXPECT_EQ(verified.status, 0) << verified.err;
    // Searching backwards from position 0 can match nowhere but at the start. If the bot's run
    // printed "score 120 ", the verified line must begin "adventure:1:1 score 120 frames ".
    EXPECT_EQ(verified.out.rfind("adventure:1:1 score " + score.substr(0, score.find(' ')) + " frames ", 0), 0u)
        << verified.out;
    EXPECT_NE(verified.out.find(" ok\n"), std::string::npos);
    EXPECT_EQ(std::count(verified.out.begin(), verified.out.end(), '\n'), 1) << verified.out;

    const std::string bytes = readWhole(dir.path / "game.qrp");
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut.qrp", bytes.substr(0, bytes.size() / 2), "cut short"},
        {"empty.qrp", "", "replay empty"},
        {"text.qrp", "wait 3\ntap 360 640\n", "not a replay"},
        {"huge.qrp", bytes + std::string(1 << 20, '\0'), "too large"},
    };
    // A refused file gives exit status 1, its reason on standard error and nothing on standard
    // output, so a reader of the output cannot take it for a result.
    for (const Case& c : cases) {
        write(c.name, c.bytes);
        ProgramResult r = run({"--headless", "--verify", path(c.name)});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name;
    }

    // Kept with the progress: the level's best and the last game, written out as they were.
    ProgramResult exported = run({"--export-replay", "adventure:1:1", path("best.qrp"), "--data-dir", data});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // One game has been played in this data folder, so it is both the level's best and the last
    // one; both exports must equal the recorded file byte for byte.
    EXPECT_EQ(readWhole(dir.path / "best.qrp"), bytes);
    exported = run({"--export-replay", "last", path("last.qrp"), "--data-dir", data});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(readWhole(dir.path / "last.qrp"), bytes);
    // No challenge game was played here. The failed export must not leave a file behind either.
    ProgramResult none = run({"--export-replay", "challenge", path("none.qrp"), "--data-dir", data});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no kept game"), std::string::npos) << none.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "none.qrp"));
    // Never over the settings store.
    ProgramResult over = run({"--export-replay", "last", data + "/settings.db", "--data-dir", data});
    // "last" was exported just above, so the kept game exists and the refusal is about the
    // destination.
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("settings store"), std::string::npos) << over.err;
}

// A script's game is recorded too; a script that plays no game has nothing to record.
TEST_F(ReplayFilesTest, a_script_records_its_game) {
    write("play.txt", "wait 5\ntap 440 90\nwait 1\ntap 610 250\nwait 2\nback\nwait 1\n");
    ProgramResult r = run({"--headless", "--script", path("play.txt"), "--start", "classic", "--seed", "3",
                           "--data-dir", path("data"), "--record", path("s.qrp")});
    ASSERT_EQ(r.status, 0) << r.err;
    ProgramResult v = run({"--headless", "--verify", path("s.qrp")});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    EXPECT_EQ(v.out.rfind("classic score 0 frames ", 0), 0u) << v.out;

    // Without --start and without a tap this script starts no game, so --record has to fail.
    write("title.txt", "wait 1\n");
    r = run({"--headless", "--script", path("title.txt"), "--data-dir", path("data"), "--record", path("t.qrp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no game was played"), std::string::npos) << r.err;
}
