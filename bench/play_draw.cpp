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

#include "ChallengeGame.h"

using namespace stage;

namespace {

using bench::frames;
using bench::kFrame;
using bench::kFramesPerGame;

void BM_PlayDraw(benchmark::State& state) {
    const std::string dir = bench::launchGame("play-draw");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Director* director = Director::getInstance();
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(720, 1280);
    if (!renderer) {
        state.SkipWithError("no off-screen renderer");
        return;
    }

    GamePlayLayer* play = bench::freshChallengeGame();
    for (int i = 0; i < 5; ++i) director->drawScene(*renderer);  // textures made, caches warm
    int frame = 0;
    std::vector<double> draws, wholes;
    for (auto _ : state) {
        if (frame == kFramesPerGame || play->m_board->m_gameOver) {
            play = bench::freshChallengeGame();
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
