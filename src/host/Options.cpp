/*
 * Turns command-line text into a checked Options value, or into one error message, and passes the
 * accepted settings on to the game. Parsing runs in two passes: a loop reads the arguments one by
 * one and checks each value alone, then a block of rules refuses combinations that make no sense
 * together. The first failure ends parsing, and its message quotes user text through quoted(),
 * which keeps control bytes and endless values off the console. Nothing global changes until
 * applyOptions() is called, so a caller can parse, print help and leave without touching the
 * game's settings.
 */
#include "host/Options.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "platform/UserDefault.h"
#include "replay/ReplayKeeper.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

#ifndef QUORRIN_VERSION
// Used when the build defines no version. A definition has to be string text, since versionText()
// appends it to a string.
#define QUORRIN_VERSION "unknown"
#endif

namespace host {

// On failure out keeps its old value, here and in parseNumber(). A leading sign and leading zeros
// are accepted, so "+007" gives 7.
bool parseInteger(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty() || text.size() > 32) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A lone sign has no digits and is refused.
    if (i == text.size()) return false;
    // Checked by hand because strtoll is laxer: it skips leading blanks and stops quietly at the
    // first character it can't use.
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    // strtoll sets errno on overflow but doesn't clear it on success, so an older ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    if (value < min || value > max) return false;
    out = value;
    return true;
}

bool parseNumber(const std::string& text, double min, double max, double& out) {
    if (text.empty() || text.size() > 64) return false;
    bool digit = false;
    // This filter keeps out forms strtod would take: "nan", "inf", hexadecimal such as "0x10", and
    // leading blanks. It doesn't check the order of the characters: "1-2" passes here and is
    // refused below, where strtod stops at the minus sign and end isn't at the end of the text.
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') return false;
    }
    // Refuses text such as "-" or "e", built from allowed characters but without a digit.
    if (!digit) return false;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno == ERANGE || *end != '\0' || !std::isfinite(value)) return false;
    if (value < min || value > max) return false;
    out = value;
    return true;
}

namespace {

// The length of the UTF-8 sequence that starts at text[i], or 0 when it is not a whole, shortest
// and printable one (C1 control characters are not).
size_t utf8Length(const std::string& text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // The length is compared before the loop reads on, so a sequence cut off by the end of the
    // text counts as broken.
    if (n == 0 || i + n > text.size()) return 0;
    // The shift leaves the payload bits of the lead byte: five for two bytes, four for three,
    // three for four. For C3 A9 that gives 3, and the loop then makes (3 << 6) | 0x29 = 0xE9.
    unsigned long code = lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        // Continuation bytes have the form 10xxxxxx.
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    // The smallest code that needs n bytes, indexed by n. E0 82 A9 decodes to 0xA9, below 0x800,
    // so it is an overlong form and is refused. Surrogates and codes past 0x10FFFF are refused
    // with it.
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code >= 0x80 && code < 0xA0) return 0;
    return n;
}

}  // namespace

// The budget is counted in shown characters, not bytes, and checked before each step, so a last
// escape may run up to three past kEchoLength. Twenty control bytes give fifteen escapes, which is
// 60 characters, then "... (20 bytes)".
std::string printable(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    size_t shown = 0, i = 0;  // characters shown (an escape shows four), bytes read
    while (i < text.size() && shown < kEchoLength) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
            ++i;
            ++shown;
        } else if (c == '\\') {
            // Doubled, so that a backslash in the text can't be mistaken for the start of an
            // escape.
            out += "\\\\";
            ++i;
            shown += 2;
        } else if (size_t n = c >= 0x80 ? utf8Length(text, i) : 0) {
            // Copied whole, so the cut never falls inside a multi-byte character; it counts as one
            // shown.
            out.append(text, i, n);
            i += n;
            ++shown;
        } else {
            // One byte at a time: after a broken lead byte the following bytes are judged afresh.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
            shown += 4;
        }
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string quoted(const std::string& text) { return "'" + printable(text) + "'"; }

