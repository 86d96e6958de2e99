// One frame of a Challenge game, not drawn: a half-full well, a falling piece, the clock and
// the rising rows (one rises in every stretch of five seconds). Every 300 frames the game is
// built afresh so the well never fills. Reports the median frame time as median_us; the goal
// is 50 µs or less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

using namespace stage;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerGame = 300;

void frames(int n) {
    for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(kFrame);
}

// A Challenge game past its countdown, its lower ten rows full but for one gap each.
GamePlayLayer* freshGame() {
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(2);
    state->m_speedUp = state->m_risingRows = state->m_scoreToTime = true;
    GamePlayScene* scene = GamePlayScene::create();
    Director::getInstance()->replaceScene(scene);
    frames(int(4.7f * 60));
    GamePlayLayer* play = scene->getLayer();
    GorvelBoard* board = play->m_board;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if (c != (r * 3) % 10 && !board->m_cells[r][c])
                if (Brick* brick = board->initBrick(Vec2(float(c), float(r)), 1 + (r + c) % 7)) board->addBrick(brick);
    play->m_newRowCountdown = 2.5f;
    AudioEngine::getInstance()->clearLog();
    return play;
}

void BM_PlayFrameStep(benchmark::State& state) {
    char pattern[] = "/tmp/quorrin-play-step-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = pattern;
    setenv("QUORRIN_DATA_DIR", dir.c_str(), 1);
    if (!std::getenv("QUORRIN_ASSETS")) setenv("QUORRIN_ASSETS", QUORRIN_ASSET_DIR, 1);
    setSeedOverride(11);
    appInit(720, 1280);
    frames(1);
    FileOperation::getInstance()->saveBool("sd_vantreolite_data_help_firstshow", false);

    GamePlayLayer* play = freshGame();
    int frame = 0, games = 1, rows = 0, falling = 0;
    std::vector<double> times;
    for (auto _ : state) {
        if (frame == kFramesPerGame || play->m_board->m_gameOver) {
            play = freshGame();
            frame = 0;
            ++games;
        }
        const float countdown = play->m_newRowCountdown;
        const auto start = std::chrono::steady_clock::now();
        Director::getInstance()->mainLoop(kFrame);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
        ++frame;
        rows += play->m_newRowCountdown > countdown;
        falling += play->m_board->m_piece != nullptr;
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p90_us"] = times[times.size() * 9 / 10];
        // What the frames did: games built, rows risen, share of frames with a falling piece.
        state.counters["games"] = games;
        state.counters["rows_risen"] = rows;
        state.counters["falling_share"] = double(falling) / double(times.size());
    }
    Director::getInstance()->purge();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

BENCHMARK(BM_PlayFrameStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
