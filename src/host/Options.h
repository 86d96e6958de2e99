// The game's command line, read by both hosts: the desktop game's arguments, and the page's
// query made into arguments (?seed=N as --seed N).
//
//   quorrin [--size WxH] [--seed N] [--data-dir DIR] [--start MODE]                play in a window
//   quorrin --headless --script FILE [same options] [--audio-log FILE]             play a script
//   quorrin --headless --autoplay MODE [--size, --seed, --data-dir, --audio-log]   let the bot play
//   quorrin --watch FILE [--size, --data-dir]                          watch a replay in a window
//   quorrin --headless --verify FILE|LINK                              replay it as fast as it goes
//   quorrin --link FILE                                                print the replay's link
//   quorrin --export-replay BOARD FILE [--data-dir DIR]                write a kept game out
//   --record FILE with --script or --autoplay                          write the game's replay
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

struct Options {
    int width = 0, height = 0;                     // --size; 0 = the mode's default
    bool seedSet = false;
    long seed = 0;
    std::string dataDir;
    std::string startMode;
    bool headless = false;
    std::string script;
    std::string autoplay;                          // --autoplay MODE: the bot plays that game
    std::string audioLog;
    std::string watch;                             // --watch FILE
    std::string verify;                            // --verify FILE or LINK
    std::string link;                              // --link FILE
    std::string exportBoard, exportFile;           // --export-replay BOARD FILE
    std::string record;                            // --record FILE
    bool help = false;
    bool version = false;
    bool verbose = false;                          // --verbose: says how the window is drawn
};

struct OptionsResult {
    bool ok = false;
    std::string error;                             // names the option and what is wrong
    Options options;
};

constexpr int kDefaultWindowWidth = 540, kDefaultWindowHeight = 960;
constexpr int kDefaultHeadlessWidth = 720, kDefaultHeadlessHeight = 1280;
constexpr int kMinFrameSide = 32, kMaxFrameSide = 8192;
constexpr size_t kMaxPathLength = 4096;           // longer file or folder names are refused
constexpr size_t kEchoLength = 60;                 // characters of a value a message quotes

OptionsResult parseOptions(const std::vector<std::string>& args);  // without the program name
OptionsResult parseOptions(int argc, const char* const* argv);
std::string usage();
std::string versionText();

// Whether a command-line value names a replay link rather than a file: it starts with
// http://, https://, ?watch= or watch= (a file of such a name is given as ./watch=...).
bool isReplayLink(const std::string& text);

// Hands the options to the game: data folder, random seed, start mode.
void applyOptions(const Options& options);

// A value as a message quotes it: bytes that are not printable (control bytes, broken UTF-8)
// as \xNN, and past kEchoLength characters cut, with the whole length in bytes.
std::string printable(const std::string& text);
std::string quoted(const std::string& text);      // printable(text) in single quotes

// Strict number parsing: the whole text, decimal only, within [min, max]; no NaN or infinity.
bool parseInteger(const std::string& text, long long min, long long max, long long& out);
bool parseNumber(const std::string& text, double min, double max, double& out);

}  // namespace host
