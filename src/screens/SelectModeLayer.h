// The mode select screen: Classic and Challenge, and a way back to the title.
#pragma once

#include "platform/KeyFocus.h"
#include "platform/stage.h"

class SelectModeLayer : public stage::LayerColor {
public:
    static SelectModeLayer* create();
    bool init() override;
    void keyBackClicked() override;                // as the back button
    bool keyPressed(stage::Key key) override;    // arrows move the focus, Enter presses

    void reset();
    void animationIn();
    void animationOut();

    void classicButtonCallBack(stage::Ref* sender);
    void challengeButtonCallBack(stage::Ref* sender);
    void backButtonCallBack(stage::Ref* sender);

    // Child tags.
    static constexpr int kTagClassic = 1;
    static constexpr int kTagChallenge = 2;

private:
    // The screen's band: Y shifts of the parked buttons and where they come to rest.
    float m_classicShift = 0, m_challengeShift = 0;
    float m_classicX = 220, m_challengeX = 430;
    stage::KeyFocus m_keyFocus;
};

class SelectModeScene : public stage::Scene {
public:
    static SelectModeScene* create();
    ~SelectModeScene() override;
    bool init() override;
    SelectModeLayer* getLayer() const { return m_layer; }

private:
    SelectModeLayer* m_layer = nullptr;            // retained
};
