// The host's promotion wall, sticker ad and link opener, through the host's answers.
#include "services/AdsManager.h"

#include "platform/HostCalls.h"

AdsManager* AdsManager::m_sInstance = nullptr;

AdsManager* AdsManager::getInstance() {
    if (!m_sInstance) m_sInstance = new AdsManager();
    return m_sInstance;
}

void AdsManager::showMobileCoreWall(int arg) { stage::HostCalls::get()->showPromotionWall(arg); }

void AdsManager::showMobileCoreStickeez() { stage::HostCalls::get()->showSticker(); }

// A null link is not handed to the host (it could not be made into a host string).
void AdsManager::openURL(const char* url) {
    if (!url) return;
    stage::HostCalls::get()->openURL(url);
}
