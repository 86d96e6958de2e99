// The desktop host's answers: the records popup, links, and the end of the game.
#include "desktop/DesktopHostCalls.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "desktop/ReplayLink.h"
#include "platform/Director.h"
#include "screens/RecordsLayer.h"

namespace desktop {

namespace {

bool isWebLink(const char* url) {
    return std::strncmp(url, "https://", 8) == 0 || std::strncmp(url, "http://", 7) == 0;
}

}  // namespace

void DesktopHostCalls::openLeaderBoard() { RecordsLayer::showOnTitle(); }

// Store links (market://) mean nothing on the desktop: they are only printed.
void DesktopHostCalls::openURL(const char* url) {
    std::printf("quorrin: link %s\n", url);
    std::fflush(stdout);
    if (m_openLinks && isWebLink(url) && SDL_OpenURL(url) != 0)
        std::fprintf(stderr, "quorrin: cannot open %s: %s\n", url, SDL_GetError());
}

void DesktopHostCalls::showPromotionWall(int) {}

void DesktopHostCalls::showSticker() {}

// The link goes to the desktop's clipboard, for pasting into a message or a browser.
void DesktopHostCalls::shareReplay(const std::vector<uint8_t>& replay) {
    const std::string link = replayLink(QUORRIN_WEB_URL, replay);
    std::printf("quorrin: replay link %s\n", link.c_str());
    std::fflush(stdout);
    const bool copied = SDL_SetClipboardText(link.c_str()) == 0;
    if (!copied) std::fprintf(stderr, "quorrin: cannot copy the link: %s\n", SDL_GetError());
    RecordsLayer::linkShared(copied ? RecordsLayer::Shared::Copied : RecordsLayer::Shared::Failed);
}

// At its next frame the director tears the scene down and the loop ends; the host closes the
// store after that, once the last screen has left.
void DesktopHostCalls::exitConfirmed() { stage::Director::getInstance()->end(); }

}  // namespace desktop
