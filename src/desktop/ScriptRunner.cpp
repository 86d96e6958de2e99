/*
 * Plays a parsed script against the game without a window and turns the outcome into an exit code.
 * runHeadless reads and parses the script, checks the outputs, starts the game and gives the steps
 * to ScriptRunner::run, which advances frames, sends touches and saves shots through the shared
 * Director. Game time passes only in frame(), so touches and shots between two waits fall on the
 * same moment. Errors travel back as text, and the first one found is the one printed.
 */
#include "desktop/ScriptRunner.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "desktop/AudioLog.h"
#include "desktop/OutputFiles.h"
#include "desktop/ReplayFiles.h"
#include "desktop/StopSignals.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/Renderer.h"
#include "platform/TouchDispatcher.h"
#include "screens/AppEntry.h"

namespace desktop {

ScriptRunner::ScriptRunner(int frameWidth, int frameHeight, std::string fileName)
    : m_width(frameWidth), m_height(frameHeight), m_fileName(std::move(fileName)) {}

ScriptRunner::~ScriptRunner() = default;

// Returns whether the script can go on. The end is tested before the step as well, since a touch
// or the back key may have ended the game between frames. A stop signal also gives false but
// leaves m_ended alone, which lets run() tell the two apart.
bool ScriptRunner::frame() {
    stage::Director* director = stage::Director::getInstance();
    if (director->isEnded()) m_ended = true;
    if (m_ended || stopSignal()) return false;
    // A fixed step, so the game time a script covers does not depend on how fast the machine runs
    // it.
    director->mainLoop(1.0f / 60);
    if (director->isEnded()) m_ended = true;
    return !m_ended;
}

void ScriptRunner::touch(ScriptCommand command, float x, float y) {
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    if (!view) return;
    // Scripts give design coordinates, while the view's touch handlers are fed frame pixels.
    stage::Vec2 pixel = view->designToFrame(stage::Vec2(x, y));
    // One finger with the id 0 throughout, so a move or an up belongs to the down before it.
    intptr_t ids[1] = {0};
    float xs[1] = {pixel.x};
    float ys[1] = {pixel.y};
    switch (command) {
        case ScriptCommand::Down: view->handleTouchesBegin(1, ids, xs, ys); break;
        case ScriptCommand::Move: view->handleTouchesMove(1, ids, xs, ys); break;
        case ScriptCommand::Up: view->handleTouchesEnd(1, ids, xs, ys); break;
        default: break;
    }
}

bool ScriptRunner::shot(const std::string& file, std::string& error) {
    // Created at the first shot and used again for later ones; a script without shots never needs
    // a renderer.
    if (!m_renderer) {
        m_renderer = stage::Renderer::createOffscreen(m_width, m_height);
        // Shots are few and far between: a frame keeps no scaled copies of its pictures, and
        // the new pictures of a shot are decoded side by side.
        if (m_renderer) m_renderer->setKeepsFrames(true);
    }
    if (!m_renderer) {
        error = "cannot draw a frame of " + std::to_string(m_width) + "x" + std::to_string(m_height);
        return false;
    }
    stage::Director::getInstance()->drawScene(*m_renderer);
    return m_renderer->saveFrame(file, error);
}

// False comes with a reason in error. A game that ends early is no failure: the remaining steps
// are skipped with a printed line and the result is true.
bool ScriptRunner::run(const std::vector<ScriptStep>& steps, std::string& error) {
    for (const ScriptStep& step : steps) {
        if (m_ended) break;
        switch (step.command) {
            case ScriptCommand::Wait:
            case ScriptCommand::Frames:
                // The count is tested before frame() is called, so zero frames advance nothing; an
                // end or a stop signal breaks off a long wait.
                for (long i = 0; i < step.frames && frame(); ++i) {}
                break;
            case ScriptCommand::Down:
            case ScriptCommand::Move:
            case ScriptCommand::Up:
                touch(step.command, step.x, step.y);
                break;
            case ScriptCommand::Tap:
                touch(ScriptCommand::Down, step.x, step.y);
                // The frame in between lets the game see the press before the release. If the game
                // ends in it, no release is sent.
                if (frame()) touch(ScriptCommand::Up, step.x, step.y);
                break;
            case ScriptCommand::Back:
                if (auto* keypad = stage::Director::getInstance()->getKeypadDispatcher()) keypad->dispatchBackKey();
                break;
            case ScriptCommand::Shot: {
                std::string reason;
                if (!shot(step.file, reason)) {
                    error = m_fileName + ":" + std::to_string(step.line) + ": cannot save the frame to " +
                            host::quoted(step.file) + ": " + reason;
                    return false;
                }
                break;
            }
        }
        // Tested after the step, so a signal during the last step still makes the run fail.
        if (stopSignal()) {
            error = m_fileName + ":" + std::to_string(step.line) + ": stopped by " + stopSignalName() +
                    "; the rest of the script is skipped";
            return false;
        }
        std::string logError;
        // A log that has failed stops the run at this step instead of at the end.
        if (m_audioLog && !m_audioLog->ok(logError)) {
            error = "quorrin: " + logError;
            return false;
        }
        if (m_ended) {
            std::printf("%s:%d: the game has ended; the rest of the script is skipped\n", m_fileName.c_str(), step.line);
            break;
        }
    }
    return true;
}

int runHeadless(const host::Options& options) {
    std::string text, error;
    if (!readScriptFile(options.script, text, error)) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return 1;
    }
    // Only for messages; files are opened and compared by the unaltered options.script.
    const std::string shownName = host::printable(options.script);
    Script script = parseScript(text, shownName);
    text = std::string();

    // Nothing is played when a shot would overwrite what the run reads.
    const InputFiles inputs = runInputs(options.script);
    // All shots are checked ahead, including those before a line that did not parse, because they
    // will be played.
    for (const ScriptStep& step : script.steps) {
        if (step.command != ScriptCommand::Shot) continue;
        const std::string input = inputs.overwrittenBy(step.file);
        if (!input.empty()) {
            std::fprintf(stderr, "%s:%d: will not save the frame %s over %s\n", shownName.c_str(), step.line,
                         host::quoted(step.file).c_str(), input.c_str());
            return 1;
        }
    }

    AudioLogFile audioLog;
    if (!audioLog.open(options.audioLog, error, options.script)) {
        std::fprintf(stderr, "quorrin: %s\n", error.c_str());
        return 1;
    }

    // A width or height of 0 takes the default.
    int width = options.width ? options.width : host::kDefaultHeadlessWidth;
    int height = options.height ? options.height : host::kDefaultHeadlessHeight;
    appInit(width, height);

    // Must exist before the script runs, since it hears only of games that finish while its
    // listener is set.
    GameRecordFile record(options.record, options.script);
    ScriptRunner runner(width, height, shownName);
    runner.watch(&audioLog);
    bool ran = runner.run(script.steps, error);
    // The steps before the bad line have been played by now. An error from the run itself takes
    // precedence over the parse error.
    if (ran && !script.ok) error = script.error;
    std::string recordError;
    // After any earlier error finish is not called, so a failed run writes no replay file.
    if (error.empty() && !record.finish(recordError)) error = "quorrin: " + recordError;

    std::string logError;
    // close stands first in the condition so that the log is closed even after an error; its own
    // message is used only when there is no other.
    if (!audioLog.close(logError) && error.empty()) error = "quorrin: " + logError;
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace desktop
