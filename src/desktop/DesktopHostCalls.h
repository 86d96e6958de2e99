// The desktop's answers to the calls the game makes of its host. There is no leaderboard
// service and no promotion here: the leaderboard is the game's own records popup, the promotion
// wall and the sticker show nothing, a link is printed (and web links open in the browser when
// the game plays in a window), yes on the exit popup ends the game, and a kept game shared
// from the records popup is copied as a link of the game's web address (in a window).
#pragma once

#include "platform/HostCalls.h"

namespace desktop {

class DesktopHostCalls final : public stage::HostCalls {
public:
    // openLinks: hand http and https links to the desktop's browser (a window); without it
    // links are only printed (headless runs, tests).
    explicit DesktopHostCalls(bool openLinks) : m_openLinks(openLinks) {}

    void openLeaderBoard() override;
    void openURL(const char* url) override;
    void showPromotionWall(int placement) override;
    void showSticker() override;
    void exitConfirmed() override;
    bool canShareReplays() override { return m_openLinks; }
    void shareReplay(const std::vector<uint8_t>& replay) override;

private:
    bool m_openLinks;
};

}  // namespace desktop
