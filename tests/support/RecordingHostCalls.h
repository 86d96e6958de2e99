// Host answers that only write down what the game asked for, installed for one test.
#pragma once

#include <string>
#include <vector>

#include "platform/HostCalls.h"

class RecordingHostCalls : public stage::HostCalls {
public:
    RecordingHostCalls() { stage::HostCalls::install(this); }
    ~RecordingHostCalls() override { stage::HostCalls::install(nullptr); }

    void openLeaderBoard() override { calls.push_back("leaderboard"); }
    void openURL(const char* url) override { calls.push_back(std::string("url ") + url); }
    void showPromotionWall(int placement) override { calls.push_back("wall " + std::to_string(placement)); }
    void showSticker() override { calls.push_back("sticker"); }
    void exitConfirmed() override { calls.push_back("exit"); }

    std::vector<std::string> calls;
};
