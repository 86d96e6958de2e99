// The page's cover over the game: shell.js covers the canvas while a phone lies on its side and
// tells the game here.
#include <emscripten.h>

#include "web/WebHost.h"

extern "C" {

// 1 when the page covers the game, 0 when it is seen again.
EMSCRIPTEN_KEEPALIVE void quorrin_cover(int covered) {
    if (web::WebHost* host = web::WebHost::instance()) host->setCovered(covered != 0);
}

}  // extern "C"