namespace {

bool parseSize(const std::string& text, int& w, int& h) {
    // Splits at the first x: "720x1280" gives 720 and 1280, while in "1x2x3" the second part "2x3"
    // fails as a number.
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long long a, b;
    if (!parseInteger(text.substr(0, x), kMinFrameSide, kMaxFrameSide, a)) return false;
    if (!parseInteger(text.substr(x + 1), kMinFrameSide, kMaxFrameSide, b)) return false;
    // parseInteger() takes a sign, a size doesn't: "+720x1280" is refused here. text[x + 1] exists
    // because the second parse has already refused an empty part.
    if (text[0] == '+' || text[0] == '-' || text[x + 1] == '+' || text[x + 1] == '-') return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// A file or folder name: not empty, not longer than any the system takes.
bool pathValue(const std::string& value) { return !value.empty() && value.size() <= kMaxPathLength; }

// ok stays false and the options are fresh defaults, so nothing read before the error gets out.
OptionsResult fail(std::string message) {
    OptionsResult r;
    r.error = std::move(message);
    return r;
}

}  // namespace

bool isReplayLink(const std::string& text) {
    return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0 || text.rfind("?watch=", 0) == 0 ||
           text.rfind("watch=", 0) == 0;
}

OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    Options& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        if (name.rfind("--", 0) == 0) {
            // Splits at the first equals sign, so "--verify=?watch=abc" leaves the value
            // "?watch=abc" whole.
            size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                // Kept apart from value because "--size=" gives a value that is empty; it must
                // fail as a bad size, not swallow the next argument.
                inlineValue = true;
            }
        }
        auto takesValue = [&](const char* option) {
            return name == option;
        };
        if (name == "--help" || name == "-h") {
            if (inlineValue) return fail("option " + name + " takes no value");
            o.help = true;
            continue;
        }
        if (name == "--version") {
            if (inlineValue) return fail("option " + name + " takes no value");
            o.version = true;
            continue;
        }
        if (name == "--verbose") {
            if (inlineValue) return fail("option " + name + " takes no value");
            o.verbose = true;
            continue;
        }
        if (name == "--headless") {
            if (inlineValue) return fail("option " + name + " takes no value");
            o.headless = true;
            continue;
        }
        if (name == "--export-replay") {
            // Two values: the board and the file.
            if (inlineValue || i + 2 >= args.size()) return fail("option --export-replay needs a board and a file");
            // The declarators are evaluated left to right, so the board is read first and the file
            // second.
            const std::string board = args[++i], file = args[++i];
            // The kept name serves here just to test the board; the board's own text is what gets
            // stored.
            if (replay::keptNameOf(board).empty())
                return fail("bad value " + quoted(board) +
                            " for --export-replay: expected classic, challenge, adventure:W:L, today or last");
            if (!pathValue(file)) return fail("bad value " + quoted(file) + " for --export-replay: expected a file");
            o.exportBoard = board;
            // pathValue() has refused an empty name, so main() can take a non-empty exportFile as
            // the sign that an export was asked for.
            o.exportFile = file;
            continue;
        }
        // Each name here needs a branch in the chain below; without one its value would be
        // accepted and then dropped.
        const char* valued[] = {"--size",     "--seed",     "--data-dir", "--start",  "--script",
                                "--audio-log", "--autoplay", "--watch",    "--verify", "--record",
                                "--link"};
        bool known = false;
        for (const char* option : valued) known = known || takesValue(option);
        if (!known) return fail("unknown option " + quoted(args[i]));
        if (!inlineValue) {
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
            // The next argument is taken whatever it looks like, which is what lets "--seed -5"
            // work. A repeated option overwrites the earlier value.
            value = args[++i];
        }
        if (name == "--size") {
            if (!parseSize(value, o.width, o.height))
                return fail("bad value " + quoted(value) + " for --size: expected WxH, each from " +
                            std::to_string(kMinFrameSide) + " to " + std::to_string(kMaxFrameSide));
        } else if (name == "--seed") {
            long long seed;
            // The limits are those of long, which is 32 bits on some platforms, so the cast below
            // loses nothing.
            if (!parseInteger(value, LONG_MIN, LONG_MAX, seed))
                return fail("bad value " + quoted(value) + " for --seed: expected a whole number");
            o.seed = static_cast<long>(seed);
            // Zero is a valid seed, so a separate flag has to say that one was given.
            o.seedSet = true;
        } else if (name == "--data-dir") {
            if (!pathValue(value))
                return fail("bad value " + quoted(value) + " for --data-dir: expected a folder");
            o.dataDir = value;
        } else if (name == "--start") {
            // parseStartMode() is used as a check; the text itself is stored and handed over later
            // by applyOptions().
            if (!parseStartMode(value))
                return fail("bad value " + quoted(value) +
                            " for --start: expected classic, challenge or adventure:W:L");
            o.startMode = value;
        } else if (name == "--script") {
            if (!pathValue(value))
                return fail("bad value " + quoted(value) + " for --script: expected a file");
            o.script = value;
        } else if (name == "--autoplay") {
            if (!parseStartMode(value))
                return fail("bad value " + quoted(value) +
                            " for --autoplay: expected classic, challenge or adventure:W:L");
            o.autoplay = value;
        } else if (name == "--verify" && isReplayLink(value)) {
            // A link is as long as its replay: up to the replay's own limit.
            if (value.size() > replay::kMaxBytes)
                return fail("bad value for --verify: a link of " + std::to_string(value.size()) +
                            " characters, at most " + std::to_string(replay::kMaxBytes));
            o.verify = value;
        } else if (name == "--link") {
            if (!pathValue(value)) return fail("bad value " + quoted(value) + " for --link: expected a file");
            o.link = value;
        } else if (name == "--watch" || name == "--verify" || name == "--record") {
            if (!pathValue(value)) return fail("bad value " + quoted(value) + " for " + name + ": expected a file");
            (name == "--watch" ? o.watch : name == "--verify" ? o.verify : o.record) = value;
        } else if (name == "--audio-log") {
            if (!pathValue(value))
                return fail("bad value " + quoted(value) + " for --audio-log: expected a file");
            o.audioLog = value;
        }
    }
    // Help and version win over the combination rules, as main() prints them and returns before
    // playing; a malformed argument beside them still fails in the loop above.
    if (!o.help && !o.version) {
        const bool exporting = !o.exportFile.empty();
        // --script, --autoplay and --verify aren't listed, here or for --link: without --headless
        // the later rules refuse them.
        if (exporting && (o.headless || !o.watch.empty() || !o.startMode.empty() || !o.record.empty()))
            return fail("option --export-replay stands alone (with --data-dir at most)");
        if (!o.link.empty() && (o.headless || exporting || !o.watch.empty() || !o.startMode.empty() || !o.record.empty()))
            return fail("option --link stands alone");
        if (!o.verify.empty()) {
            if (!o.headless) return fail("option --verify needs --headless");
            if (!o.script.empty() || !o.autoplay.empty() || !o.startMode.empty() || !o.record.empty())
                return fail("option --verify replays the file alone: no --script, --autoplay, --start or --record");
        }
        if (!o.watch.empty()) {
            // This also keeps --watch and --verify apart, since --verify demands --headless.
            if (o.headless) return fail("option --watch plays in a window: no --headless");
            if (!o.startMode.empty()) return fail("options --start and --watch exclude each other");
        }
        if (!o.record.empty() && o.script.empty() && o.autoplay.empty())
            return fail("option --record needs --script FILE or --autoplay MODE");
        // Together with the --verify rule above and the next one, this leaves a headless run with
        // exactly one job: a script, the bot or a verification. main() relies on it when it falls
        // through to runHeadless().
        if (o.headless && o.script.empty() && o.autoplay.empty() && o.verify.empty())
            return fail("option --headless needs --script FILE, --autoplay MODE or --verify FILE");
        if (!o.script.empty() && !o.autoplay.empty())
            return fail("options --script and --autoplay exclude each other");
        if (!o.headless && !o.script.empty()) return fail("option --script needs --headless");
        if (!o.headless && !o.autoplay.empty()) return fail("option --autoplay needs --headless");
        // Both end up in setStartMode(), so given together the later call would override the game
        // the bot was asked to play.
        if (!o.autoplay.empty() && !o.startMode.empty())
            return fail("options --start and --autoplay exclude each other: --autoplay names the game");
    }
    // The one place that sets ok; the other exits go through fail().
    result.ok = true;
    return result;
}

