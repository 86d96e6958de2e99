// The exit confirmation popup of the title screen.
#pragma once

#include "screens/SlidePopup.h"

class ExitLayer : public SlidePopup {
public:
    // Created, retained for the life of the process and built on first use.
    static ExitLayer* getInstance();
    // Open now (without building it when it was never made).
    static bool isShown();
    // Detaches and releases the one instance; the next getInstance builds it anew.
    static void destroyInstance();
    static ExitLayer* create();

    void initExit();
    void yesButtonCallBack(stage::Ref* sender);    // the promotion wall; the host may end the game

private:
    static ExitLayer* m_sInstance;
};
