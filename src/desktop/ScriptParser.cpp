// The script language of the headless runner: one command a line, checked before it runs.
#include <cmath>
#include <sstream>

#include "desktop/ScriptRunner.h"

namespace desktop {

namespace {

// Any run of white space separates two words, so no word is ever empty.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

std::string trim(const std::string& s) {
    // The \r in the set lets scripts with Windows line ends parse the same.
    size_t a = s.find_first_not_of(" \t\r\n\v\f");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(a, b - a + 1);
}

}  // namespace

// Stops at the first bad line with ok false and the reason in error, but still returns the steps
// before it; runHeadless plays those and reports the error afterwards. A script that ends with the
// touch still down is accepted.
Script parseScript(const std::string& text, const std::string& fileName) {
    Script script;
    // Follows the touch through the lines as they are parsed, so the steps handed out never hold a
    // move or an up without a down before it.
    bool touchDown = false;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    // Takes lineNumber by reference and so names the line being parsed at the time of the call.
    auto bad = [&](const std::string& reason) {
        script.ok = false;
        script.error = fileName + ":" + std::to_string(lineNumber) + ": " + reason;
    };
    while (std::getline(in, raw)) {
        ++lineNumber;
        std::string line = raw;
        size_t hash = line.find('#');
        // The comment is cut before the line is split, so no argument can contain a #, not even a
        // shot's file name.
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        std::vector<std::string> w = words(line);
        // The line is not blank here, so there is a first word.
        const std::string& name = w[0];
        ScriptStep step;
        step.line = lineNumber;
        auto arguments = [&](size_t n) {
            // The command itself is w[0] and does not count as an argument.
            if (w.size() - 1 == n) return true;
            bad(name + " takes " + (n == 0 ? std::string("no arguments") : n == 1 ? "one argument" : "two arguments") +
                ", got " + std::to_string(w.size() - 1));
            return false;
        };
        if (name == "wait") {
            if (!arguments(1)) return script;
            double seconds;
            if (!host::parseNumber(w[1], 0, kMaxWaitSeconds, seconds)) {
                bad("bad number of seconds " + host::quoted(w[1]) + " (0 to " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + ")");
                return script;
            }
            step.command = ScriptCommand::Wait;
            // 60 frames make a second, matching the step in ScriptRunner::frame. The result is
            // rounded to the nearest frame: wait 0.51 is 30.6 and gives 31 frames, wait 0.008 is
            // 0.48 and gives none.
            step.frames = std::lround(seconds * 60);
        } else if (name == "frames") {
            if (!arguments(1)) return script;
            long long n;
            if (!host::parseInteger(w[1], 0, kMaxFrames, n)) {
                bad("bad number of frames " + host::quoted(w[1]) + " (0 to " + std::to_string(kMaxFrames) + ")");
                return script;
            }
            step.command = ScriptCommand::Frames;
            step.frames = static_cast<long>(n);
        } else if (name == "down" || name == "move" || name == "up" || name == "tap") {
            if (!arguments(2)) return script;
            double x, y;
            // The limits apply on both sides of zero, so a touch may lie outside the screen.
            if (!host::parseNumber(w[1], -kMaxCoordinate, kMaxCoordinate, x)) {
                bad("bad x coordinate " + host::quoted(w[1]));
                return script;
            }
            if (!host::parseNumber(w[2], -kMaxCoordinate, kMaxCoordinate, y)) {
                bad("bad y coordinate " + host::quoted(w[2]));
                return script;
            }
            step.x = static_cast<float>(x);
            step.y = static_cast<float>(y);
            if (name == "down") {
                if (touchDown) { bad("down while the touch is already down"); return script; }
                step.command = ScriptCommand::Down;
                touchDown = true;
            } else if (name == "move") {
                if (!touchDown) { bad("move without a touch down"); return script; }
                step.command = ScriptCommand::Move;
            } else if (name == "up") {
                if (!touchDown) { bad("up without a touch down"); return script; }
                step.command = ScriptCommand::Up;
                touchDown = false;
            } else {
                // A tap goes down and up by itself, so touchDown stays false after it.
                if (touchDown) { bad("tap while the touch is already down"); return script; }
                step.command = ScriptCommand::Tap;
            }
        } else if (name == "back") {
            if (!arguments(0)) return script;
            step.command = ScriptCommand::Back;
        } else if (name == "shot") {
            // Taken from the line and not from the words, which keeps spaces inside the name: shot
            // my  frame.png saves to "my  frame.png" with both spaces. The 4 skips the word shot.
            std::string file = trim(line.substr(4));
            if (file.empty()) { bad("shot needs a file name"); return script; }
            if (file.size() > host::kMaxPathLength) { bad("file name too long: " + host::quoted(file)); return script; }
            step.command = ScriptCommand::Shot;
            step.file = file;
        } else {
            bad("unknown command " + host::quoted(name));
            return script;
        }
        // Reached only by a line that passed its checks; every failure above returns first.
        script.steps.push_back(std::move(step));
    }
    return script;
}

}  // namespace desktop
