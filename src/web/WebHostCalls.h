// The browser's answers to the game's host calls, as the desktop's: the leaderboard is the
// game's own records popup, a web link opens in a new tab (a store link means nothing in a
// browser and is only written to the console), yes on the exit popup ends the game and the
// page is asked to leave; the promotion wall and the sticker have nothing behind them.
#pragma once

#include "platform/HostCalls.h"

namespace web {

class WebHostCalls final : public stage::HostCalls {
public:
    void openLeaderBoard() override;
    void openURL(const char* url) override;
    void showPromotionWall(int) override {}
    void showSticker() override {}
    void exitConfirmed() override;
};

}  // namespace web
