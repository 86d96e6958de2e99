// The Java host's answers: static methods of the host's classes, called through the Java
// bridge. A missing class or method makes the call a no-op. The load hook installs them.
#pragma once

#include "platform/HostCalls.h"

namespace stage {

class JniHostCalls final : public HostCalls {
public:
    static JniHostCalls* getInstance();            // lives for the life of the process

    void openLeaderBoard() override;               // GameServices.openLeaderBoard()
    void openURL(const char* url) override;        // Game.openURL(String)
    void showPromotionWall(int placement) override;  // AdsManager.showMobileCoreWall(int)
    void showSticker() override;                   // AdsManager.showMobileCoreStickeez()
    void exitConfirmed() override;                 // nothing: the host may call exitGame
};

}  // namespace stage
