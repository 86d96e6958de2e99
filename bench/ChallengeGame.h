// A Challenge game in progress for the play-screen benchmarks: a fresh settings folder, the
// game launched at 720 x 1280 with a fixed seed and the first-game help already seen, and a
// game past its countdown whose lower ten rows are full but for one gap each.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

namespace bench {

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerGame = 300;   // then the game is built afresh so the well never fills

inline void frames(int n) {
    for (int i = 0; i < n; ++i) stage::Director::getInstance()->mainLoop(kFrame);
}

// Launches the game once; returns its settings folder, empty when none can be made.
inline std::string launchGame(const char* name) {
    std::string pattern = std::string("/tmp/quorrin-") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    setenv("QUORRIN_DATA_DIR", pattern.c_str(), 1);
    if (!std::getenv("QUORRIN_ASSETS")) setenv("QUORRIN_ASSETS", QUORRIN_ASSET_DIR, 1);
    setSeedOverride(11);
    appInit(720, 1280);
    frames(1);
    FileOperation::getInstance()->saveBool("sd_vantreolite_data_help_firstshow", false);
    return pattern;
}

// A new Challenge game past its countdown, half full, a row about to rise.
inline GamePlayLayer* freshChallengeGame() {
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(2);
    state->m_speedUp = state->m_risingRows = state->m_scoreToTime = true;
    GamePlayScene* scene = GamePlayScene::create();
    stage::Director::getInstance()->replaceScene(scene);
    frames(int(4.7f * 60));
    GamePlayLayer* play = scene->getLayer();
    GorvelBoard* board = play->m_board;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if (c != (r * 3) % 10 && !board->m_cells[r][c])
                if (Brick* brick = board->initBrick(stage::Vec2(float(c), float(r)), 1 + (r + c) % 7))
                    board->addBrick(brick);
    play->m_newRowCountdown = 2.5f;
    stage::AudioEngine::getInstance()->clearLog();
    return play;
}

}  // namespace bench
