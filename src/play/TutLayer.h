// The help popup: a full-screen tutorial page over a paused game.
#pragma once

#include "platform/stage.h"

class TutLayer : public stage::LayerColor {
public:
    // Created, retained for the life of the process and built on first use.
    static TutLayer* getInstance();
    // Detaches and releases the one instance; the next getInstance builds it anew.
    static void destroyInstance();
    static TutLayer* create();
    bool init() override;

    void initTut();
    void exit();                                   // resumes the game and leaves its parent
    bool isOpen() const { return getParent() != nullptr; }

    void closeButtonCallBack(stage::Ref* sender);
    void keyBackClicked() override;                // as close
    void onEnter() override;                       // shown on a screen: covers it

    static constexpr int kTagDim = 1;
    static constexpr int kTagBackground = 4;

private:
    static TutLayer* m_sInstance;
};
