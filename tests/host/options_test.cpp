// The command line both hosts read, and their frame clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "host/FrameClock.h"
#include "host/Options.h"

using namespace host;

// Pins down how the command line is parsed and how real time becomes fixed game steps.
// parseOptions takes the arguments without the program name and returns either filled options or
// an error text, with ok telling which to read. The tests go from lines that must pass, through
// lines that must fail and how their errors quote the input, to the strict number readers
// underneath. The frame clock is checked last as one running sequence, where the time left over
// from a call counts in the next.
TEST(CommandLineTest, good_command_lines) {
    // No arguments at all is a valid line; a width of 0 then means that no size was asked for.
    OptionsResult r = parseOptions({});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.width, 0);

    // The value -42 starts with a dash and must still be taken as the value of --seed, not as
    // another option.
    r = parseOptions({"--size", "540x960", "--seed", "-42", "--data-dir", "/tmp/q", "--start", "classic"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.width, 540);
    EXPECT_EQ(r.options.height, 960);
    EXPECT_TRUE(r.options.seedSet);
    EXPECT_EQ(r.options.seed, -42);
    EXPECT_EQ(r.options.dataDir, "/tmp/q");
    EXPECT_EQ(r.options.startMode, "classic");

    // A value may follow its option as the next argument or after an equals sign, and the
    // separator in a size may be a capital X.
    r = parseOptions({"--headless", "--script", "a.txt", "--audio-log=log.txt", "--size=720X1280",
                      "--start", "adventure:2:20"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.script, "a.txt");
    EXPECT_EQ(r.options.audioLog, "log.txt");
    EXPECT_EQ(r.options.height, 1280);
    EXPECT_EQ(r.options.startMode, "adventure:2:20");

    // A headless run needs something to drive it. The autoplayer is enough by itself, so the
    // script stays empty.
    r = parseOptions({"--headless", "--autoplay", "adventure:3:7", "--seed", "4"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.autoplay, "adventure:3:7");
    EXPECT_TRUE(r.options.script.empty());

    r = parseOptions({"--headless", "--verify", "game.qrp"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.verify, "game.qrp");
    // A link is as long as its replay, past any file name's length.
    const std::string link = "https://quorrin.example/?watch=" + std::string(20000, 'A');
    // The 20000 characters pass because the value is a link; a plain file name of 5000 is refused
    // in the next test.
    r = parseOptions({"--headless", "--verify", link});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.verify, link);
    r = parseOptions({"--link", "game.qrp"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.link, "game.qrp");
    r = parseOptions({"--watch", "game.qrp", "--size", "540x960"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.watch, "game.qrp");
    // This option takes two values, the board and then the file. With the file left out the line
    // is refused below.
    r = parseOptions({"--export-replay", "adventure:2:7", "out.qrp", "--data-dir", "/tmp/q"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.exportBoard, "adventure:2:7");
    EXPECT_EQ(r.options.exportFile, "out.qrp");
    // Recording is accepted here beside a headless run, whether the autoplayer or a script plays;
    // --record alone is an error.
    r = parseOptions({"--headless", "--autoplay", "challenge", "--record", "c.qrp"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.record, "c.qrp");
    r = parseOptions({"--headless", "--script", "a.txt", "--record=s.qrp"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.record, "s.qrp");

    r = parseOptions({"--help"});
    EXPECT_TRUE(r.ok && r.options.help);
    r = parseOptions({"--version"});
    EXPECT_TRUE(r.ok && r.options.version);
}

TEST(CommandLineTest, bad_command_lines_name_the_option) {
    // The second member is text the error must contain. It is usually the option at fault, but may
    // be the missing one: --script without --headless has to name --headless, and --headless alone
    // has to name --script.
    struct Case { std::vector<std::string> args; const char* mentions; };
    const Case cases[] = {
        {{"--fullscreen"}, "--fullscreen"},
        {{"-x"}, "-x"},
        {{"extra"}, "extra"},
        {{"--size"}, "--size"},
        {{"--size", "540"}, "--size"},
        {{"--size", "540x"}, "--size"},
        {{"--size", "x960"}, "--size"},
        {{"--size", "0x960"}, "--size"},
        {{"--size", "-540x960"}, "--size"},
        {{"--size", "540x+960"}, "--size"},
        {{"--size", "99999999999999999999x960"}, "--size"},
        {{"--size", "540x960junk"}, "--size"},
        {{"--size", "5.5x960"}, "--size"},
        {{"--seed", "abc"}, "--seed"},
        {{"--seed", "12abc"}, "--seed"},
        {{"--seed", ""}, "--seed"},
        {{"--seed", "nan"}, "--seed"},
        {{"--seed", "1e5"}, "--seed"},
        {{"--seed", "99999999999999999999999"}, "--seed"},
        {{"--seed", " 5"}, "--seed"},
        {{"--start", "arcade"}, "--start"},
        {{"--start", "adventure:4:1"}, "--start"},
        {{"--start", "adventure:1:21"}, "--start"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--headless"}, "--script"},
        {{"--script", "a.txt"}, "--headless"},
        {{"--headless", "--script"}, "--script"},
        {{"--help=yes"}, "--help"},
        {{"--autoplay", "classic"}, "--headless"},
        {{"--headless", "--autoplay", "puzzle"}, "--autoplay"},
        {{"--headless", "--autoplay", "classic", "--script", "a.txt"}, "--autoplay"},
        {{"--headless", "--autoplay", "classic", "--start", "challenge"}, "--start"},
        {{"--data-dir", std::string(5000, 'd')}, "--data-dir"},
        {{"--headless", "--script", std::string(5000, 's')}, "--script"},
        {{"--verify", "g.qrp"}, "--headless"},
        {{"--headless", "--verify", "g.qrp", "--script", "a.txt"}, "--verify"},
        {{"--headless", "--verify"}, "--verify"},
        {{"--headless", "--verify", "watch=" + std::string(1 << 20, 'A')}, "--verify"},
        {{"--headless", "--verify", std::string(5000, 'g')}, "--verify"},
        {{"--link", "g.qrp", "--headless", "--script", "a.txt"}, "--link"},
        {{"--link"}, "--link"},
        {{"--watch", "g.qrp", "--headless", "--script", "a.txt"}, "--watch"},
        {{"--watch", "g.qrp", "--start", "classic"}, "--watch"},
        {{"--record", "r.qrp"}, "--record"},
        {{"--export-replay", "classic"}, "--export-replay"},
        {{"--export-replay", "arcade", "x.qrp"}, "arcade"},
        {{"--export-replay", "adventure:4:1", "x.qrp"}, "--export-replay"},
        {{"--export-replay", "classic", "x.qrp", "--headless", "--script", "a"}, "--export-replay"},
    };
    for (const Case& c : cases) {
        OptionsResult r = parseOptions(c.args);
        std::string joined;
        // The arguments are joined just for the failure messages; the parser gets them as separate
        // strings.
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_FALSE(r.ok) << joined;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << joined << "-> " << r.error;
    }
}

// A message quotes what it was given as readable text of bounded length, whatever it was given.
TEST(CommandLineTest, echoed_values_are_cut_and_escaped) {
    struct Case { std::string text, shown; };
    // Input on the left, expected echo on the right. A backslash is doubled so that an escape made
    // by printable cannot be mistaken for one that was typed. In the last row the text is cut to
    // kEchoLength characters, and the number after it is the length of the whole value, 100 bytes.
    const Case cases[] = {
        {"plain", "plain"},
        {"tab\there", "tab\\x09here"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},          // whole UTF-8 characters stay
        {"cut \xc3", "cut \\xc3"},                                  // a broken one does not
        {"\xc2\x9b", "\\xc2\\x9b"},                                  // nor a C1 control character
        {"\xc0\xaf", "\\xc0\\xaf"},                                  // nor an overlong form
        {std::string(100, 'a'), std::string(kEchoLength, 'a') + "... (100 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.text;

    // A huge value full of control bytes gives a short error of printable text.
    std::string huge(8 << 20, '\x07');
    // The huge value arrives by different routes: as a separate value, as a bare argument and
    // behind an equals sign. All of them must end in the same short kind of error.
    const std::vector<std::vector<std::string>> commandLines = {
        {"--size", huge}, {"--seed", huge}, {"--start", huge}, {huge}, {"--headless", "--autoplay=" + huge}};
    for (const auto& args : commandLines) {
        OptionsResult r = parseOptions(args);
        ASSERT_FALSE(r.ok) << args[0];
        // The escaped form of one 0x07 byte is four characters, so echoing all 8 MiB would give 32
        // MiB. The bound holds only if the value is cut.
        EXPECT_LT(r.error.size(), 400u) << args[0];
        // Plain ASCII is a narrower rule than printable has, which keeps whole UTF-8 characters;
        // these inputs contain none.
        auto readable = [](char ch) { return ch >= 0x20 && ch < 0x7f; };
        EXPECT_TRUE(std::all_of(r.error.begin(), r.error.end(), readable)) << r.error;
    }
}

TEST(CommandLineTest, numbers_are_parsed_strictly) {
    struct Case { const char* text; bool ok; double value; };
    // The range in the loop is -4000 to 4000, so "5000" is well formed and fails on range alone.
    // The other refused rows fail on form, on not being finite, or on leftover characters, spaces
    // included.
    const Case cases[] = {
        {"0", true, 0}, {"2.5", true, 2.5}, {"-3", true, -3}, {"1e2", true, 100}, {".5", true, 0.5},
        {"", false, 0}, {"nan", false, 0}, {"inf", false, 0}, {"-inf", false, 0}, {"0x10", false, 0},
        {"1e999", false, 0}, {"2.5s", false, 0}, {" 1", false, 0}, {"1 ", false, 0}, {".", false, 0},
        {"--1", false, 0}, {"1e", false, 0}, {"5000", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted row has the value -1, so a call that returned true without storing its
        // result would show.
        double v = -1;
        EXPECT_EQ(parseNumber(c.text, -4000, 4000, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    long long n = 0;
    // The largest long long is accepted and the number one above it is refused, so overflow has to
    // be noticed and not wrapped.
    EXPECT_TRUE(parseInteger("9223372036854775807", LLONG_MIN, LLONG_MAX, n));
    EXPECT_FALSE(parseInteger("9223372036854775808", LLONG_MIN, LLONG_MAX, n));
    EXPECT_FALSE(parseInteger("-", LLONG_MIN, LLONG_MAX, n));
    EXPECT_FALSE(parseInteger("11", 0, 10, n));
}

TEST(CommandLineTest, usage_and_version_text) {
    EXPECT_NE(usage().find("--headless --script FILE"), std::string::npos);
    EXPECT_NE(usage().find("--audio-log"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(versionText().rfind("quorrin ", 0), 0u);
}

TEST(FrameClockTest, fixed_steps_with_capped_catch_up) {
    FrameClock clock;
    EXPECT_EQ(clock.advance(0), 0);
    EXPECT_EQ(clock.advance(FrameClock::kStep * 0.5), 0);
    EXPECT_EQ(clock.advance(FrameClock::kStep * 0.6), 1);   // the halves add up
    EXPECT_NEAR(clock.pending(), FrameClock::kStep * 0.1, 1e-9);
    EXPECT_EQ(clock.advance(FrameClock::kStep * 3), 3);
    // A long stall runs at most five steps and drops the rest.
    EXPECT_EQ(clock.advance(2.0), FrameClock::kMaxSteps);
    EXPECT_LT(clock.pending(), FrameClock::kStep);
    // Half a step after the stall must not complete one, so what the stall left behind has to be
    // less than half a step.
    EXPECT_EQ(clock.advance(FrameClock::kStep * 0.5), 0);
    // Time running backwards and a time that is not a number both yield no steps.
    EXPECT_EQ(clock.advance(-1), 0);
    EXPECT_EQ(clock.advance(NAN), 0);
}
