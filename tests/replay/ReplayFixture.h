// A test that records the games it plays: a store folder of its own, the recorder's finished
// games collected, and the game events of the audio log between two points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "replay/Recorder.h"
#include "replay/Replay.h"
#include "support/DataDirTest.h"

namespace support {

// An audio request of a game, timed in frames from the game's "Ready".
struct GameSound {
    long frame;
    std::string line;              // what, file and volume
    bool operator==(const GameSound& o) const { return frame == o.frame && line == o.line; }
};

inline std::ostream& operator<<(std::ostream& os, const GameSound& s) { return os << s.frame << " " << s.line; }

// The requests a game makes (not the preloads), from its countdown's first sound on, up to
// `frames` frames after the game was set up (the countdown's sound comes 2.5 s in).
inline std::vector<GameSound> gameSounds(size_t from, uint32_t frames) {
    const auto& log = stage::AudioEngine::getInstance()->getLog();
    std::vector<GameSound> sounds;
    float ready = -1;
    for (size_t i = from; i < log.size(); ++i) {
        const stage::AudioLogEntry& e = log[i];
        if (e.what.rfind("preload", 0) == 0) continue;
        if (ready < 0) {
            if (e.what != "effect" || e.file != "sfx/Ready.ogg") continue;
            ready = e.time;
        }
        const long frame = std::lround(double(e.time - ready) * 60);
        if (frame + 150 >= long(frames)) break;
        std::string line = e.what + " " + e.file;
        if (e.volume >= 0) line += " " + std::to_string(e.volume);
        sounds.push_back({frame, line});
    }
    return sounds;
}

class ReplayTest : public DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        stage::UserDefault::setDataDir(m_dataDir);
        replay::setFinishedListener([this](const replay::Replay& r) { m_finished.push_back(r); });
    }
    void TearDown() override {
        replay::setFinishedListener(nullptr);
        DataDirTest::TearDown();
    }
    // Runs frames until the recorder has handed over a game (it sees the end at the next frame).
    bool awaitFinished(int frames = 3) {
        for (int i = 0; i < frames && m_finished.empty(); ++i) stage::Director::getInstance()->mainLoop(1.0f / 60);
        return !m_finished.empty();
    }
    std::vector<replay::Replay> m_finished;
};

}  // namespace support
