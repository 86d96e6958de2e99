// The host's promotion wall, sticker ad and link opener, through the Java bridge.
#include "services/AdsManager.h"

#include "platform/JniHelper.h"

AdsManager* AdsManager::m_sInstance = nullptr;

AdsManager* AdsManager::getInstance() {
    if (!m_sInstance) m_sInstance = new AdsManager();
    return m_sInstance;
}

void AdsManager::showMobileCoreWall(int arg) {
    stage::JniHelper::callStaticVoidMethod("com/brastovel/quorrin/AdsManager", "showMobileCoreWall", "(I)V",
                                           arg);
}

void AdsManager::showMobileCoreStickeez() {
    stage::JniHelper::callStaticVoidMethod("com/brastovel/quorrin/AdsManager", "showMobileCoreStickeez",
                                           "()V");
}

// A null link is not handed to the host (it could not be made into a host string).
void AdsManager::openURL(const char* url) {
    if (!url) return;
    stage::JniHelper::callStaticVoidMethod("com/brastovel/quorrin/Game", "openURL", "(Ljava/lang/String;)V",
                                           url);
}
