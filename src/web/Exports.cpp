// The functions the page calls (listed in the link's exported functions): the back key, and
// what the page's tests and benchmarks read.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChallengeGame.h"
#include "platform/AudioEngine.h"
#include "platform/Director.h"
#include "platform/UserDefault.h"
#include "web/WebHost.h"
#include "web/WebStore.h"

extern "C" {

// The back key: the page's history handler calls it when the player goes back.
EMSCRIPTEN_KEEPALIVE void quorrin_back() {
    if (web::WebHost* host = web::WebHost::instance()) host->backKey();
}

// The player's first gesture (storage.js calls it from the event): opens the sound device.
// 1 when there is one.
EMSCRIPTEN_KEEPALIVE int quorrin_unlock_audio() {
    web::WebHost* host = web::WebHost::instance();
    return host && host->unlockAudio() ? 1 : 0;
}

// The audio engine's whole request log, one request a line (as --audio-log writes it). The
// text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorrin_audio_log() {
    static std::string text;
    text.clear();
    for (const stage::AudioLogEntry& entry : stage::AudioEngine::getInstance()->getLog()) {
        text += entry.line();
        text += '\n';
    }
    return text.c_str();
}

// A settings key as the game reads it.
EMSCRIPTEN_KEEPALIVE int quorrin_store_int(const char* key, int defaultValue) {
    if (!key) return defaultValue;
    return stage::UserDefault::getInstance()->getIntegerForKey(key, defaultValue);
}

// Frames the game has run since it started.
EMSCRIPTEN_KEEPALIVE int quorrin_frames() {
    web::WebHost* host = web::WebHost::instance();
    return host ? static_cast<int>(host->frameCount()) : 0;
}

// 1 when the settings store is kept in IndexedDB, 0 when it lasts only for this visit.
EMSCRIPTEN_KEEPALIVE int quorrin_storage_persistent() { return web::storeIsPersistent() ? 1 : 0; }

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
