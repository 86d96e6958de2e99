// The Java host's static methods, each looked up by class path, name and signature.
#include "platform/JniHostCalls.h"

#include "platform/JniHelper.h"

namespace stage {

JniHostCalls* JniHostCalls::getInstance() {
    static JniHostCalls s_instance;
    return &s_instance;
}

void JniHostCalls::openLeaderBoard() {
    JniHelper::callStaticVoidMethod("com/brastovel/quorrin/GameServices", "openLeaderBoard", "()V");
}

void JniHostCalls::openURL(const char* url) {
    JniHelper::callStaticVoidMethod("com/brastovel/quorrin/Game", "openURL", "(Ljava/lang/String;)V", url);
}

void JniHostCalls::showPromotionWall(int placement) {
    JniHelper::callStaticVoidMethod("com/brastovel/quorrin/AdsManager", "showMobileCoreWall", "(I)V", placement);
}

void JniHostCalls::showSticker() {
    JniHelper::callStaticVoidMethod("com/brastovel/quorrin/AdsManager", "showMobileCoreStickeez", "()V");
}

// After the yes button of the exit popup the phone's host decides; the game takes no step.
void JniHostCalls::exitConfirmed() {}

}  // namespace stage
