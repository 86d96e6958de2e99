// Replays: verifying a ten-minute Classic game in process, without drawing (the goal: at most
// 25 ms), coding and reading its file, and the play step with and without the recorder
// watching the frames (recording must not show in bench_play_step's spread).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChallengeGame.h"
#include "desktop/AutoPlayer.h"
#include "platform/UserDefault.h"
#include "replay/Recorder.h"
#include "replay/Verifier.h"

using namespace stage;

namespace {

// A ten-minute Classic game played by the bot, recorded once for every benchmark here.
const replay::Replay& tenMinuteGame() {
    static std::optional<replay::Replay> game;
    if (game) return *game;
    char pattern[] = "/tmp/quorrin-bench-replay-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    if (!std::getenv("QUORRIN_ASSETS")) setenv("QUORRIN_ASSETS", QUORRIN_ASSET_DIR, 1);
    UserDefault::setDataDir(pattern);
    replay::setFinishedListener([](const replay::Replay& r) { game = r; });
    setSeedOverride(9);
    setStartMode("classic");
    desktop::autoplayGame(720, 1280, 700);
    Director::getInstance()->mainLoop(1.0f / 60);
    replay::setFinishedListener(nullptr);
    if (!game) std::abort();
    return *game;
}

void BM_VerifyTenMinuteClassic(benchmark::State& state) {
    const replay::Replay& game = tenMinuteGame();
    bool ok = true;
    for (auto _ : state) {
        const replay::Verdict v = replay::verify(game);
        ok = ok && v.ok;
        benchmark::DoNotOptimize(v.score);
    }
    if (!ok) state.SkipWithError("the game did not verify");
    state.counters["frames"] = game.frames;
    state.counters["play_seconds"] = game.frames / 60.0;
}
BENCHMARK(BM_VerifyTenMinuteClassic)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EncodeDecodeTenMinuteClassic(benchmark::State& state) {
    const replay::Replay& game = tenMinuteGame();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> file = replay::encode(game);
        replay::Replay back;
        std::string why;
        if (!replay::decode(file, back, why)) state.SkipWithError(why.c_str());
        bytes = file.size();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["inputs"] = double(game.inputs.size());
}
BENCHMARK(BM_EncodeDecodeTenMinuteClassic)->Unit(benchmark::kMicrosecond);

// bench_play_step's loop, once with the recorder on the frames (as every game is played) and
// once with the director's frame hook taken away.
void playStep(benchmark::State& state, bool recorded) {
    const std::string dir = bench::launchGame(recorded ? "replay-step-on" : "replay-step-off");
    GamePlayLayer* play = bench::freshChallengeGame();
    if (!recorded) Director::getInstance()->setFrameHook(nullptr);
    int frame = 0;
    std::vector<double> times;
    for (auto _ : state) {
        if (frame == bench::kFramesPerGame || play->m_board->m_gameOver) {
            play = bench::freshChallengeGame();
            if (!recorded) Director::getInstance()->setFrameHook(nullptr);
            frame = 0;
        }
        const auto start = std::chrono::steady_clock::now();
        Director::getInstance()->mainLoop(bench::kFrame);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
        ++frame;
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_us"] = times[times.size() / 2];
    }
    Director::getInstance()->purge();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BM_PlayStepRecorded(benchmark::State& state) { playStep(state, true); }
void BM_PlayStepNotRecorded(benchmark::State& state) { playStep(state, false); }
BENCHMARK(BM_PlayStepRecorded)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_PlayStepNotRecorded)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

namespace {

// What a verification costs before its first frame: the play screen set up and taken down.
void BM_VerifySetUpOnly(benchmark::State& state) {
    replay::Replay shortGame = tenMinuteGame();
    shortGame.end = replay::End::Left;
    shortGame.frames = 1;
    shortGame.inputs.clear();
    for (auto _ : state) benchmark::DoNotOptimize(replay::verify(shortGame).frames);
}
BENCHMARK(BM_VerifySetUpOnly)->Unit(benchmark::kMillisecond);

}  // namespace
