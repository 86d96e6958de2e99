#include "web/WebHostCalls.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "platform/Director.h"
#include "screens/LeaderboardLayer.h"
#include "web/ReplayLinks.h"

#ifndef QUORRIN_WEB_URL
#define QUORRIN_WEB_URL "https://quorrin.example"
#endif

namespace web {

namespace {

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A new tab that cannot reach back into the game's page.
EM_JS(void, openInNewTab, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });

// The tab opens once the game's frame is over, unless the exit is confirmed before then.
EM_JS(void, openInNewTabSoon, (const char* url), {
    var link = UTF8ToString(url);
    if (Module.quorrinWallTimer) clearTimeout(Module.quorrinWallTimer);
    Module.quorrinWallTimer = setTimeout(function() {
        Module.quorrinWallTimer = 0;
        window.open(link, '_blank', 'noopener');
    }, 0);
});

// The origin into out (cut to size), and its whole length in bytes.
EM_JS(int, originText, (char* out, int size), {
    var origin = (location.protocol === 'http:' || location.protocol === 'https:') ? location.origin : "";
    if (size > 0) stringToUTF8(origin, out, size);
    return lengthBytesUTF8(origin);
});

EM_JS(void, forgetNewTab, (), {
    if (Module.quorrinWallTimer) clearTimeout(Module.quorrinWallTimer);
    Module.quorrinWallTimer = 0;
});

}  // namespace

std::string pageOrigin() {
    char text[256];
    const int length = originText(text, sizeof text);
    return length > 0 && length < int(sizeof text) ? std::string(text, size_t(length)) : std::string();
}

const char* gameWebAddress() { return QUORRIN_WEB_URL; }

const char* browserLinkFor(const char* url) {
    if (!url) return nullptr;
    if (startsWith(url, "https://") || startsWith(url, "http://")) return url;
    if (startsWith(url, "market://") || startsWith(url, "itms-apps://")) return gameWebAddress();
    return nullptr;
}

void WebHostCalls::openLeaderBoard() { LeaderboardLayer::showOnTitle(); }

void WebHostCalls::openURL(const char* url) {
    std::printf("quorrin: link %s\n", url);
    if (const char* link = browserLinkFor(url)) openInNewTab(link);
}

void WebHostCalls::showPromotionWall(int) { openInNewTabSoon(gameWebAddress()); }

void WebHostCalls::shareReplay(const std::vector<uint8_t>& replay) { shareReplayLink(replay); }

// The game ends at its next frame; the host then asks the page to leave (Module.onExitGame).
void WebHostCalls::exitConfirmed() {
    forgetNewTab();
    stage::Director::getInstance()->end();
}

}  // namespace web
