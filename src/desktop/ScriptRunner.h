// The headless runner: plays a script of touches, waits, back keys and screenshots.
//
//   wait S        advance S seconds in frames of 1/60 s
//   frames N      advance N frames
//   down X Y      touch begins        move X Y    touch moves      up X Y    touch ends
//   tap X Y       down, one frame, up
//   back          the back key
//   shot FILE     save the current frame as PNG
//
// One command a line, '#' starts a comment, blank lines are fine. Coordinates are design points
// with y up; they are turned into frame pixels and go through the GL view like real touches.
// A bad line stops the run with "FILE:LINE: reason" and a non-zero exit status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/Options.h"

namespace stage {
class Renderer;
}

namespace desktop {

class AudioLogFile;

enum class ScriptCommand { Wait, Frames, Down, Move, Up, Tap, Back, Shot };

struct ScriptStep {
    ScriptCommand command;
    int line = 0;                                  // 1-based line number in the file
    long frames = 0;                               // wait, frames
    float x = 0, y = 0;                            // down, move, up, tap
    std::string file;                              // shot
};

struct Script {
    std::vector<ScriptStep> steps;                 // every good line before the first bad one
    bool ok = true;
    std::string error;                             // "FILE:LINE: reason" when !ok
};

constexpr double kMaxWaitSeconds = 3600;
constexpr long kMaxFrames = 216000;                // an hour of frames
constexpr double kMaxCoordinate = 100000;

Script parseScript(const std::string& text, const std::string& fileName);

class ScriptRunner {
public:
    ScriptRunner(int frameWidth, int frameHeight, std::string fileName);
    ~ScriptRunner();
    // Runs the steps on the launched game. False, with "FILE:LINE: reason", when a step fails.
    // Stops early (true) once the game has ended.
    bool run(const std::vector<ScriptStep>& steps, std::string& error);
    bool gameEnded() const { return m_ended; }
    // The run stops, with the log's error, once a line of this log could not be written.
    void watch(const AudioLogFile* audioLog) { m_audioLog = audioLog; }

private:
    bool frame();                                  // one frame; false once the game has ended
    void touch(ScriptCommand command, float x, float y);
    bool shot(const std::string& file, std::string& error);

    int m_width, m_height;
    std::string m_fileName;
    std::unique_ptr<stage::Renderer> m_renderer;
    bool m_ended = false;
    const AudioLogFile* m_audioLog = nullptr;
};

// The whole headless run: reads and parses the script, refuses shots and an audio log that
// would overwrite the settings store or the script, launches the game with the frame size,
// plays the script and writes the audio log. Returns the exit status: 0, or 1 after one line
// naming the file or the line that failed.
int runHeadless(const host::Options& options);

}  // namespace desktop
