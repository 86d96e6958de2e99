// The browser's answers to the game's host calls. The leaderboard is the game's own records
// popup, as on the desktop; a web link opens in a new tab. What a phone answers with its store
// and its promotion wall means nothing in a browser, so there the rate popup's store link and
// the more-games button both open the game's own web address in a new tab: a player who wants
// to rate it or see more finds that there. The exit popup's yes asks for the promotion wall
// too, just before it confirms leaving: a wall asked for in the same moment as the exit is the
// exit's, and the page that leaves opens nothing. The sticker has nothing behind it.
#pragma once

#include "platform/HostCalls.h"

namespace web {

// The game's web address (the build's QUORRIN_WEB_URL).
const char* gameWebAddress();
// The link a browser can follow for one the game hands over: a web link as it is, a store
// link as the game's web address, anything else none (null).
const char* browserLinkFor(const char* url);

class WebHostCalls final : public stage::HostCalls {
public:
    void openLeaderBoard() override;
    void openURL(const char* url) override;
    void showPromotionWall(int placement) override;
    void showSticker() override {}
    void exitConfirmed() override;
    // A kept game's link: to the share sheet where the browser has one, else the clipboard.
    bool canShareReplays() override { return true; }
    void shareReplay(const std::vector<uint8_t>& replay) override;
};

}  // namespace web
