// The browser's answers to the game's host calls: a link opens in a new tab, the exit popup's
// yes hands leaving to the page; the leaderboard, the promotion wall and the sticker have
// nothing behind them in a browser and do nothing.
#pragma once

#include "platform/HostCalls.h"

namespace web {

class WebHostCalls : public stage::HostCalls {
public:
    void openLeaderBoard() override {}
    void openURL(const char* url) override;
    void showPromotionWall(int) override {}
    void showSticker() override {}
    void exitConfirmed() override;
};

}  // namespace web
