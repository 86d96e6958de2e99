// One frame of a Challenge game in progress, drawn off-screen at 720 x 1280: the play screen
// with its HUD and controls, a half-full well, a falling piece with its guide and the rising
// rows. Every 300 frames the game is built afresh so the well never fills. Reports the median
// time to draw a frame (Director::drawScene, the game not stepped) as median_ms and the median
// of a whole frame (stepped and drawn) as frame_median_ms; the goal for drawing is 8 ms or less.
// PLAY_DRAW_SHOT=file.png saves the last frame drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

void BM_PlayDraw(benchmark::State& state) {
    char pattern[] = "/tmp/quorrin-play-draw-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = pattern;
    setenv("QUORRIN_DATA_DIR", dir.c_str(), 1);
    if (!std::getenv("QUORRIN_ASSETS")) setenv("QUORRIN_ASSETS", QUORRIN_ASSET_DIR, 1);
    setSeedOverride(11);
    appInit(720, 1280);
    Director* director = Director::getInstance();
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(720, 1280);
    if (!renderer) {
        state.SkipWithError("no off-screen renderer");
        return;
    }
    frames(1);
    FileOperation::getInstance()->saveBool("sd_vantreolite_data_help_firstshow", false);

    GamePlayLayer* play = freshGame();
    for (int i = 0; i < 5; ++i) director->drawScene(*renderer);  // textures made, caches warm
    int frame = 0;
    std::vector<double> draws, wholes;
    for (auto _ : state) {
        if (frame == kFramesPerGame || play->m_board->m_gameOver) {
            play = freshGame();
            frame = 0;
        }
        const auto start = std::chrono::steady_clock::now();
        director->mainLoop(kFrame);
        const auto stepped = std::chrono::steady_clock::now();
        director->drawScene(*renderer);
        const auto end = std::chrono::steady_clock::now();
        const std::chrono::duration<double, std::milli> draw = end - stepped, whole = end - start;
        draws.push_back(draw.count());
        wholes.push_back(whole.count());
        state.SetIterationTime(draw.count() / 1000);
        ++frame;
    }
    if (!draws.empty()) {
        std::sort(draws.begin(), draws.end());
        std::sort(wholes.begin(), wholes.end());
        state.counters["median_ms"] = draws[draws.size() / 2];
        state.counters["p90_ms"] = draws[draws.size() * 9 / 10];
        state.counters["frame_median_ms"] = wholes[wholes.size() / 2];
    }
    if (const char* shot = std::getenv("PLAY_DRAW_SHOT")) renderer->saveFrame(shot);
    director->purge();
    renderer.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

BENCHMARK(BM_PlayDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
