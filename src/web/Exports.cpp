// The functions the page calls (listed in the link's exported functions): the back key, and
// what the page's tests read. The benchmark's own export is in a build of its own
// (bench/web/PlayStepExport.cpp), not in the page players download.
#include <emscripten.h>

#include <string>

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

}  // extern "C"
