// The rating prompt: yes opens the game's store page, and the popup stays open.
#include "screens/RateLayer.h"

#include "services/AdsManager.h"

using namespace stage;

// Keeps one lazily built rating popup on top of SlidePopup, which does the layout, the motion and
// the no button, so only the pictures, their places and the yes action are given here.
RateLayer* RateLayer::m_sInstance = nullptr;

bool RateLayer::isShown() { return m_sInstance && m_sInstance->isOpen(); }

RateLayer* RateLayer::getInstance() {
    if (!m_sInstance) {
        m_sInstance = create();
        // create() hands back an autoreleased object; this reference keeps it while no screen
        // holds it.
        m_sInstance->retain();
        m_sInstance->initRate();
    }
    return m_sInstance;
}

void RateLayer::destroyInstance() {
    stage::releaseSingleInstance(m_sInstance);
}

RateLayer* RateLayer::create() { return stage::autoreleaseIfInit(new RateLayer()); }

void RateLayer::initRate() {
    build({"gfx/RateBoard.png", "gfx/RateLabel.png", "gfx/RateButtons.png", Rect(0, 0, 260, 100),
           Rect(260, 0, 260, 100), 490, menuHandler(&RateLayer::yesButtonCallBack)});
}

void RateLayer::yesButtonCallBack(Ref*) { AdsManager::getInstance()->openURL(kStoreLink); }
