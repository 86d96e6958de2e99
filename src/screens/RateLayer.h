// The rating prompt of the title screen.
#pragma once

#include "screens/SlidePopup.h"

class RateLayer : public SlidePopup {
public:
    // Created, retained for the life of the process and built on first use.
    static RateLayer* getInstance();
    // Open now (without building it when it was never made).
    static bool isShown();
    // Detaches and releases the one instance; the next getInstance builds it anew.
    static void destroyInstance();
    static RateLayer* create();

    void initRate();
    void yesButtonCallBack(stage::Ref* sender);    // opens the store page of the game

    static constexpr const char* kStoreLink = "market://details?id=com.brastovel.quorrin";

private:
    static RateLayer* m_sInstance;
};
