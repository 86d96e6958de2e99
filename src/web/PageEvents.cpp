// What the page tells the game beside the back key: shell.js covers the canvas while a phone
// lies on its side, and packs.js says when the rest of the game's files has arrived.
#include <emscripten.h>

#include "web/ReplayLinks.h"
#include "web/WebHost.h"

extern "C" {

// 1 when the page covers the game, 0 when it is seen again.
EMSCRIPTEN_KEEPALIVE void quorrin_cover(int covered) {
    if (web::WebHost* host = web::WebHost::instance()) host->setCovered(covered != 0);
}

// Every file of the game is in its folder now: the touches held meanwhile go on.
EMSCRIPTEN_KEEPALIVE void quorrin_files_arrived() {
    if (web::WebHost* host = web::WebHost::instance()) host->filesArrived();
    web::watchLinkWhenReady();                     // a replay link waits for the play screen's files
}

}  // extern "C"
