// The rating prompt of the title screen.
#pragma once

#include "screens/SlidePopup.h"

class RateLayer : public SlidePopup {
public:
    // Created, retained for the life of the process and built on first use.
    static RateLayer* getInstance();
    static RateLayer* create();

    void initRate();
    void yesButtonCallBack(stage::Ref* sender);    // opens the store page of the game

    static constexpr const char* kStoreLink = "market://details?id=com.brastovel.quorrin";

private:
    static RateLayer* m_sInstance;
};
