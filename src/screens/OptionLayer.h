// The options popup: shows and changes the five switches (music, sound effects, gestures,
// turning direction, landing guide). Its single instance is also where the rest of the game
// reads the switches while it runs.
#pragma once

#include <array>

#include "platform/stage.h"

class OptionLayer : public stage::LayerColor {
public:
    // Created with the switches read, retained for the life of the process; its children are
    // built when it is first shown (entered, or animated in).
    static OptionLayer* getInstance();
    // Open now (without building it when it was never made).
    static bool isShown();
    // Detaches and releases the one instance; the next getInstance builds it anew.
    static void destroyInstance();
    static OptionLayer* create();
    bool init() override;

    void initOption();                             // reads the switches from the store
    void onEnter() override;
    void showOption();                             // ticks and direction label from the switches
    void reset();
    void animationIn();
    void animationOut();
    void exit();                                   // leaves its parent, if it has one
    bool isOpen() const { return getParent() != nullptr; }

    void musicButtonCallBack(stage::Ref* sender);  // every row button; the sender's tag says which
    void restoreDefault(stage::Ref* sender);
    void closeButtonCallBack(stage::Ref* sender);

    bool m_music = true;
    bool m_sfx = true;
    bool m_gesture = true;
    bool m_rotate = true;
    bool m_forecast = true;

    // Child tags.
    static constexpr int kTagDim = 7;
    static constexpr int kTagBoard = 6;
    static constexpr int kTagDirectionLabel = 31;
    static constexpr int kTagTickFirst = 11;       // 11..15 on the board, one per row

private:
    static OptionLayer* m_sInstance;
    std::array<bool, 5> switches() const;         // the five, in the order of the rows
    void build();
    stage::Sprite* m_dim = nullptr;
    stage::Sprite* m_board = nullptr;
    stage::Label* m_directionLabel = nullptr;
    stage::Sprite* m_ticks[5] = {};
};
