// The script language of the headless runner.
#include <gtest/gtest.h>

#include <string>

#include "desktop/ScriptRunner.h"

using namespace desktop;

TEST(ScriptTest, every_command_with_comments_and_blank_lines) {
    const std::string text =
        "# a small game\n"
        "\n"
        "wait 2.5\n"
        "frames 10   # ten frames\n"
        "  down 360 640\r\n"
        "move 300.5 -20\n"
        "up 300 640\n"
        "tap 100 200\n"
        "back\n"
        "shot out/first shot.png\n"
        "wait 0\n";
    Script s = parseScript(text, "game.txt");
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.steps.size(), 9u);
    EXPECT_EQ(s.steps[0].command, ScriptCommand::Wait);
    // Time is turned into frames at 60 a second: 2.5 s gives 150.
    EXPECT_EQ(s.steps[0].frames, 150);
    // Line numbers count comments and blank lines, so they match what an editor shows.
    EXPECT_EQ(s.steps[0].line, 3);
    EXPECT_EQ(s.steps[1].command, ScriptCommand::Frames);
    EXPECT_EQ(s.steps[1].frames, 10);
    EXPECT_EQ(s.steps[2].command, ScriptCommand::Down);
    EXPECT_EQ(s.steps[2].x, 360);
    EXPECT_EQ(s.steps[2].y, 640);
    EXPECT_EQ(s.steps[3].command, ScriptCommand::Move);
    EXPECT_FLOAT_EQ(s.steps[3].x, 300.5f);
    // A move may leave the screen, so a negative coordinate is accepted.
    EXPECT_FLOAT_EQ(s.steps[3].y, -20);
    EXPECT_EQ(s.steps[4].command, ScriptCommand::Up);
    EXPECT_EQ(s.steps[5].command, ScriptCommand::Tap);
    EXPECT_EQ(s.steps[6].command, ScriptCommand::Back);
    EXPECT_EQ(s.steps[7].command, ScriptCommand::Shot);
    // The name is the rest of the line, inner spaces included, not just the next word.
    EXPECT_EQ(s.steps[7].file, "out/first shot.png");
    EXPECT_EQ(s.steps[7].line, 10);
    // A wait of zero is kept as a step of no frames.
    EXPECT_EQ(s.steps[8].frames, 0);
}

TEST(ScriptTest, wait_rounds_to_whole_frames) {
    // 0.01 s is 0.6 of a frame and becomes 1; cutting off the fraction would give 0 and lose the
    // wait.
    Script s = parseScript("wait 0.01\nwait 1\nwait 0.5\n", "w");
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.steps[0].frames, 1);
    EXPECT_EQ(s.steps[1].frames, 60);
    EXPECT_EQ(s.steps[2].frames, 30);
}

TEST(ScriptTest, a_bad_line_is_reported_with_its_number_and_keeps_the_lines_before) {
    struct Case { std::string text; std::string error; size_t stepsBefore; };
    // Parsing stops at the first bad line. Whether the touch is down is tracked from line to line,
    // so an unpaired "up" or a second "down" fails here, before anything runs. Control bytes are
    // echoed as \x escapes, so a script cannot send terminal commands through its error message.
    const Case cases[] = {
        {"wait 1\njump 3 4\n", "s.txt:2: unknown command 'jump'", 1},
        {"wait\n", "s.txt:1: wait takes one argument, got 0", 0},
        {"wait 1 2\n", "s.txt:1: wait takes one argument, got 2", 0},
        {"wait abc\n", "s.txt:1: bad number of seconds 'abc'", 0},
        {"wait -1\n", "s.txt:1: bad number of seconds '-1'", 0},
        {"wait nan\n", "s.txt:1: bad number of seconds 'nan'", 0},
        {"wait 1e300\n", "s.txt:1: bad number of seconds '1e300'", 0},
        {"wait 3601\n", "s.txt:1: bad number of seconds '3601'", 0},
        {"frames 2.5\n", "s.txt:1: bad number of frames '2.5'", 0},
        {"frames 99999999999999999999\n", "s.txt:1: bad number of frames", 0},
        {"frames -3\n", "s.txt:1: bad number of frames '-3'", 0},
        {"\n\n# c\ntap 1\n", "s.txt:4: tap takes two arguments, got 1", 0},
        {"tap x 2\n", "s.txt:1: bad x coordinate 'x'", 0},
        {"tap 1 inf\n", "s.txt:1: bad y coordinate 'inf'", 0},
        {"down 1 1e9\n", "s.txt:1: bad y coordinate '1e9'", 0},
        {"back now\n", "s.txt:1: back takes no arguments, got 1", 0},
        {"shot\n", "s.txt:1: shot needs a file name", 0},
        {"shot   # only a comment\n", "s.txt:1: shot needs a file name", 0},
        {"move 1 2\n", "s.txt:1: move without a touch down", 0},
        {"up 1 2\n", "s.txt:1: up without a touch down", 0},
        {"down 1 2\ndown 1 2\n", "s.txt:2: down while the touch is already down", 1},
        {"down 1 2\ntap 1 2\n", "s.txt:2: tap while the touch is already down", 1},
        {"WAIT 1\n", "s.txt:1: unknown command 'WAIT'", 0},
        {std::string("wait 1\n\x01\x02\xff\n", 11), "s.txt:2: unknown command '\\x01\\x02\\xff'", 1},
        {"wait \x1b]0;title\x07\n", "s.txt:1: bad number of seconds '\\x1b]0;title\\x07'", 0},
        {std::string(100000, 'z') + "\n", "s.txt:1: unknown command 'zzzz", 0},
        {"shot " + std::string(5000, 'p') + "\n", "s.txt:1: file name too long", 0},
    };
    for (const Case& c : cases) {
        Script s = parseScript(c.text, "s.txt");
        EXPECT_FALSE(s.ok) << c.text;
        // Just the start is compared, because long words are shortened in the echo: the case of
        // 100000 letters expects no closing quote.
        EXPECT_EQ(s.error.rfind(c.error, 0), 0u) << c.text << " -> " << s.error;
        EXPECT_EQ(s.steps.size(), c.stepsBefore) << c.text;
        // Checked for all the cases, though it matters for the huge word and the long file name.
        EXPECT_LT(s.error.size(), 200u) << "an echo of readable length";
    }
}

// Having no steps is not an error; callers must look at ok, not at the number of steps, to tell a
// failure.
TEST(ScriptTest, an_empty_script_is_fine) {
    Script s = parseScript("", "e");
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.steps.empty());
    s = parseScript("# nothing\n\n   \n", "e");
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.steps.empty());
}
