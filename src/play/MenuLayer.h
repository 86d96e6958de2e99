// The pause menu: continue, options, replay and main, over a paused game.
#pragma once

#include "platform/stage.h"

class MenuLayer : public stage::LayerColor {
public:
    // Created, retained for the life of the process and built on first use.
    static MenuLayer* getInstance();
    // Detaches and releases the one instance; the next getInstance builds it anew.
    static void destroyInstance();
    static MenuLayer* create();
    bool init() override;

    void initMenu();
    void reset();
    void animationIn();
    void animationOut();
    void exit();                                   // resumes the game and leaves its parent
    void replayFunc();                             // exit, click, a new play scene
    bool isOpen() const { return getParent() != nullptr; }

    void continueButtonCallBack(stage::Ref* sender);
    void optionButtonCallBack(stage::Ref* sender);
    void replayButtonCallBack(stage::Ref* sender);
    void mainButtonCalBack(stage::Ref* sender);
    void keyBackClicked() override;                // as continue
    void onEnter() override;                       // shown on a screen: the dim covers it
    void onExit() override;                        // its screen goes away
    void removeChild(stage::Node* child, bool cleanup = true) override;

    // Child tags.
    static constexpr int kTagDim = 1;
    static constexpr int kTagContinue = 2;
    static constexpr int kTagOptions = 3;
    static constexpr int kTagMain = 4;
    static constexpr int kTagBoard = 5;
    static constexpr int kTagReplay = 6;

private:
    static MenuLayer* m_sInstance;
    void moveButton(int tag, float x);
    void coverButtons(stage::Node* popup);         // null: nothing lies over them any more
    stage::Node* m_cover = nullptr;                // the popup over the buttons (a child), or null
};
