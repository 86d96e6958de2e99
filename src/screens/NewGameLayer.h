// The title screen: play, Adventure, leaderboard, options, rate and more-games buttons; the
// back key closes an open popup or asks whether to leave.
#pragma once

#include "platform/KeyFocus.h"
#include "platform/stage.h"

class NewGameLayer : public stage::LayerColor {
public:
    static NewGameLayer* create();
    bool init() override;
    void keyBackClicked() override;
    bool keyPressed(stage::Key key) override;    // arrows move the focus, Enter presses

    void animationIn();
    void animationOut();

    void playButtonCallBack(stage::Ref* sender);
    void adventureButtonCallBack(stage::Ref* sender);
    void leaderBoardCallBack(stage::Ref* sender);
    void optionButtonCallBack(stage::Ref* sender);
    void rateButtonCallBack(stage::Ref* sender);
    void moreButtonCallBack(stage::Ref* sender);

    // Child tags.
    static constexpr int kTagPlay = 1;
    static constexpr int kTagLeaderboard = 2;
    static constexpr int kTagOptions = 4;
    static constexpr int kTagRate = 6;
    static constexpr int kTagAdventure = 7;

private:
    bool anyPopupOpen() const;                     // options, rate or exit popup
    stage::KeyFocus m_keyFocus;
};

class NewGameScene : public stage::Scene {
public:
    static NewGameScene* create();
    ~NewGameScene() override;
    bool init() override;
    NewGameLayer* getLayer() const { return m_layer; }

private:
    NewGameLayer* m_layer = nullptr;               // retained
};
