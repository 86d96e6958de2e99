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

#include "ChallengeGame.h"

using namespace stage;

namespace {

using bench::frames;
using bench::kFrame;
using bench::kFramesPerGame;

void BM_PlayFrameStep(benchmark::State& state) {
    const std::string dir = bench::launchGame("play-step");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }

    GamePlayLayer* play = bench::freshChallengeGame();
    int frame = 0, games = 1, rows = 0, falling = 0;
    std::vector<double> times;
    for (auto _ : state) {
        if (frame == kFramesPerGame || play->m_board->m_gameOver) {
            play = bench::freshChallengeGame();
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
