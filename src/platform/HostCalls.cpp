// The installed host answers, and the silent ones used before a host installs its own.
#include "platform/HostCalls.h"

namespace stage {

namespace {

class SilentHostCalls final : public HostCalls {
public:
    void openLeaderBoard() override {}
    void openURL(const char*) override {}
    void showPromotionWall(int) override {}
    void showSticker() override {}
    void exitConfirmed() override {}
};

SilentHostCalls s_silent;
HostCalls* s_installed = nullptr;

}  // namespace

HostCalls* HostCalls::get() { return s_installed ? s_installed : &s_silent; }

void HostCalls::install(HostCalls* calls) { s_installed = calls; }

}  // namespace stage
