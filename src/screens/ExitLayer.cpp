// The exit confirmation popup: yes shows the promotion wall and leaves the ending to the host.
#include "screens/ExitLayer.h"

#include "platform/HostCalls.h"
#include "services/AdsManager.h"

using namespace stage;

ExitLayer* ExitLayer::m_sInstance = nullptr;

bool ExitLayer::isShown() { return m_sInstance && m_sInstance->isOpen(); }

ExitLayer* ExitLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
        m_sInstance->retain();
        m_sInstance->initExit();
    }
    return m_sInstance;
}

void ExitLayer::destroyInstance() {
    stage::releaseSingleInstance(m_sInstance);
}

ExitLayer* ExitLayer::create() { return stage::autoreleaseIfInit(new ExitLayer()); }

void ExitLayer::initExit() {
    build({"gfx/ExitBoard.png", "gfx/ExitBoardLabel.png", "gfx/ExitButtons.png", Rect(260, 0, 260, 100),
           Rect(0, 0, 260, 100), 540, menuHandler(&ExitLayer::yesButtonCallBack), true});
}

// The popup stays open; what follows is the host's: the phone's may answer with its exitGame
// native, the desktop ends the game.
void ExitLayer::yesButtonCallBack(Ref*) {
    AdsManager::getInstance()->showMobileCoreWall(1);
    HostCalls::get()->exitConfirmed();
}
