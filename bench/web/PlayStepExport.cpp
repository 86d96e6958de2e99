// The page's benchmark of the play screen's frame step, exported as quorrin_bench_play_step.
// It is linked only into the benchmark's own build of the page (quorrin_web_bench, which
// tools/web/build.sh --bench makes for bench/web_report.mjs), never into the page players download.
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "ChallengeGame.h"
#include "platform/Director.h"

extern "C" {

// The play screen's frame step, not drawn, as the native benchmark runs it: a Challenge game
// with a fixed seed, half full, a row about to rise, built afresh every 300 frames. Returns the
// median step in microseconds. The browser's clock is coarse (a tenth of a millisecond without
// cross-origin isolation) and a step takes far less, so each game's 300 steps are timed as one
// run and the run's mean step is one sample: the result is the median of those means. The page
// is left in that game.
EMSCRIPTEN_KEEPALIVE double quorrin_bench_play_step(int frames) {
    constexpr int kBatch = bench::kFramesPerGame;
    if (frames <= 0) return 0;
    stage::Director* director = stage::Director::getInstance();
    stage::Renderer* renderer = director->getRenderer();
    director->setRenderer(nullptr);
    setSeedOverride(11);
    FileOperation::getInstance()->saveBool("sd_vantreolite_data_help_firstshow", false);
    GamePlayLayer* play = bench::freshChallengeGame();
    std::vector<double> times;
    int inGame = 0;
    for (int done = 0; done < frames;) {
        if (inGame + kBatch > bench::kFramesPerGame || play->m_board->m_gameOver) {
            play = bench::freshChallengeGame();
            inGame = 0;
        }
        const int n = std::min(kBatch, frames - done);
        const double start = emscripten_get_now();
        for (int i = 0; i < n; ++i) director->mainLoop(bench::kFrame);
        times.push_back((emscripten_get_now() - start) * 1000 / n);
        done += n;
        inGame += n;
    }
    director->setRenderer(renderer);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // extern "C"
