// The frame steps of a Classic game whose every landing saves a new best score, with the
// settings file free (argument 0) and with another process holding its write lock for the
// whole run (argument 1); argument 2 is the same game saving nothing, for comparison. A piece
// is dropped every tenth frame and the score rises every frame, so each landing stores a
// higher record. Reports the longest step (max_us), p99_us and
// median_us, the records saved and the saves the file took; the goal is a p99 under 2 ms in
// both cases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "ChallengeGame.h"
#include "../tests/support/StoreLock.h"

using namespace stage;

namespace {

constexpr const char* kClassicKey = "sd_vantreolite_data_gameplay_classic";

// A new Classic game past its countdown whose every landing is above the best.
GamePlayLayer* freshClassicGame(bool saves) {
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(1);
    state->m_speedUp = true;
    GamePlayScene* scene = GamePlayScene::create();
    Director::getInstance()->replaceScene(scene);
    bench::frames(int(4.7f * 60));
    GamePlayLayer* play = scene->getLayer();
    play->m_board->m_bestScore = saves ? -1 : INT_MAX;
    play->m_board->m_score = UserDefault::getInstance()->getIntegerForKey(kClassicKey, 0);
    return play;
}

void BM_ClassicFrameWithSaves(benchmark::State& state) {
    const bool locked = state.range(0) == 1;
    const bool saves = state.range(0) != 2;
    const std::string dir = bench::launchGame(locked ? "store-locked" : "store-free");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    UserDefault* store = UserDefault::getInstance();
    std::atomic<long> committed{0};
    UserDefault::setCommitListener([&] { ++committed; });
    store->flush();                                // the writer is idle before the lock is taken
    StoreLock other(store->getFilePath(),
                    locked ? "BEGIN IMMEDIATE; INSERT OR REPLACE INTO settings VALUES('held', 1)" : "SELECT 1");
    if (locked && !other.held()) {
        state.SkipWithError("the other process could not lock the store");
        return;
    }
    const long committedBefore = committed;

    GamePlayLayer* play = freshClassicGame(saves);
    int frame = 0, games = 1;
    long records = 0;
    int lastRecord = store->getIntegerForKey(kClassicKey, 0);
    std::vector<double> times;
    for (auto _ : state) {
        if (play->m_board->m_gameOver) {
            play = freshClassicGame(saves);
            ++games;
        }
        ++play->m_board->m_score;
        if (++frame % 10 == 0 && play->m_board->m_piece) play->m_fastDrop = true;
        const auto start = std::chrono::steady_clock::now();
        Director::getInstance()->mainLoop(bench::kFrame);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
        state.SetIterationTime(took.count() / 1e6);
        const int record = store->getIntegerForKey(kClassicKey, 0);
        records += record != lastRecord;
        lastRecord = record;
    }
    const long committedWhileRunning = committed - committedBefore;
    other.release();
    store->flush();
    UserDefault::setCommitListener(nullptr);
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["max_us"] = times.back();
        state.counters["p99_us"] = times[times.size() * 99 / 100];
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["records_saved"] = double(records);
        state.counters["file_commits"] = double(committedWhileRunning);
        state.counters["games"] = games;
    }
    Director::getInstance()->purge();
    UserDefault::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

BENCHMARK(BM_ClassicFrameWithSaves)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