OptionsResult parseOptions(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 to leave out the program name. A null entry becomes empty text, which is then
    // refused as an unknown option.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return parseOptions(args);
}

// The default sizes are written out in the text, so a change to the constants in Options.h has to
// be repeated here, as does a new option.
std::string usage() {
    return "Usage:\n"
           "  quorrin [--size WxH] [--seed N] [--data-dir DIR] [--start MODE] [--verbose]\n"
           "      play in a window (default 540x960)\n"
           "  quorrin --headless --script FILE [same options] [--audio-log FILE]\n"
           "      play a script without a window (default frame 720x1280)\n"
           "  quorrin --headless --autoplay MODE [--size WxH] [--seed N] [--data-dir DIR]\n"
           "          [--audio-log FILE]\n"
           "      let the bot play classic, challenge or adventure:W:L and print the result\n"
           "      (in a fresh data folder, removed afterwards, unless --data-dir is given)\n"
           "  quorrin --watch FILE [--size WxH] [--data-dir DIR]\n"
           "      watch a replay in a window (Space pauses, Right/Left change the speed)\n"
           "  quorrin --headless --verify FILE|LINK\n"
           "      replay it as fast as it goes and print how it ended; exit 1 if it does not hold\n"
           "      (LINK: a replay link, its ?watch= query or its watch= text)\n"
           "  quorrin --link FILE\n"
           "      print the link that plays the replay in the browser game\n"
           "  quorrin --export-replay BOARD FILE [--data-dir DIR]\n"
           "      write a kept game out: classic, challenge, adventure:W:L, today or last\n"
           "\n"
           "Options:\n"
           "  --size WxH         window or frame size in pixels\n"
           "  --seed N           random seed of every game instead of the time of day\n"
           "  --data-dir DIR     folder of the settings file (default $QUORRIN_DATA_DIR,\n"
           "                     else $XDG_DATA_HOME/quorrin, else ~/.local/share/quorrin)\n"
           "  --start MODE       classic, challenge or adventure:W:L instead of the title screen\n"
           "  --headless         run without a window or sound device\n"
           "  --script FILE      the script to play (with --headless)\n"
           "  --autoplay MODE    the bot plays that game (with --headless)\n"
           "  --audio-log FILE   write every sound request to FILE\n"
           "  --record FILE      write the replay of the game played (with --script or --autoplay)\n"
           "  --help             this text\n"
           "  --version          the version\n"
           "  --verbose          say how the window is drawn (software or accelerated, and why)\n"
           "\n"
           "Script, one command a line ('#' starts a comment; X Y in design points, y up):\n"
           "  wait S    frames N    down X Y    move X Y    up X Y    tap X Y    back    shot FILE\n"
           "\n"
           "Controls: the mouse is your finger. Playing: Left/Right or A/D move, Down or S one row,\n"
           "  Space or Enter drop, Up, X or W turn clockwise, Z counter-clockwise, P or Escape pause.\n"
           "  Menus: arrows move the focus, Enter or Space press. Escape or Backspace is the back key.\n"
           "  Game pad: d-pad, A turn or press, B back, X drop, Start pause. F11: full screen.\n";
}

// The first piece is made a std::string because two plain literals can't be joined with +.
std::string versionText() { return std::string("quorrin ") + QUORRIN_VERSION + "\n"; }

// Passes on what was given and leaves the game's own defaults alone otherwise. The remaining
// options, such as size and script, are read from Options by the code that runs the chosen mode.
void applyOptions(const Options& options) {
    if (!options.dataDir.empty()) stage::UserDefault::setDataDir(options.dataDir);
    if (options.seedSet) setSeedOverride(options.seed);
    if (!options.autoplay.empty()) setStartMode(options.autoplay);
    if (!options.startMode.empty()) setStartMode(options.startMode);
}

}  // namespace host
