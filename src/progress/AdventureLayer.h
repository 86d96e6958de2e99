// The level grid of one Adventure world: twenty level buttons with their stars, the locked
// levels, and the world's total score.
#pragma once

#include "platform/KeyFocus.h"
#include "platform/stage.h"

class AdventureLayer : public stage::LayerColor {
public:
    static AdventureLayer* create();
    bool init() override;
    void keyBackClicked() override;
    bool keyPressed(stage::Key key) override;    // arrows move the focus, Enter presses

    void reset();
    void animationIn();
    void animationOut();

    void levelButtonCallBack(stage::Ref* sender);
    void backButtonCallBack(stage::Ref* sender);

private:
    stage::Menu* createLevelButton(int level, bool locked, int stars);
    stage::Sprite* createLevelPicture(int level, bool locked, int stars);
    stage::KeyFocus m_keyFocus;
};

class AdventureScene : public stage::Scene {
public:
    static AdventureScene* create();
    ~AdventureScene() override;
    bool init() override;
    AdventureLayer* getLayer() const { return m_layer; }

private:
    AdventureLayer* m_layer = nullptr;
};
