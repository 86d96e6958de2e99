#include "web/WebHostCalls.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "platform/Director.h"
#include "screens/RecordsLayer.h"

namespace web {

namespace {

bool isWebLink(const char* url) {
    return std::strncmp(url, "https://", 8) == 0 || std::strncmp(url, "http://", 7) == 0;
}

// A new tab that cannot reach back into the game's page.
EM_JS(void, openInNewTab, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });

}  // namespace

void WebHostCalls::openLeaderBoard() { RecordsLayer::showOnTitle(); }

void WebHostCalls::openURL(const char* url) {
    std::printf("quorrin: link %s\n", url);
    if (isWebLink(url)) openInNewTab(url);
}

// The game ends at its next frame; the host then asks the page to leave (Module.onExitGame).
void WebHostCalls::exitConfirmed() { stage::Director::getInstance()->end(); }

}  // namespace web
