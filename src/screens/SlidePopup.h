// The pattern shared by the exit and rate popups: a dim and a panel (board, label, yes and no
// buttons) that slides in from the right and out again.
#pragma once

#include "platform/stage.h"

class SlidePopup : public stage::LayerColor {
public:
    bool init() override;
    void reset();                                  // dim clear, panel off the right edge
    void animationIn();
    void animationOut();
    void exit();                                   // leaves its parent, if it has one
    bool isOpen() const { return getParent() != nullptr; }

    void noButtonCallBack(stage::Ref* sender);
    void keyBackClicked() override {}              // the title screen drives it

    stage::Layer* m_panel = nullptr;               // board, label and buttons move together

    static constexpr int kTagDim = 1;

protected:
    struct Look {
        const char* board;
        const char* label;
        const char* buttons;
        stage::Rect yesRect, noRect;
        float buttonsY;
        stage::MenuHandler yesHandler;
        bool focusRestsOnNo = false;               // Enter pressed at once answers no
    };
    void build(const Look& look);
};
